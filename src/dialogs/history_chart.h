// The chart of the last exams under the progress dialog's grid: one bar an
// exam, oldest on the left, its height the share of right answers, green when
// passed and red when not; or a line saying there were none yet.
#pragma once

#include "platform/win.h"
#include "study/exam_history.h"

constexpr int ChartExams = 20;  // the last this many are shown
constexpr COLORREF ChartPassedFill = 0x0000C000;
constexpr COLORREF ChartFailedFill = 0x000000FF;
constexpr COLORREF ChartBaseLine = 0x00808080;

// Where a chart of width x height pixels puts bar i (0 = the oldest shown):
// [Left(i), Left(i) + barWidth) x [Top(share), baseLine), the base line in the
// control's last row.
struct ChartLayout {
  int pitch;  // from one bar to the next
  int barWidth;
  int baseLine;  // the row of the line under the bars
  int tallest;   // the height of a bar of all answers right

  static ChartLayout ForSize(int width, int height);
  int Left(int bar) const { return bar * pitch; }
  // The top row of a bar of right answers out of asked; at least one row high.
  int Top(int right, int asked) const;
};

// Reads history.dat for the chart; the dialog calls it when it opens.
void LoadChartHistory();
// The window class of the chart control, and its procedure.
void RegisterHistoryChart();
LRESULT HistoryChartProc(HWND chart, UINT message, WPARAM w, LPARAM l);
