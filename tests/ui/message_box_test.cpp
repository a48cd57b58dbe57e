// Message boxes: caption, text, icon and answer, and the timers that tick while
// one is shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <string>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "support/case_names.h"
#include "support/ui_platform.h"

namespace {

// A real box run by Qt, answered from inside its own loop.
struct BoxCase {
  const char* name;
  UINT type;
  const char* action;  // "OK", "Отмена" or "close"
  int result;
  QMessageBox::Icon icon;
};

const BoxCase BoxCases[] = {
    {"OkOnly", MB_OK | MB_ICONINFORMATION, "OK", IDOK, QMessageBox::Information},
    {"OkOnlyClosed", MB_OK | MB_ICONINFORMATION, "close", IDOK, QMessageBox::Information},
    {"QuestionOk", MB_OKCANCEL | MB_ICONQUESTION, "OK", IDOK, QMessageBox::Question},
    {"QuestionCancel", MB_OKCANCEL | MB_ICONQUESTION, "Отмена", IDCANCEL, QMessageBox::Question},
    {"QuestionClosed", MB_OKCANCEL | MB_ICONQUESTION, "close", IDCANCEL, QMessageBox::Question},
};

class MessageBoxes : public PlatformTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxes, ShowCaptionTextIconAndAnswer) {
  const BoxCase& c = GetParam();
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool ownedByTheWindow = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    ownedByTheWindow = box->parentWidget() == Widget();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    if (std::string(c.action) == "close") {
      box->close();
      return;
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8(c.action)) b->click();
  });
  const int result = MessageBoxW(window, u"Выйти из программы?", u"Подтверждение", c.type);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(caption, QStringLiteral("Подтверждение"));
  EXPECT_EQ(text, QStringLiteral("Выйти из программы?"));
  EXPECT_EQ(icon, c.icon);
  EXPECT_TRUE(ownedByTheWindow);
  EXPECT_EQ(buttons.size(), (c.type & 0xF) == MB_OKCANCEL ? 2 : 1);
  EXPECT_TRUE(Device().messageBoxes.empty());  // only answered boxes are recorded
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxes, ::testing::ValuesIn(BoxCases),
                         CaseName());

TEST_F(PlatformTest, RealTimersTickInsideAShownMessageBox) {
  int boxTicks = 0;
  static int* counter = nullptr;
  counter = &boxTicks;
  SetTimer(window, 9, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    ++*counter;
    if (*counter == 3) CloseOpenMessageBoxes();
  });
  EXPECT_EQ(MessageBoxW(window, u"Ждём", u"Информация", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(boxTicks, 3);
  KillTimer(window, 9);
}

// The exam clock's own warning: a box shown from inside the tick. The next
// ticks still come, inside that box, and can end it.
TEST_F(PlatformTest, RealTimerTicksInsideABoxItsOwnHandlerShows) {
  struct Ticks {
    int all = 0;
    int depth = 0;
    int deepest = 0;
    int insideBox = 0;
  };
  static Ticks* t = nullptr;
  Ticks seen;
  t = &seen;
  SetTimer(window, 9, 10, [](HWND w, UINT, UINT_PTR, DWORD) {
    ++t->all;
    ++t->depth;
    t->deepest = std::max(t->deepest, t->depth);
    if (t->depth == 1 && t->all == 1) {
      MessageBoxW(w, u"Слишком большая разница времени", u"Ошибка", MB_ICONINFORMATION);
    } else if (t->depth > 1 && ++t->insideBox == 3) {
      CloseOpenMessageBoxes();
    }
    --t->depth;
  });
  QTimer::singleShot(3000, [] { CloseOpenMessageBoxes(); });  // a stopped clock fails, not hangs
  // The first tick returns only when its box has closed.
  while (seen.all == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  KillTimer(window, 9);
  EXPECT_EQ(seen.insideBox, 3);
  EXPECT_EQ(seen.deepest, 2);
  EXPECT_EQ(seen.depth, 0);
}

}  // namespace
