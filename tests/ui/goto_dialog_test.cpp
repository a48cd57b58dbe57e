// The go-to dialog: it opens at the position, spins and typed numbers are
// clamped, OK loads the question, Cancel and closing change nothing.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/goto_dialog.h"
#include "platform/device_control.h"
#include "platform/device_seam.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/ui_dialogs.h"

namespace {

// Each test opens the dialog through OpenDialog with a callback that plays the user: it types or
// clicks arrows, then ends the dialog with a button, a key or a close. The checks after it compare
// the stored position in Settings, the current one in StudyState and the main window's title.
// SetUp puts all three at 12-7, so a changed or untouched position shows in each of them.
class GotoTest : public DialogTest {
 protected:
  void SetUp() override {
    // The base set-up runs first; the lines below then write to the main window and the shared
    // state.
    DialogTest::SetUp();
    StudyState.Mode = Training;
    StudyState.CurrentTicket = 12;
    StudyState.CurrentQuestion = 7;
    Settings.nToBilet = 12;
    Settings.nToVopr = 7;
    SetWindowTextW(MainWindow, u"Билет 12-7");
  }

  std::string Title() {
    WCHAR title[64];
    GetWindowTextW(MainWindow, title, 64);
    return Utf8(title);
  }

  // Belongs to the fixture, so each test gets a fresh folder and must write the question files it
  // expects to load.
  ContentFolder content_;
};

// A start position, the spin to click, the edit field to read afterwards and the text it should
// then hold.
struct ArrowCase {
  std::int32_t ticket, question;
  int spin, edit;
  const char* arrow;
  const char* shown;
};

TEST_F(GotoTest, OpensAtThePositionAndSpinsByOne) {
  // The last four rows start at a limit and push past it: ticket 40 up stays 40, question 1 down
  // stays 1, with no wrapping round.
  const ArrowCase cases[] = {
      {12, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "up", "13"},
      {12, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "down", "11"},
      {12, 7, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "up", "8"},
      {12, 7, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "down", "6"},
      {40, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "up", "40"},
      {1, 7, IDC_GOTO_TICKET_SPIN, IDC_GOTO_TICKET, "down", "1"},
      {12, 1, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "down", "1"},
      {12, 20, IDC_GOTO_QUESTION_SPIN, IDC_GOTO_QUESTION, "up", "20"},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.ticket << "-" << c.question << " " << c.spin << " " << c.arrow);
    // The dialog takes its opening position from Settings; StudyState stays at 12-7 through these
    // cases.
    Settings.nToBilet = c.ticket;
    Settings.nToVopr = c.question;
    OpenDialog(GotoDialogId, GotoQuestionDialogProc, [&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), std::to_string(c.ticket));
      EXPECT_EQ(Text(dialog, IDC_GOTO_QUESTION), std::to_string(c.question));
      ClickArrow(dialog, c.spin, c.arrow);
      EXPECT_EQ(Text(dialog, c.edit), c.shown);
      ClickItem(dialog, IDCANCEL);
    });
  }
}

struct TypingCase {
  const char* ticket;
  const char* question;
  int expectedTicket, expectedQuestion;
};

TEST_F(GotoTest, TypedNumbersAreClampedAndLoaded) {
  // Tickets run from 1 to 40 and questions from 1 to 20. Text that does not start with a number
  // ends up as 1, so "x9" gives question 1, not 9.
  const TypingCase cases[] = {
      {"0", "5", 1, 5},   {"-3", "5", 1, 5},    {"abc", "5", 1, 5},
      {"41", "5", 40, 5}, {"99", "21", 40, 20}, {"7", "0", 7, 1},
      {"7", "25", 7, 20}, {"40", "20", 40, 20}, {"3", "x9", 3, 1},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticket << " " << c.question);
    // The file is written for the clamped position, before the dialog opens: typing 99 and 21 must
    // load question 40-20. Without it OK would raise the error box.
    content_.WriteQuestion(c.expectedTicket, c.expectedQuestion,
                           {Cp1251(QStringLiteral("Вопрос")), "1", "2"});
    const INT_PTR result = OpenDialog(GotoDialogId, GotoQuestionDialogProc, [&](HWND dialog) {
      TypeInto(dialog, IDC_GOTO_TICKET, QString::fromUtf8(c.ticket));
      TypeInto(dialog, IDC_GOTO_QUESTION, QString::fromUtf8(c.question));
      // Typing alone corrects nothing: "41" still stands in the field as 41 until OK is clicked.
      EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), c.ticket);
      ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Settings.nToBilet, c.expectedTicket);
    EXPECT_EQ(Settings.nToVopr, c.expectedQuestion);
    EXPECT_EQ(StudyState.CurrentTicket, c.expectedTicket);
    EXPECT_EQ(StudyState.CurrentQuestion, c.expectedQuestion);
    EXPECT_EQ(Title(), "Билет " + std::to_string(c.expectedTicket) + "-" +
                           std::to_string(c.expectedQuestion));
    EXPECT_TRUE(Device().messageBoxes.empty());
  }
}

// The spin keeps its own position, 12 from the opening, so up after typing 30 gives 13 and not 31.
TEST_F(GotoTest, SpinClickReplacesTypedText) {
  OpenDialog(GotoDialogId, GotoQuestionDialogProc, [](HWND dialog) {
    TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("30"));
    EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), "30");
    ClickArrow(dialog, IDC_GOTO_TICKET_SPIN, "up");
    EXPECT_EQ(Text(dialog, IDC_GOTO_TICKET), "13");  // typing did not move the spin
    ClickItem(dialog, IDCANCEL);
  });
}

TEST_F(GotoTest, EnterAcceptsWhatWasTyped) {
  content_.WriteQuestion(5, 9, {"q", "a", "b"});
  OpenDialog(GotoDialogId, GotoQuestionDialogProc, [](HWND dialog) {
    TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("5"));
    TypeInto(dialog, IDC_GOTO_QUESTION, QStringLiteral("9"));
    // The key goes to the edit field itself, with no click on OK.
    Key(WidgetOf(dialog, IDC_GOTO_QUESTION), Qt::Key_Return);
  });
  EXPECT_EQ(StudyState.CurrentTicket, 5);
  EXPECT_EQ(StudyState.CurrentQuestion, 9);
  EXPECT_EQ(Title(), "Билет 5-9");
}

TEST_F(GotoTest, CancelAndCloseChangeNothing) {
  for (Ending ending : {Ending::CancelButton, Ending::CloseRequest, Ending::Escape}) {
    SCOPED_TRACE(static_cast<int>(ending));
    const INT_PTR result = OpenDialog(GotoDialogId, GotoQuestionDialogProc, [&](HWND dialog) {
      // Both fields are moved, the ticket to 30 and the question to 8, so a leaked value of either
      // would fail the checks below.
      TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("30"));
      ClickArrow(dialog, IDC_GOTO_QUESTION_SPIN, "up");
      if (ending == Ending::CancelButton) {
        ClickItem(dialog, IDCANCEL);
      } else if (ending == Ending::CloseRequest) {
        dialog->widget->close();
      } else {
        Key(dialog->widget, Qt::Key_Escape);
      }
    });
    // The result tells the endings apart: the button returns IDCANCEL, while closing and Escape
    // both return 16.
    EXPECT_EQ(result, ending == Ending::CancelButton ? IDCANCEL : 16);
    EXPECT_EQ(Settings.nToBilet, 12);
    EXPECT_EQ(Settings.nToVopr, 7);
    EXPECT_EQ(StudyState.CurrentTicket, 12);
    EXPECT_EQ(StudyState.CurrentQuestion, 7);
    EXPECT_EQ(Title(), "Билет 12-7");
  }
}

// Ticket 33 is within range, so it is not clamped, and no file is written for 33-7, so the load
// after OK fails.
TEST_F(GotoTest, MissingQuestionFileClosesTheProgramAndEndsTheDialog) {
  // Answers the error box with OK.
  Device().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  const INT_PTR result = OpenDialog(GotoDialogId, GotoQuestionDialogProc, [](HWND dialog) {
    TypeInto(dialog, IDC_GOTO_TICKET, QStringLiteral("33"));
    ClickItem(dialog, IDOK);
  });
  EXPECT_NE(result, -100);  // the dialog ended by itself
  // An assertion that stops the test, because the next lines read the first box.
  ASSERT_EQ(Device().messageBoxes.size(), 1u);
  EXPECT_EQ(Device().messageBoxes[0].caption, u"Error");
  EXPECT_EQ(Utf8(reinterpret_cast<const WCHAR*>(Device().messageBoxes[0].text.c_str())),
            "Не могу загрузить файл вопроса.Аварийный выход");
  // The position has already moved to the new ticket although its question could not be loaded.
  EXPECT_EQ(StudyState.CurrentTicket, 33);
  EXPECT_TRUE(OwnerDestroyed);  // the close request destroyed the window
}

}  // namespace
