// The chart of the last exams under the progress dialog's grid, in the running
// program at both screen sizes: its bars from history.dat, the line when there
// were no exams, and an exam finished in the program that shows up in it.
#include "dialogs/history_chart.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "platform/device_control.h"
#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "study/exam_history.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/exam_records.h"
#include "support/ui_main.h"

namespace fs = std::filesystem;

namespace {

constexpr COLORREF White = 0x00FFFFFF;

std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

ExamResult Record(int right, int asked, bool passed) {
  return ExamResult{2026,
                    12,
                    19,
                    10,
                    0,
                    0,
                    static_cast<std::uint8_t>(asked > 20),
                    static_cast<std::uint8_t>(right),
                    static_cast<std::uint8_t>(asked),
                    static_cast<std::uint8_t>(passed)};
}

QImage ChartPixels(HWND dialog) {
  return GetDlgItem(dialog, IDC_PROGRESS_HISTORY)
      ->widget->grab()
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}
COLORREF At(const QImage& image, int x, int y) { return ColorRefOf(image.pixel(x, y)); }

class HistoryChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(&onBox);
    Device().modulePath = W(folder.Join("marvik"));
    folder.WriteComments(800);
    folder.WriteEveryQuestionAs({"Question", "A", "B", "C", "D", "E"});
    Device().onDialogShown = [this](HWND dialog) {
      WCHAR caption[64] = {};
      GetWindowTextW(dialog, caption, 64);
      if (std::u16string(caption) == u"Прогресс" && inProgress) {
        QCoreApplication::processEvents();
        inProgress(dialog);
      }
      EndDialog(dialog, IDOK);
    };
  }
  void Run(std::function<void()> script) {
    QTimer::singleShot(0, [&] {
      script();
      SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW), 0);
  }
  void Progress(std::function<void(HWND)> act) {
    inProgress = std::move(act);
    SendMessageW(MainWindow, WM_COMMAND, CmdProgress, 0);
    inProgress = nullptr;
  }

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
  std::function<void(HWND)> inProgress;
};

struct ChartScale {
  const char* name;
  int nVGA;
  int scale;
};

class HistoryChartPixels : public HistoryChartTest,
                           public ::testing::WithParamInterface<ChartScale> {};

// 22 exams stored: the oldest two are not shown; the others one bar each, in
// order, green passed and red failed, as tall as their share of right answers.
TEST_P(HistoryChartPixels, TheLastTwentyExamsOneBarEach) {
  const int s = GetParam().scale;
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nVGA", GetParam().nVGA);
  std::vector<ExamResult> stored = {Record(0, 20, false), Record(1, 20, false)};
  for (int i = 0; i < ChartExams; ++i) {
    const int asked = i % 3 == 0 ? 25 : 20;
    const int right = i % 4 == 0 ? asked : 5 + i % 13;
    stored.push_back(Record(right, asked, i % 4 == 0));
  }
  folder.Write("history.dat", ExamHistoryBytes(stored));
  Run([&] {
    Progress([&](HWND dialog) {
      const QImage image = ChartPixels(dialog);
      const ChartLayout chart = ChartLayout::ForSize(image.width(), image.height());
      // Under the grid, half the dialog's width, some 30 rows high on the small screen.
      EXPECT_NEAR(image.height(), 30 * s, 2 * s);
      EXPECT_GE(chart.barWidth, 4 * s);
      EXPECT_LE(chart.Left(ChartExams), image.width());
      const QRect grid = GetDlgItem(dialog, IDC_PROGRESS_GRID)->widget->geometry();
      EXPECT_GT(GetDlgItem(dialog, IDC_PROGRESS_HISTORY)->widget->geometry().top(), grid.bottom());
      for (int i = 0; i < ChartExams; ++i) {
        SCOPED_TRACE(i);
        const ExamResult& r = stored[i + 2];
        const COLORREF fill = r.passed ? ChartPassedFill : ChartFailedFill;
        const int top = chart.Top(r.right, r.asked);
        EXPECT_EQ(top, chart.baseLine - chart.tallest * r.right / r.asked);
        int wrong = 0;
        for (int x = chart.Left(i); x < chart.Left(i) + chart.barWidth; ++x) {
          for (int y = 0; y < chart.baseLine; ++y)
            wrong += At(image, x, y) != (y >= top ? fill : White);
          wrong += At(image, x, chart.baseLine) != ChartBaseLine;
        }
        EXPECT_EQ(wrong, 0);
        // The gap after the bar stays white.
        EXPECT_EQ(At(image, chart.Left(i + 1) - 1, chart.baseLine - 1), White);
      }
      // A passed exam of all right answers reaches the top row.
      EXPECT_EQ(At(image, chart.Left(0), 0), ChartPassedFill);
    });
  });
}

// No history.dat: the line instead of bars, dark text on white, no bar colour.
TEST_P(HistoryChartPixels, NoExamsYetIsALine) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nVGA", GetParam().nVGA);
  Run([&] {
    Progress([&](HWND dialog) {
      const QImage image = ChartPixels(dialog);
      int dark = 0, bars = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const COLORREF c = At(image, x, y);
          dark += (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
          bars += c == ChartPassedFill || c == ChartFailedFill;
        }
      }
      EXPECT_GT(dark, 20 * GetParam().scale);
      EXPECT_EQ(bars, 0);
    });
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, HistoryChartPixels,
                         ::testing::Values(ChartScale{"Screen240x320", 0, 1},
                                           ChartScale{"Screen480x640", 1, 2}),
                         CaseName());

// An exam finished in the program is in the chart the next time it opens.
TEST_F(HistoryChartTest, AFinishedExamShowsAsARedBar) {
  Run([&] {
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    ASSERT_EQ(StudyState.Mode, Exam);
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    ASSERT_EQ(StudyState.Mode, Idle);
    EXPECT_EQ(folder.Read("history.dat").size(), std::size_t{ExamRecordSize});
    Progress([&](HWND dialog) {
      const QImage image = ChartPixels(dialog);
      const ChartLayout chart = ChartLayout::ForSize(image.width(), image.height());
      // No right answer: a bar of one row, red.
      EXPECT_EQ(At(image, chart.Left(0), chart.baseLine - 1), ChartFailedFill);
      EXPECT_EQ(At(image, chart.Left(0), chart.baseLine - 2), White);
      EXPECT_EQ(At(image, chart.Left(1), chart.baseLine - 1), White);
    });
  });
}

}  // namespace
