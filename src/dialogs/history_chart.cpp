// The exam history chart: a control of its own window class drawn with GDI.
#include "dialogs/history_chart.h"

#include <algorithm>

#include "dialogs/dialog_shell.h"
#include "platform/device_seam.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"

namespace {

ExamHistoryRecord Shown = {};

void Fill(HDC dc, HBRUSH brush, int left, int top, int right, int bottom) {
  SelectObject(dc, brush);
  Rectangle(dc, left, top, right + 1, bottom + 1);  // without a pen: [left, right) x [top, bottom)
}

// "Экзаменов ещё не было", or that the file could not be used, in the text
// face at the screen's scale.
void DrawLine(HDC dc, const RECT& client, const WCHAR* text) {
  LOGFONTW face{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof face, &face);
  face.lfWeight = FW_NORMAL;
  face.lfHeight = 11 * ScaleFactor();
  HFONT font = CreateFontIndirectW(&face);
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, 0x00000000);
  RECT r = client;
  DrawTextW(dc, text, -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
}

void DrawChart(HDC dc, const RECT& client) {
  HBRUSH background = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, background);
  Fill(dc, background, 0, 0, client.right, client.bottom);
  if (Shown.count == 0) {
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DrawLine(dc, client,
             Shown.damaged ? u"История экзаменов испорчена и начнётся заново"
                           : u"Экзаменов ещё не было");
    return;
  }
  const ChartLayout chart = ChartLayout::ForSize(client.right, client.bottom);
  HBRUSH passed = CreateSolidBrush(ChartPassedFill);
  HBRUSH failed = CreateSolidBrush(ChartFailedFill);
  HBRUSH line = CreateSolidBrush(ChartBaseLine);
  const int first = std::max(0, Shown.count - ChartExams);
  for (int i = first; i < Shown.count; ++i) {
    const ExamResult& r = Shown.entries[i];
    const int left = chart.Left(i - first);
    Fill(dc, r.passed ? passed : failed, left, chart.Top(r.right, r.asked), left + chart.barWidth,
         chart.baseLine);
  }
  Fill(dc, line, 0, chart.baseLine, client.right, client.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  for (HBRUSH brush : {passed, failed, line}) DeleteObject(brush);
}

}  // namespace

ChartLayout ChartLayout::ForSize(int width, int height) {
  ChartLayout chart{};
  chart.pitch = std::max(2, width / ChartExams);
  // A gap of a fifth of the pitch between bars, at least one pixel.
  chart.barWidth = chart.pitch - std::max(1, chart.pitch / 5);
  // The base line is one row on the small screen, two on the doubled one.
  const int lineRows = std::max(1, height / 30);
  chart.baseLine = std::max(1, height - lineRows);
  chart.tallest = chart.baseLine;
  return chart;
}

int ChartLayout::Top(int right, int asked) const {
  const int rows = asked > 0 ? tallest * std::clamp(right, 0, asked) / asked : 0;
  return baseLine - std::max(1, rows);
}

void LoadChartHistory() { Shown = ReadExamHistory(); }

void RegisterHistoryChart() {
  RegisterDialogControlClass(HistoryChartClass, HistoryChartProc);
}

LRESULT HistoryChartProc(HWND chart, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_PAINT) return DefWindowProcW(chart, message, w, l);
  PaintDialogControl(chart, DrawChart);
  return 0;
}
