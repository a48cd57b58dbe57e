// The program's main window sized by the user: its screen drawn at the largest
// whole factor that fits, centred, at the factor's resolution, with taps,
// the soft-key bar, message boxes and pictures following; the factor kept
// between runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/screen_geometry.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/screen_pixels.h"
#include "support/ui_main.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

namespace {

constexpr QRgb Black = 0xFF000000;
constexpr int BarRows = 26;  // the soft-key bar at scale 1

class ScaledScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(&onBox);
    StudyState.DataReady = 1;
    LoadSettings();  // nothing stored: 240 x 320, text size 12
    ASSERT_TRUE(CreateMainWindow(GetProgramInstance(), SW_SHOW));
    WindowDC = GetDC(MainWindow);
    folder.WriteQuestion(1, 1,
                         {"Question one of the first ticket", "Answer A", "Answer B", "C", "", ""});
    folder.WriteQuestion(1, 2, {"Q2", "A", "B", "", "", ""});
  }

  void TearDown() override {
    DestroyWindow(MainWindow);
    RunMessageLoop(nullptr);  // takes the quit message the shutdown posted
  }

  static MainWindowWidget* Widget() { return MainWidgetOf(MainWindow); }

  // The user sizes the window; what the new size asks for is done.
  static void SizeTo(int width, int height) {
    Widget()->resize(width, height);
    Drain();
  }
  static void Drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
};

// The factor is the largest whole one at which client and bar fit the window;
// the program sees its 240 x 294 client whatever the window's size.
struct FactorCase {
  const char* name;
  int width, height;
  int zoom;
  QPoint origin;  // where the screen is shown in the window
};
class WindowFactor : public ScaledScreenTest, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(WindowFactor, ScreenShownAtTheLargestWholeFactorCentred) {
  const FactorCase& c = GetParam();
  SizeTo(c.width, c.height);
  const int z = c.zoom;
  EXPECT_EQ(GetWindowZoom(MainWindow), z);
  RECT client{}, bar{};
  GetClientRect(MainWindow, &client);
  EXPECT_EQ(client.right, ScreenWidth);
  EXPECT_EQ(client.bottom, ScreenHeight - BarRows);
  GetWindowRect(MenuBar, &bar);
  EXPECT_EQ(bar.bottom - bar.top, BarRows);
  EXPECT_EQ(bar.right - bar.left, ScreenWidth);

  const QImage& screen = Widget()->Screen();
  EXPECT_EQ(screen.size(), QSize(ScreenWidth, ScreenHeight - BarRows) * z);
  EXPECT_EQ(screen.devicePixelRatio(), z);
  EXPECT_EQ(Widget()->Bar()->geometry(), QRect(c.origin + QPoint(0, (ScreenHeight - BarRows) * z),
                                               QSize(ScreenWidth, BarRows) * z));
  for (QToolButton* b : Widget()->Bar()->findChildren<QToolButton*>()) {
    EXPECT_EQ(b->font().pixelSize(), SystemFontAt(z).pixelSize());
    EXPECT_EQ(b->height(), 24 * z);
  }
  EXPECT_EQ(Widget()->ScreenArea(),
            QRect(Widget()->mapToGlobal(c.origin), QSize(ScreenWidth, ScreenHeight) * z));

  // Around the screen a plain background, never the screen's white.
  const QImage shown = Widget()->grab().toImage();
  if (c.origin.x() > 0) {
    EXPECT_NE(shown.pixel(c.origin.x() - 1, c.height / 2), 0xFFFFFFFF);
    EXPECT_EQ(shown.pixel(c.origin.x() - 1, c.height / 2), shown.pixel(0, 0));
  }
  EXPECT_EQ(shown.pixel(c.origin + QPoint(1, 1)), screen.pixel(1, 1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowFactor,
                         ::testing::Values(FactorCase{"Exact", 240, 320, 1, {0, 0}},
                                           FactorCase{"Doubled", 480, 640, 2, {0, 0}},
                                           FactorCase{"JustShortOfThree", 719, 960, 2, {119, 160}},
                                           FactorCase{"Centred", 1000, 1000, 3, {140, 20}},
                                           FactorCase{"FullHd", 1920, 1080, 3, {600, 60}}),
                         CaseName());

// The same layout as at factor 1, its outlines and fills whole blocks of the
// factor, its text drawn at the factor's resolution rather than enlarged.
TEST_F(ScaledScreenTest, QuestionScreenAtThreeIsTheSameScreenAtFullResolution) {
  folder.WritePicture(1, 1, 60, 30);
  ShowQuestionAt(1, 1);
  RECT atOne[ScreenBoxCount];
  std::copy(std::begin(AnswerBoxes), std::end(AnswerBoxes), atOne);
  const QImage one = Widget()->Screen().copy();

  SizeTo(720, 960);
  ASSERT_EQ(GetWindowZoom(MainWindow), 3);
  const QImage three = Widget()->Screen().copy();
  for (int k = 0; k < ScreenBoxCount; ++k) {
    EXPECT_EQ(AnswerBoxes[k].top, atOne[k].top) << k;
    EXPECT_EQ(AnswerBoxes[k].bottom, atOne[k].bottom) << k;
  }
  // Outside the texts every pixel is the factor-1 pixel, three by three.
  auto inText = [&](int x, int y) {
    for (int k = 0; k <= 3; ++k) {
      const RECT& r = AnswerBoxes[k];
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom - 1) return true;
    }
    return false;
  };
  int differing = 0, unevenBlocks = 0;
  for (int y = 0; y < one.height(); ++y) {
    for (int x = 0; x < one.width(); ++x) {
      bool uniform = true;
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
          const QRgb p = three.pixel(3 * x + dx, 3 * y + dy);
          if (p != three.pixel(3 * x, 3 * y)) uniform = false;
          if (!inText(x, y)) differing += p != one.pixel(x, y);
        }
      if (inText(x, y) && !uniform) ++unevenBlocks;
    }
  }
  EXPECT_EQ(differing, 0);
  // A blown-up screen would have none.
  EXPECT_GT(unevenBlocks, 100);
  // The program reads its pixels in its own coordinates.
  EXPECT_EQ(Px(0, AnswerBoxes[0].top - 1), 0x00000000u);
  EXPECT_EQ(Px(1, AnswerBoxes[1].top), AnswerFill);
  EXPECT_EQ(three.pixel(0, 3 * (AnswerBoxes[0].top - 1)), Black);
}

// A release anywhere on a pixel of the scaled screen is a tap on that pixel;
// one on the background around it is none.
TEST_F(ScaledScreenTest, TapsAreMappedBackToTheScreensPixels) {
  SizeTo(1000, 1000);  // factor 3 from (140, 20)
  std::vector<LPARAM> releases;
  auto forward = MainWindow->handler;
  MainWindow->handler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_LBUTTONUP) releases.push_back(lp);
    return forward(w, m, wp, lp);
  };
  auto release = [](QPoint at) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), Widget()->mapToGlobal(QPointF(at)),
                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget(), &e);
  };
  release(QPoint(140 + 3 * 120 + 2, 20 + 3 * 50 + 1));
  release(QPoint(140, 20));
  release(QPoint(139, 500));                                // left of the screen
  release(QPoint(140 + 3 * 240, 500));                      // right of it
  release(QPoint(500, 20 + 3 * (ScreenHeight - BarRows)));  // the bar's
  MainWindow->handler = forward;
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[0], MAKELPARAM(120, 50));
  EXPECT_EQ(releases[1], MAKELPARAM(0, 0));
}

// A new factor is a new picture, painted at once; the question on the screen
// does not wait again for its missing picture.
TEST_F(ScaledScreenTest, ANewFactorRepaintsWithoutWaiting) {
  ShowQuestionAt(1, 2);
  ASSERT_EQ(CountRecordedSleeps(800), 1);
  SizeTo(480, 640);
  ASSERT_EQ(GetWindowZoom(MainWindow), 2);
  EXPECT_EQ(Px(0, AnswerBoxes[0].top - 1), 0x00000000u);
  EXPECT_EQ(Widget()->Screen().pixel(0, 2 * (AnswerBoxes[0].top - 1) + 1), Black);
  SizeTo(720, 960);
  EXPECT_EQ(Px(1, AnswerBoxes[1].top), AnswerFill);
  EXPECT_EQ(CountRecordedSleeps(800), 1);
}

// The larger copy of a picture is drawn at a factor above 1, the GIF at 1 and
// when there is no larger copy.
TEST_F(ScaledScreenTest, LargerPictureCopyIsDrawnAtAFactor) {
  folder.WritePicture(1, 1, 40, 20);
  QImage larger(160, 80, QImage::Format_RGB32);
  larger.fill(QColor(200, 30, 40));
  ASSERT_TRUE(larger.save(QString::fromStdString(folder.Join("Pic/1-1.x4.png")), "PNG"));
  const QRgb gifColour = qRgb(0x20, 0x40, 0xC0);  // colour 0 of the test GIFs

  ShowQuestionAt(1, 1);
  EXPECT_EQ(Widget()->Screen().pixel(10, 10), gifColour);
  SizeTo(480, 640);
  const QImage two = Widget()->Screen();
  EXPECT_EQ(two.pixel(10, 10), qRgb(200, 30, 40));
  EXPECT_EQ(two.pixel(79, 39), qRgb(200, 30, 40));  // the GIF's 40 x 20 at factor 2
  EXPECT_EQ(two.pixel(80, 10), 0xFFFFFFFF);

  std::remove(folder.Join("Pic/1-1.x4.png").c_str());
  Repaint();
  EXPECT_EQ(Widget()->Screen().pixel(10, 10), gifColour);
}

// The 480 x 640 screen is the handheld's at twice its pixels: its band is
// drawn from the larger copy too, where there is one, even at window factor 1.
TEST_F(ScaledScreenTest, LargerPictureCopyIsDrawnOnTheDoubledScreen) {
  folder.WritePicture(1, 1, 40, 20);
  QImage larger(160, 80, QImage::Format_RGB32);
  larger.fill(QColor(200, 30, 40));
  ASSERT_TRUE(larger.save(QString::fromStdString(folder.Join("Pic/1-1.x4.png")), "PNG"));
  Settings.nVGA = 1;
  Settings.DisplayScale = {2, 2};
  FitWindowToScreen();
  Drain();
  ASSERT_EQ(GetWindowZoom(MainWindow), 1);
  ShowQuestionAt(1, 1);
  const QImage doubled = Widget()->Screen();
  EXPECT_EQ(doubled.pixel(10, 10), qRgb(200, 30, 40));
  EXPECT_EQ(doubled.pixel(79, 39), qRgb(200, 30, 40));  // the GIF's 40 x 20 at scale 2
  EXPECT_EQ(doubled.pixel(80, 10), 0xFFFFFFFF);

  std::remove(folder.Join("Pic/1-1.x4.png").c_str());
  Repaint();
  EXPECT_EQ(Widget()->Screen().pixel(10, 10), qRgb(0x20, 0x40, 0xC0));  // from the GIF
  Settings.nVGA = 0;
  Settings.DisplayScale = {1, 1};
}

// Message boxes over a scaled screen: in the system font at the factor,
// inside the screen as shown.
TEST_F(ScaledScreenTest, MessageBoxIsDrawnAtTheFactorInsideTheScreen) {
  Device().answerMessageBox = nullptr;  // the real box, shown
  SizeTo(1000, 1000);
  QRect shown;
  int pixelSize = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    Drain();
    shown = box->frameGeometry();
    pixelSize = box->font().pixelSize();
    box->accept();
  });
  MessageBoxW(MainWindow, u"Выйти из программы?", u"Подтверждение", MB_OKCANCEL);
  EXPECT_EQ(pixelSize, SystemFontAt(3).pixelSize());
  EXPECT_TRUE(Widget()->ScreenArea().contains(shown));
}

// nWindow keeps the factor and whether the window was maximised.
TEST_F(ScaledScreenTest, TheFactorAndTheMaximisedStateAreKeptBetweenRuns) {
  SizeTo(480, 640);
  SaveAtShutdown();
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nWindow"), 2);
  ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
  Drain();
  SaveAtShutdown();
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nWindow"),
            WindowMaximized | GetWindowZoom(MainWindow));
}

// At start-up the window comes back at its factor, as far as the desktop has
// room; a value out of range leaves the first size.
TEST_F(ScaledScreenTest, RestoredWindowTakesItsFactorWithinTheDesktop) {
  const QSize room = Widget()->screen()->availableGeometry().size();
  const int fits = std::max(1, std::min(room.width() / ScreenWidth, room.height() / ScreenHeight));
  for (std::int32_t stored : {2, 3, 16, 0, -1, 0x1FF}) {
    SCOPED_TRACE(stored);
    SizeTo(ScreenWidth, ScreenHeight);
    Settings.nWindow = stored;
    RestoreWindow();
    Drain();
    const int wanted = stored >= 1 && stored <= 16 ? std::min(stored, fits) : 1;
    EXPECT_EQ(GetWindowZoom(MainWindow), wanted);
    EXPECT_EQ(Widget()->size(), QSize(ScreenWidth, ScreenHeight) * wanted);
  }
}

// The screen size of the settings applies at once: the window takes the new
// base size at its factor.
TEST_F(ScaledScreenTest, NewScreenSizeTakesItsBaseSizeAtOnce) {
  Settings.nVGA = 1;
  Settings.DisplayScale = {2, 2};
  FitWindowToScreen();
  Drain();
  RECT client{};
  GetClientRect(MainWindow, &client);
  EXPECT_EQ(client.right, 2 * ScreenWidth);
  EXPECT_EQ(client.bottom, 2 * (ScreenHeight - BarRows));
  EXPECT_EQ(Widget()->size(), QSize(2 * ScreenWidth, 2 * ScreenHeight) * GetWindowZoom(MainWindow));
  Settings.nVGA = 0;
  Settings.DisplayScale = {1, 1};
  FitWindowToScreen();
  Drain();
  GetClientRect(MainWindow, &client);
  EXPECT_EQ(client.right, ScreenWidth);
  EXPECT_EQ(client.bottom, ScreenHeight - BarRows);
}


// The settings dialog leaves a window the user sized as it is unless its screen
// size was changed there: OK on any other option, or Cancel, keeps the size and
// the factor; a new screen size gives the window its base size at once.
struct SettingsOkCase {
  const char* name;
  INT_PTR button;
  int screenChoice;  // the screen-size list's choice set before the button, -1 none
  bool resized;      // the window takes the base size of the new screen at its factor
};
class SettingsDialogKeepsWindow : public ScaledScreenTest,
                                  public ::testing::WithParamInterface<SettingsOkCase> {};

TEST_P(SettingsDialogKeepsWindow, OnlyANewScreenSizeResizes) {
  const SettingsOkCase& c = GetParam();
  SizeTo(800, 1000);
  ASSERT_EQ(GetWindowZoom(MainWindow), 3);
  int shown = 0;
  Device().onDialogShown = [&](HWND dialog) {
    ++shown;
    if (c.screenChoice >= 0)
      SendDlgItemMessageW(dialog, 1000, CB_SETCURSEL, static_cast<WPARAM>(c.screenChoice), 0);
    SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.button), 0);
  };
  SendMessageW(MainWindow, WM_COMMAND, CmdSettings, 0);
  Device().onDialogShown = nullptr;
  Drain();
  EXPECT_EQ(shown, 1);
  if (c.resized) {
    EXPECT_EQ(Widget()->size(),
              QSize(2 * ScreenWidth, 2 * ScreenHeight) * GetWindowZoom(MainWindow));
  } else {
    EXPECT_EQ(Widget()->size(), QSize(800, 1000));
    EXPECT_EQ(GetWindowZoom(MainWindow), 3);
  }
  Settings.nVGA = 0;
  Settings.DisplayScale = {1, 1};
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SettingsDialogKeepsWindow,
    ::testing::Values(SettingsOkCase{"OkUnchanged", IDOK, -1, false},
                      SettingsOkCase{"OkSameScreenSize", IDOK, 0, false},
                      SettingsOkCase{"Cancel", IDCANCEL, 1, false},
                      SettingsOkCase{"OkNewScreenSize", IDOK, 1, true}),
    CaseName());

}  // namespace
