// The soft-key bar: its buttons and pop-ups from the resource, their size on the
// screen, and the commands they post.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/platform_qt.h"
#include "res/commands.h"
#include "res/resources.h"
#include "support/ui_platform.h"

namespace {

// ---- Soft-key bar and accelerators -----------------------------------------------------------------

class MenuBarTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(CreateProgramMenuBar(window, &bar));
    ASSERT_NE(bar, nullptr);
    Drain();
    received.clear();
  }
  QToolButton* Button(const QString& label) const {
    for (QToolButton* b : bar->widget->findChildren<QToolButton*>())
      if (b->text() == label) return b;
    return nullptr;
  }
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> ids;
    for (const Received& r : received)
      if (r.message == WM_COMMAND) ids.push_back(LOWORD(r.w));
    return ids;
  }
  HWND bar = nullptr;
};

TEST_F(MenuBarTest, FiveButtonsFromTheResource) {
  QStringList labels;
  for (QToolButton* b : bar->widget->findChildren<QToolButton*>()) labels << b->text();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Выход"), QStringLiteral("Действия"),
                                 QStringLiteral("Опции"), QStringLiteral("<-"),
                                 QStringLiteral("->")}));
  Button(QStringLiteral("Выход"))->click();
  Button(QStringLiteral("->"))->click();
  EXPECT_TRUE(Commands().empty());  // posted
  Drain();
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{CmdExit, CmdForward}));
}

// The device screen of a scale: the window with its bar is 240·s x 320·s.
void UseScreen(HWND window, int s) {
  MoveWindow(window, 0, 0, 240 * s, 320 * s - 26 * s, FALSE);
  Drain();
}

// Opens the pop-up of a button and chooses the item with label (or none).
QStringList ChooseFromPopup(QToolButton* button, const QString& label, QRect* shownAt = nullptr) {
  QStringList items;
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    if (shownAt) *shownAt = popup->geometry();
    for (QAction* a : popup->actions()) {
      items << (a->isSeparator() ? QStringLiteral("-") : a->text());
      if (a->text() == label) a->trigger();
    }
    popup->close();
  });
  button->click();
  return items;
}

TEST_F(MenuBarTest, APopUpItemPostsItsCommandThenThePaintFollows) {
  QRect shownAt;
  QToolButton* actions = Button(QStringLiteral("Действия"));
  const QStringList items = ChooseFromPopup(actions, QStringLiteral("Завершить"), &shownAt);
  // It opens upwards from its button, over the window.
  EXPECT_EQ(shownAt.bottom() + 1, actions->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_EQ(shownAt.left(), actions->mapToGlobal(QPoint(0, 0)).x());
  EXPECT_EQ(items, (QStringList{QStringLiteral("Обучение"), QStringLiteral("Проверка"), "-",
                                QStringLiteral("Завершить"), "-", QStringLiteral("Предыдущий"),
                                QStringLiteral("Следующий"),
                                QStringLiteral("Перейти к вопросу..."), "-",
                                QStringLiteral("Работа над ошибками")}));
  Drain();
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{CmdFinish}));
  EXPECT_EQ(Sequence({WM_COMMAND, WM_PAINT}), (std::vector<UINT>{WM_COMMAND, WM_PAINT}));
}

// On the doubled screen the bar is twice as high and its words twice as large,
// spread across the whole width as on the small screen.
TEST_F(MenuBarTest, BarIsDrawnAtTheSizeOfItsScreen) {
  std::vector<int> singleLefts;
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    UseScreen(window, s);
    QWidget* softKeys = bar->widget;
    softKeys->layout()->activate();
    EXPECT_EQ(softKeys->geometry(), QRect(0, 294 * s, 240 * s, 26 * s));
    EXPECT_EQ(Widget()->height(), 320 * s);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 294 * s);
    std::vector<int> lefts;
    for (QToolButton* b : softKeys->findChildren<QToolButton*>()) {
      EXPECT_EQ(b->font().pixelSize(), 11 * s);
      EXPECT_EQ(b->height(), 24 * s);
      lefts.push_back(b->x());
    }
    ASSERT_EQ(lefts.size(), 5u);
    if (s == 1) {
      singleLefts = lefts;
      continue;
    }
    for (std::size_t i = 0; i < lefts.size(); ++i)
      EXPECT_NEAR(lefts[i], 2 * singleLefts[i], 3) << "button " << i;
  }
}

// Each pop-up opens above its button, inside the device screen.
TEST_F(MenuBarTest, PopUpsStayInsideTheDeviceScreen) {
  for (int s : {1, 2}) {
    UseScreen(window, s);
    const QRect screen(Widget()->mapToGlobal(QPoint(0, 0)), Widget()->size());
    for (const QString& label : {QStringLiteral("Действия"), QStringLiteral("Опции")}) {
      SCOPED_TRACE(label.toStdString() + " at scale " + std::to_string(s));
      QToolButton* button = Button(label);
      QRect shownAt;
      ChooseFromPopup(button, QString(), &shownAt);
      ASSERT_FALSE(shownAt.isNull());
      EXPECT_TRUE(screen.contains(shownAt))
          << shownAt.left() << ".." << shownAt.right() << " of " << screen.right();
      EXPECT_EQ(shownAt.bottom() + 1, button->mapToGlobal(QPoint(0, 0)).y());
    }
    Drain();
  }
}

// A box with a long path on the device screen: no wider than the screen, the
// path broken at its separators, the buttons whole, centred over the screen,
// in the system font of the screen's size.
TEST_F(MenuBarTest, MessageBoxWrapsItsTextInsideTheDeviceScreen) {
  const std::u16string text =
      u"Не удалось открыть файл /home/learner/.local/share/marvik/Texts/12-3.txt";
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    UseScreen(window, s);
    const QRect screen(Widget()->mapToGlobal(QPoint(0, 0)), Widget()->size());
    ASSERT_EQ(screen.size(), QSize(240 * s, 320 * s));
    QRect shown, inside;
    QString wrapped;
    int pixelSize = 0;
    std::vector<QRect> buttons;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      Drain();  // the layout requests the box's own sizing answers to
      shown = box->frameGeometry();
      inside = QRect(QPoint(0, 0), box->size());
      wrapped = box->text();
      pixelSize = box->font().pixelSize();
      for (QAbstractButton* b : box->buttons())
        buttons.push_back(QRect(b->mapTo(box, QPoint(0, 0)), b->size()));
      box->buttons().first()->click();
    });
    EXPECT_EQ(MessageBoxW(window, text.c_str(), u"Ошибка", MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width();
    EXPECT_LE(std::abs(shown.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(shown.center().y() - screen.center().y()), 1);
    EXPECT_EQ(pixelSize, 11 * s);
    EXPECT_EQ(wrapped, QString::fromStdU16String(text));
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_TRUE(inside.contains(buttons[0]));
  }
}

TEST_F(MenuBarTest, APopUpClosedWithoutAChoiceStillRepaints) {
  const QStringList items = ChooseFromPopup(Button(QStringLiteral("Опции")), QString());
  EXPECT_EQ(items, (QStringList{QStringLiteral("Настройки"), "-", QStringLiteral("О программе"),
                                QStringLiteral("Прогресс..."), QStringLiteral("Темы..."),
                                QStringLiteral("Билеты..."), QStringLiteral("Знаки и разметка...")}));
  Drain();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(Count(WM_PAINT), 1);
}

TEST_F(MenuBarTest, CommandsAreGreyedByIdOnItemsAndButtons) {
  auto* menu = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(EnableMenuItem(menu, CmdFinish, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(menu, CmdFinish, MF_BYCOMMAND | MF_GRAYED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, CmdBack, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(menu, 12345, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);
  EXPECT_TRUE(DrawMenuBar(bar));
  EXPECT_FALSE(Button(QStringLiteral("<-"))->isEnabled());
  EXPECT_TRUE(Button(QStringLiteral("->"))->isEnabled());
  // A greyed item gives no command.
  ChooseFromPopup(Button(QStringLiteral("Действия")), QStringLiteral("Завершить"));
  Drain();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(EnableMenuItem(menu, CmdFinish, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  ChooseFromPopup(Button(QStringLiteral("Действия")), QStringLiteral("Завершить"));
  Drain();
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{CmdFinish}));
}

// The bar is drawn again only when what it shows changed: an item greyed or
// enabled since it was last drawn; DrawMenuBar with nothing changed paints nothing.
TEST_F(MenuBarTest, BarIsDrawnAgainOnlyWhenAnItemChanged) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } counter;
  QWidget* widget = bar->widget.data();
  widget->installEventFilter(&counter);
  auto* menu = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  auto drawn = [&](const std::function<void()>& change) {
    DrawMenuBar(bar);  // whatever came before is drawn
    Drain();
    counter.paints = 0;
    change();
    EXPECT_TRUE(DrawMenuBar(bar));
    EXPECT_TRUE(DrawMenuBar(window));  // through its window: the same bar
    Drain();
    return counter.paints > 0;
  };
  EXPECT_FALSE(drawn([] {}));
  EXPECT_FALSE(drawn([&] { EnableMenuItem(menu, CmdFinish, MF_BYCOMMAND | MF_ENABLED); }));
  EXPECT_TRUE(drawn([&] { EnableMenuItem(menu, CmdFinish, MF_BYCOMMAND | MF_GRAYED); }));
  EXPECT_FALSE(drawn([&] { EnableMenuItem(menu, CmdFinish, MF_BYCOMMAND | MF_GRAYED); }));
  EXPECT_TRUE(drawn([&] { EnableMenuItem(menu, CmdBack, MF_BYCOMMAND | MF_GRAYED); }));
  EXPECT_TRUE(drawn([&] {
    EnableMenuItem(menu, CmdBack, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, CmdFinish, MF_BYCOMMAND | MF_ENABLED);
  }));
  EXPECT_TRUE(Button(QStringLiteral("<-"))->isEnabled());
  widget->removeEventFilter(&counter);
}

}  // namespace
