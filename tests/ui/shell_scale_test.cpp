// The shell's own windows on the doubled screen: the soft-key bar's pop-ups and
// the message boxes are exactly twice their 240 x 320 size at 480 x 640, part
// by part (items, separators, frames, buttons, margins).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "res/resources.h"
#include "support/ui_platform.h"

namespace {

QRect Doubled(const QRect& r) { return QRect(r.topLeft() * 2, r.size() * 2); }

class ShellScaleTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(CreateProgramMenuBar(window, &bar));
    Drain();
  }
  // The device screen of a scale: the window with its bar is 240·s x 320·s.
  void UseScreen(int s) {
    MoveWindow(window, 0, 0, 240 * s, 320 * s - 26 * s, FALSE);
    Drain();
  }
  QToolButton* Button(const QString& label) const {
    for (QToolButton* b : bar->widget->findChildren<QToolButton*>())
      if (b->text() == label) return b;
    return nullptr;
  }
  HWND bar = nullptr;
};

struct PopupShape {
  QSize size;
  std::vector<QRect> items;
  std::vector<bool> separators;
  QImage pixels;
};

PopupShape OpenPopup(QToolButton* button) {
  PopupShape shape;
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    shape.size = popup->size();
    for (QAction* a : popup->actions()) {
      shape.items.push_back(popup->actionGeometry(a));
      shape.separators.push_back(a->isSeparator());
    }
    shape.pixels = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
    popup->close();
  });
  button->click();
  return shape;
}

// The rows of column x whose colour differs from the row above's, in [top, bottom).
std::set<int> Edges(const QImage& image, int x, int top, int bottom) {
  std::set<int> rows;
  for (int y = std::max(1, top); y < bottom; ++y)
    if (image.pixel(x, y) != image.pixel(x, y - 1)) rows.insert(y);
  return rows;
}

TEST_F(ShellScaleTest, PopUpsAreTwiceTheirSizeItemByItem) {
  for (const QString& label : {QStringLiteral("Действия"), QStringLiteral("Опции")}) {
    SCOPED_TRACE(label.toStdString());
    UseScreen(1);
    const PopupShape small = OpenPopup(Button(label));
    UseScreen(2);
    const PopupShape large = OpenPopup(Button(label));
    Drain();
    ASSERT_FALSE(small.items.empty());
    ASSERT_EQ(small.items.size(), large.items.size());
    EXPECT_EQ(large.size, small.size * 2);
    for (std::size_t i = 0; i < small.items.size(); ++i)
      EXPECT_EQ(large.items[i], Doubled(small.items[i])) << "item " << i;
    // The frame and each separator's line: twice as thick, at twice the place.
    ASSERT_EQ(large.pixels.size(), small.pixels.size() * 2);
    const int x = small.size.width() / 2;
    for (std::size_t i = 0; i < small.items.size(); ++i) {
      if (!small.separators[i]) continue;
      const QRect r = small.items[i];
      std::set<int> expected;
      for (int y : Edges(small.pixels, x, r.top(), r.bottom() + 1)) expected.insert(2 * y);
      EXPECT_FALSE(expected.empty()) << "separator " << i << " draws a line";
      const QRect R = large.items[i];
      EXPECT_EQ(Edges(large.pixels, 2 * x, R.top(), R.bottom() + 1), expected) << i;
    }
    for (int d : {0, 1}) {
      EXPECT_EQ(large.pixels.pixel(d, large.size.height() / 2),
                small.pixels.pixel(0, small.size.height() / 2));
      EXPECT_EQ(large.pixels.pixel(large.size.width() / 2, d),
                small.pixels.pixel(small.size.width() / 2, 0));
    }
  }
}

struct BoxShape {
  QSize size;
  std::vector<QRect> buttons;
  QRect icon;
  QRect text;
};

BoxShape ShowBox(HWND window, UINT type) {
  BoxShape shape;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    Drain();  // the layout requests the box's own sizing answers to
    shape.size = box->size();
    for (QAbstractButton* b : box->buttons())
      shape.buttons.push_back(QRect(b->mapTo(box, QPoint(0, 0)), b->size()));
    if (auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
      shape.icon = QRect(icon->mapTo(box, QPoint(0, 0)), icon->size());
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
      shape.text = QRect(text->mapTo(box, QPoint(0, 0)), text->size());
    box->buttons().first()->click();
  });
  MessageBoxW(window, u"Выйти из программы?", u"Подтверждение", type);
  return shape;
}

TEST_F(ShellScaleTest, MessageBoxButtonsAndMarginsAreTwiceTheirSize) {
  for (UINT type : {static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION),
                    static_cast<UINT>(MB_OK | MB_ICONINFORMATION), static_cast<UINT>(MB_OK)}) {
    SCOPED_TRACE(type);
    UseScreen(1);
    const BoxShape small = ShowBox(window, type);
    UseScreen(2);
    const BoxShape large = ShowBox(window, type);
    Drain();
    ASSERT_FALSE(small.buttons.empty());
    ASSERT_EQ(small.buttons.size(), large.buttons.size());
    for (std::size_t i = 0; i < small.buttons.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(large.buttons[i].size(), small.buttons[i].size() * 2);
      // From the box's right and bottom edges, and from each other.
      EXPECT_EQ(large.size.width() - large.buttons[i].right(),
                2 * (small.size.width() - small.buttons[i].right()) - 1);
      EXPECT_EQ(large.size.height() - large.buttons[i].bottom(),
                2 * (small.size.height() - small.buttons[i].bottom()) - 1);
    }
    if (small.buttons.size() == 2) {
      EXPECT_EQ(large.buttons[1].left() - large.buttons[0].right(),
                2 * (small.buttons[1].left() - small.buttons[0].right()) - 1);
    }
    if ((type & MB_ICONMASK) != 0) {
      EXPECT_EQ(large.icon, Doubled(small.icon));
    }
    // The text starts after the margin, the icon and the gaps, all doubled; its
    // own size follows the font of the screen.
    EXPECT_EQ(large.text.topLeft(), small.text.topLeft() * 2);
    EXPECT_NEAR(large.size.width(), 2 * small.size.width(), 8);
    EXPECT_NEAR(large.size.height(), 2 * small.size.height(), 8);
  }
}

}  // namespace
