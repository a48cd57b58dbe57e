// The comment and About dialogs: the text shown after its pause, scrolling,
// and every way of ending them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <string>
#include <vector>

#include "dialogs/comment_dialog.h"
#include "platform/device_control.h"
#include "platform/device_seam.h"
#include "platform/device_seam.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "res/resources.h"
#include "support/ui_dialogs.h"

namespace {

// Works the comment and About dialogs from inside. The call that opens a dialog returns only after
// it has ended, so each test passes a callback beforehand that checks the controls and must then
// end the dialog itself. Where a test keeps a `shown` variable, checking it after the call proves
// that the callback ran. Comment texts go in as Cp1251 bytes and are compared as UTF-8.
TEST_F(DialogTest, CommentShowsReadOnlyTextAfterItsPause) {
  const QString text = QStringLiteral("Неверно.\r\nСм. пункт 8.1 Правил.");
  bool shown = false;
  ActInside([&](HWND dialog) {
    shown = true;
    EXPECT_EQ(Device().sleeps, std::vector<DWORD>{300});  // the pause came first
    EXPECT_EQ(Text(dialog, IDC_MESSAGE_TEXT), text.toStdString());
    auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    Key(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    Key(edit, Qt::Key_Backspace);
    EXPECT_EQ(Text(dialog, IDC_MESSAGE_TEXT), text.toStdString());  // the user cannot change it
    PressCaptionOk(dialog);
  });
  ShowComment(Cp1251(text).c_str());
  EXPECT_TRUE(shown);
  EXPECT_EQ(Utf8(CommentText), text.toStdString());
}

TEST_F(DialogTest, EmptyCommentShowsAnEmptyBox) {
  ActInside([](HWND dialog) {
    EXPECT_EQ(Text(dialog, IDC_MESSAGE_TEXT), "");
    ClickItem(dialog, IDOK);
  });
  ShowComment("");
  // The pause is made once even when there is no text to show.
  EXPECT_EQ(Device().sleeps, std::vector<DWORD>{300});
}

struct ScrollCase {
  int lines;
  bool scrollBar;
};

TEST_F(DialogTest, LongCommentScrolls) {
  // Two lines fit without a scroll bar; forty do not.
  const ScrollCase cases[] = {{2, false}, {40, true}};
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string text;
    for (int i = 0; i < c.lines; ++i)
      text += Cp1251(QStringLiteral("Строка ")) + std::to_string(i) + "\r\n";
    ActInside([&](HWND dialog) {
      auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
      ASSERT_NE(edit, nullptr);
      // Lets the layout finish, since the scroll bar's visibility is settled only when the editor
      // has its final size.
      QCoreApplication::processEvents();
      EXPECT_EQ(edit->verticalScrollBar()->isVisible(), c.scrollBar);
      ClickItem(dialog, IDOK);
    });
    ShowComment(text.c_str());
  }
}

// The report's scroll bar: the thumb stands where the shown part of the text
// is (at the top first, at the bottom once scrolled there), and it reads as the
// thumb: darker than the track it runs in, at both screen sizes.
TEST_F(DialogTest, TheReportsScrollBarThumbShowsThePlaceShown) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += Cp1251(QStringLiteral("Вопрос ")) + std::to_string(i) + "\r\n";
  for (int s : {1, 2}) {
    SCOPED_TRACE(s);
    // The owner is sized before the dialog opens: 240 by 294 first, then 480 by 588.
    SizeOwner(240 * s, 294 * s);
    ActInside([&](HWND dialog) {
      auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
      ASSERT_NE(edit, nullptr);
      QCoreApplication::processEvents();
      QScrollBar* bar = edit->verticalScrollBar();
      ASSERT_TRUE(bar->isVisible());
      // Checks one end position of the thumb. QScrollBar's own initStyleOption is protected, so
      // the option is filled by hand with the values from which the style works out the thumb's
      // place.
      const auto look = [bar](bool atTop) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        const QRect groove =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QRect thumb =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        // A thumb as tall as its groove would leave no track to compare with. A failed ASSERT here
        // leaves only this lambda, not the whole test.
        ASSERT_LT(thumb.height(), groove.height());
        if (atTop) {
          EXPECT_EQ(thumb.top(), groove.top());
        } else {
          EXPECT_EQ(thumb.bottom(), groove.bottom());
        }
        const QImage pixels = bar->grab().toImage();
        const int x = groove.center().x();
        // Samples the track one pixel in from the end away from the thumb: near the bottom when
        // the thumb is at the top, and the other way round.
        const int trackY = atTop ? groove.bottom() - 1 : groove.top() + 1;
        // The thumb must be more than 40 grey levels darker: with a thumb of 150 the track has to
        // be at least 191.
        EXPECT_LT(qGray(pixels.pixel(x, thumb.center().y())) + 40, qGray(pixels.pixel(x, trackY)))
            << "the thumb is darker than the track";
      };
      look(true);
      bar->setValue(bar->maximum());
      // Lets the move be handled before the bar is measured and grabbed again.
      QCoreApplication::processEvents();
      look(false);
      ClickItem(dialog, IDOK);
    });
    ShowComment(text.c_str());
  }

}

TEST_F(DialogTest, CommentEndsAlikeByOkAndByCloseRequest) {
  for (Ending ending :
       {Ending::CaptionOk, Ending::OkButton, Ending::CloseRequest, Ending::Escape}) {
    SCOPED_TRACE(static_cast<int>(ending));
    // A count and not a flag, so that a dialog shown twice for one ending fails as well.
    int shown = 0;
    ActInside([&](HWND dialog) {
      ++shown;
      switch (ending) {
        case Ending::CaptionOk:
          PressCaptionOk(dialog);
          break;
        case Ending::OkButton:
          ClickItem(dialog, IDOK);
          break;
        case Ending::CloseRequest:
          // Goes through Qt's close request for the window, not through a button of the dialog.
          dialog->widget->close();
          break;
        case Ending::Escape:
        case Ending::CancelButton:  // the comment dialog has none
          Key(dialog->widget, Qt::Key_Escape);
          break;
      }
    });
    ShowComment(Cp1251(QStringLiteral("Текст")).c_str());
    EXPECT_EQ(shown, 1);
  }
}

TEST_F(DialogTest, AboutShowsTheVersionAndCreditsNotes) {
  const INT_PTR result = OpenDialog(AboutDialogId, AboutDialogProc, [](HWND dialog) {
    const std::string version = Text(dialog, IDC_STATIC);
    // Only these fragments are required, so the rest of the wording may change freely.
    for (const char* part : {"Marvik", "2006", "2.8", "README"}) {
      EXPECT_NE(version.find(part), std::string::npos) << part;
    }
    EXPECT_NE(Text(dialog, IDC_MESSAGE_TEXT).find("проект Marvik"), std::string::npos);
    auto* edit = As<QPlainTextEdit>(dialog, IDC_MESSAGE_TEXT);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    // The dialog has to cover the program's top-level window exactly.
    EXPECT_EQ(dialog->widget->geometry(), MainWindow->widget->window()->geometry());
    PressCaptionOk(dialog);
  });
  // The caption's OK button ends the dialog with the same result as an ordinary OK.
  EXPECT_EQ(result, IDOK);
}

}  // namespace
