// The progress dialog in the running program: the grid's pixels at both screen
// sizes, choosing a question on it, starting over, and the exam's mistakes sent
// back into training.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "bank/question_bank.h"
#include "dialogs/progress_dialog.h"
#include "platform/device_control.h"
#include "platform/qt/gdi_objects.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "study/answer_memory.h"
#include "study/done_table.h"
#include "study/exam_mistakes.h"
#include "study/mistake_practice.h"
#include "study/study_state.h"
#include "support/case_names.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"
#include "view/answer_cursor.h"
#include "view/painter.h"

namespace fs = std::filesystem;

namespace {

using Position = std::pair<int, int>;  // ticket, question

// Both lengths are in UTF-16 units, which is what QString::size counts, so Cyrillic titles and
// paths come through whole. The result owns its copy; the QString dies with the call.
std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

// Gives the control's text as UTF-8 so that it compares with the narrow Russian literals below.
// The buffer starts zeroed and holds 511 units and the terminator; a longer text would come back
// cut off.
std::string Text(HWND dialog, int id) {
  WCHAR buffer[512] = {};
  GetDlgItemTextW(dialog, id, buffer, 512);
  return QString::fromUtf16(buffer).toStdString();
}

// Reads at most 63 units of the main window's caption; the tests use it to tell which question is
// shown, as in "Билет 7-3".
std::u16string Title() {
  WCHAR title[64] = {};
  GetWindowTextW(MainWindow, title, 64);
  return title;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Sends the press and release straight to the widget. sendEvent runs the handlers before it
// returns, so a caller can check their effect on its next line. A failed ASSERT here leaves this
// function only, and the calling test goes on.
void Click(QWidget* widget, QPoint at) {
  ASSERT_NE(widget, nullptr);
  const QPointF global = widget->mapToGlobal(QPointF(at));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  // On a release the button that changed is the left one, but the set of buttons still held is
  // empty; the press above names the left button in both places.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}
void ClickItem(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  ASSERT_NE(item, nullptr);
  Click(item->widget, item->widget->rect().center());
}
// Delivers the key to the given widget whatever has the focus. The event carries no text and no
// modifiers, so it suits keys that act by their code, such as the arrows and Return.
void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

QWidget* Grid(HWND dialog) { return GetDlgItem(dialog, IDC_PROGRESS_GRID)->widget; }
// Worked out from the control's present size at each call, not kept, so that positions stay right
// after the dialog is laid out again for another screen scale.
GridLayout LayoutOf(HWND dialog) {
  const QSize size = Grid(dialog)->size();
  return GridLayout::ForSize(size.width(), size.height());
}
// Tickets are the rows and questions the columns, so the pair's second number gives x and its
// first gives y: for {7, 3} the point lies in the third column of the seventh row.
QPoint CellCentre(HWND dialog, Position p) {
  const GridLayout g = LayoutOf(dialog);
  return QPoint(g.Left(p.second) + g.CellWidth() / 2, g.Top(p.first) + g.CellHeight() / 2);
}
// The grid as the user sees it: the control painted now.
QImage GridPixels(HWND dialog) {
  return Grid(dialog)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// Green and White read the same with red and blue swapped, so these two would not reveal a mix-up
// of the byte order; other colours compared through At could.
constexpr COLORREF Green = 0x0000FF00;  // 0x00BBGGRR
constexpr COLORREF White = 0x00FFFFFF;

// QImage::pixel returns red in the high colour byte, while a COLORREF has it in the lowest, so the
// pixel is converted before it is compared.
COLORREF At(const QImage& image, int x, int y) { return ColorRefOf(image.pixel(x, y)); }

// Taps the middle of an answer's box with the button-up message alone, x in the low word and y in
// the high one. Slots count from 1. The boxes must already hold the place of the question on the
// screen, so a paint has to come before the tap.
void TapAnswer(int slot) {
  const RECT& r = AnswerBoxes[slot];
  SendMessageW(MainWindow, WM_LBUTTONUP, 0,
               MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                          static_cast<WORD>((r.top + r.bottom) / 2)));
}

// Runs the whole program inside the test. Run starts WinMain and has a script called from its
// event loop; Progress, called from that script, opens the dialog and has a second script called
// while it is shown. Files and settings a test prepares must be written before Run, and what the
// program saves on closing can be read after it.
class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The address is handed over, not the function, so a test can set onBox after SetUp and still
    // answer the message boxes.
    RecordPausesAndAnswerBoxes(&onBox);
    Device().modulePath = W(folder.Join("marvik"));
    folder.WriteComments(800);
    // Six strings a question: its text and five answers, which is why the right answer's number
    // lies between 1 and 5.
    folder.WriteEveryQuestion([](int t, int q) -> std::vector<std::string> {
      return {"Question " + std::to_string(t) + "-" + std::to_string(q), "A", "B", "C", "D", "E"};
    });
    // The exam report and comments are closed at once; the progress dialog gets the script.
    Device().onDialogShown = [this](HWND dialog) {
      WCHAR caption[64] = {};
      GetWindowTextW(dialog, caption, 64);
      // The caption decides which dialog this is. A changed caption would send the progress dialog
      // into the other branch, where it is closed without its script; the tests that count
      // openings would notice.
      if (std::u16string(caption) == u"Прогресс") {
        ++progressOpened;
        if (inProgress) inProgress(dialog);
        // Lets what the script set off finish before the dialog is looked at. A script that chose
        // a cell has already closed it, so EndDialog is called only for one still visible; without
        // that call a dialog left open would keep the command from returning.
        QCoreApplication::processEvents();
        if (dialog->widget && dialog->widget->isVisible()) EndDialog(dialog, IDOK);
      } else {
        EndDialog(dialog, IDOK);
      }
    };
  }
  // The timer is set before WinMain because WinMain returns only when the window is closed; it
  // fires once the event loop turns. The script is captured by reference, which holds since Run
  // stays in WinMain until the script is through.
  void Run(std::function<void()> script) {
    QTimer::singleShot(0, [&] {
      script();
      // A script may have closed the window itself, so the close is sent only while there is one.
      // It is what lets WinMain return after the script.
      if (MainWidgetOf(MainWindow)) SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW), 0);
  }

  // Opens the progress dialog from the menu command; act runs inside it.
  void Progress(std::function<void(HWND)> act) {
    // The script is in place for this one command and removed afterwards: it usually refers to
    // locals of the caller, and a later opening must not run it again.
    inProgress = std::move(act);
    SendMessageW(MainWindow, WM_COMMAND, CmdProgress, 0);
    inProgress = nullptr;
  }

  // result.dat with the given questions done.
  void StoreDone(const std::vector<Position>& done) {
    // One byte for each of the 40 x 20 questions. DoneIndex counts from 1 and the file's bytes
    // from 0, hence the minus one.
    std::string bytes(800, '\0');
    for (auto [t, q] : done) bytes[DoneIndex(t, q) - 1] = 1;
    folder.Write("result.dat", bytes);
  }

  ContentFolder folder;
  // Its return value is the answer to the message box, IDOK or IDCANCEL for instance.
  std::function<int(const MessageBoxRecord&)> onBox;
  std::function<void(HWND)> inProgress;
  // Counted before the script is called. A test whose checks all sit in the dialog's script would
  // pass if the dialog never opened, and this number shows that it did.
  int progressOpened = 0;
};

// One screen with the grid expected on it. The pitch runs from one cell to the next and includes
// the line between them: at pitchY 4 the horizontal lines lie at 0, 4, 8 and so on to 160.
struct ScaleCase {
  const char* name;
  int nVGA;
  int pitchX, pitchY, line;  // pixels of the grid on this screen
};

class ProgressGrid : public ProgressDialogTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ProgressGrid, DoneGreenOpenWhiteAndALineEveryFiveTickets) {
  const ScaleCase& c = GetParam();
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nVGA", c.nVGA);
  // The pattern moves by three columns from ticket to ticket, so swapped or shifted rows and
  // columns show up: ticket 2 has questions 1, 8 and 15 done, ticket 3 has 5, 12 and 19. Ticket 1
  // is done throughout. The check of the pixels repeats this condition, and the two must be
  // changed together.
  std::vector<Position> done;
  for (int t = 1; t <= 40; ++t)
    for (int q = 1; q <= 20; ++q)
      if ((t * 3 + q) % 7 == 0 || t == 1) done.push_back({t, q});
  StoreDone(done);
  Run([&] {
    Progress([&](HWND dialog) {
      const GridLayout g = LayoutOf(dialog);
      EXPECT_EQ(g.pitchX, c.pitchX);
      EXPECT_EQ(g.pitchY, c.pitchY);
      EXPECT_EQ(g.line, c.line);
      const QImage image = GridPixels(dialog);
      // Stops the script before a pixel outside the picture is read.
      ASSERT_GE(image.width(), g.Right());
      ASSERT_GE(image.height(), g.Bottom());
      // Wrong pixels are added up and checked once, so a misplaced grid gives one failure with a
      // number instead of thousands.
      int wrong = 0;
      for (int t = 1; t <= 40; ++t) {
        for (int q = 1; q <= 20; ++q) {
          const bool isDone = (t * 3 + q) % 7 == 0 || t == 1;
          const COLORREF expected = isDone ? Green : White;
          // Every pixel of the cell, not only its middle.
          for (int y = g.Top(t); y < g.Top(t) + g.CellHeight(); ++y)
            for (int x = g.Left(q); x < g.Left(q) + g.CellWidth(); ++x)
              wrong += At(image, x, y) != expected;
        }
      }
      EXPECT_EQ(wrong, 0);
      // One pixel inside the fourth column, so that the column's own vertical line is not taken
      // for a horizontal one.
      const int x = g.Left(4) + 1;
      // Forty tickets have 41 lines. Rows 0 and 40 are the top and bottom edges, and as both
      // divide by five the same rule gives them the dark colour.
      for (int row = 0; row <= 40; ++row) {
        SCOPED_TRACE(row);
        // Below ticket `row`: dark after every fifth ticket and around the grid.
        const COLORREF line = row % 5 == 0 ? GridGroupLine : GridCellLine;
        for (int dy = 0; dy < g.line; ++dy) EXPECT_EQ(At(image, x, row * g.pitchY + dy), line);
      }
      // The vertical lines, looked at one pixel inside ticket 7: the left and right edges are
      // dark, the line between questions 8 and 9 has the ordinary colour.
      EXPECT_EQ(At(image, 0, g.Top(7) + 1), GridGroupLine);
      EXPECT_EQ(At(image, g.Right() - 1, g.Top(7) + 1), GridGroupLine);
      EXPECT_EQ(At(image, g.Left(9) - 1, g.Top(7) + 1), GridCellLine);
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED),
                "Выучено " + std::to_string(done.size()) + " из 800");
      // The texts fit their controls on this screen too.
      for (int id : {IDC_START_OVER, IDC_REPEAT_MISTAKES, IDC_PROGRESS_LEARNED}) {
        QWidget* widget = GetDlgItem(dialog, id)->widget;
        const QString text = QString::fromStdString(Text(dialog, id));
        // The two buttons must leave 8 pixels of their width free beside the text; the plain line
        // of text may use all of its own.
        const int room = widget->width() - (id == IDC_PROGRESS_LEARNED ? 0 : 8);
        EXPECT_LE(QFontMetrics(widget->font()).horizontalAdvance(text), room) << id;
        EXPECT_LE(QFontMetrics(widget->font()).height(), widget->height()) << id;
      }
    });
  });
  EXPECT_EQ(progressOpened, 1);
}

// At pitch 11 and 4, twenty columns take 220 pixels and forty rows 160. The second screen doubles
// this to 440 and 320, while the line stays one pixel thick.
INSTANTIATE_TEST_SUITE_P(Screens, ProgressGrid,
                         ::testing::Values(ScaleCase{"Screen240x320", 0, 11, 4, 1},
                                           ScaleCase{"Screen480x640", 1, 22, 8, 1}),
                         CaseName());

TEST_F(ProgressDialogTest, TurningToTheDoubledScreenLaysOutAgainAndKeepsTheFigures) {
  StoreDone({{1, 1}, {2, 2}, {3, 3}});
  // A pair of bytes is one mistake, ticket and then question, and is shown as 3-7 below.
  folder.Write("mistakes.dat", "\x03\x07");
  Run([&] {
    Progress([&](HWND dialog) {
      ASSERT_EQ(LayoutOf(dialog).pitchX, 11);
      // The scale changes while the dialog is open; the events are then processed so that the new
      // layout has arrived before it is measured. The checks after it look for doubled pitches
      // with the same count and mistake.
      Settings.DisplayScale = {2, 2};
      FitWindowToScreen();
      QCoreApplication::processEvents();
      EXPECT_EQ(LayoutOf(dialog).pitchX, 22);
      EXPECT_EQ(LayoutOf(dialog).pitchY, 8);
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED), "Выучено 3 из 800");
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_MISTAKES), "Ошибки экзамена: 3-7");
      EXPECT_EQ(At(GridPixels(dialog), CellCentre(dialog, {2, 2}).x(),
                   CellCentre(dialog, {2, 2}).y()),
                Green);
    });
  });
}

TEST_F(ProgressDialogTest, TheCommandIsOfferedInEveryMode) {
  // Looks the item up by its text among all actions under the bar. A missing item is reported as a
  // failure of its own, so it can't be mistaken for one that is merely greyed.
  const auto offered = [] {
    for (QAction* a : MainWidgetOf(MainWindow)->Bar()->findChildren<QAction*>())
      if (a->text() == QStringLiteral("Прогресс...")) return a->isEnabled();
    ADD_FAILURE() << "no item Прогресс...";
    return false;
  };
  Run([&] {
    EXPECT_TRUE(offered());
    SendMessageW(MainWindow, WM_COMMAND, CmdTraining, 0);
    EXPECT_TRUE(offered());
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    Repaint();
    EXPECT_TRUE(offered());
  });
}

TEST_F(ProgressDialogTest, TapOnAnOpenCellTrainsThereAndOnADoneCellDoesNothing) {
  StoreDone({{7, 4}});
  Run([&] {
    Progress([&](HWND dialog) {
      // The done cell comes first because choosing an open one closes the dialog, and no further
      // tap would be possible.
      Click(Grid(dialog), CellCentre(dialog, {7, 4}));
      EXPECT_TRUE(dialog->widget->isVisible()) << "a done question is not shown";
      EXPECT_EQ(StudyState.Mode, Idle);
      Click(Grid(dialog), CellCentre(dialog, {7, 3}));
      EXPECT_FALSE(dialog->widget->isVisible());
    });
    EXPECT_EQ(StudyState.Mode, Training);
    EXPECT_EQ(Title(), u"Билет 7-3");
    QCoreApplication::processEvents();  // the paint after the dialog closed
    // The question's boxes are on the screen: a tap on the right one counts.
    EXPECT_GT(AnswerBoxes[1].bottom, AnswerBoxes[1].top);
    EXPECT_GT(AnswerBoxes[5].bottom, AnswerBoxes[5].top);
    TapAnswer(KeyOf(7, 3));
    // The table in memory is indexed with DoneIndex as it is, without the minus one that the bytes
    // of result.dat need.
    EXPECT_EQ(DoneTable[DoneIndex(7, 3)], 1);
  });
}

TEST_F(ProgressDialogTest, DirectionKeysMarkACellAndEnterChoosesIt) {
  Run([&] {
    SendMessageW(MainWindow, WM_COMMAND, CmdTraining, 0);
    const Position start{StudyState.CurrentTicket, StudyState.CurrentQuestion};
    // The keys go one ticket down, and below ticket 40 there is no row left.
    ASSERT_LT(start.first, 40);
    Progress([&](HWND dialog) {
      QWidget* grid = Grid(dialog);
      grid->setFocus();
      Key(grid, Qt::Key_Down);   // marks the training question
      Key(grid, Qt::Key_Down);   // one ticket on
      Key(grid, Qt::Key_Left);
      Key(grid, Qt::Key_Right);
      Key(grid, Qt::Key_Return);
      EXPECT_FALSE(dialog->widget->isVisible());
    });
    // Starting at 12-5, the first Down marks 12-5, the second moves to 13-5, Left goes to 13-4 and
    // Right back to 13-5, which Return chooses.
    EXPECT_EQ(Title(), W("Билет " + std::to_string(start.first + 1) + "-" +
                         std::to_string(start.second)));
  });
}

TEST_F(ProgressDialogTest, InAnExamCellsDoNothingAndTheButtonsAreGreyed) {
  Run([&] {
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    // A copy taken before the dialog opens, to compare with the sheet after it.
    const ExamEntry first = ExamSheet[1];
    Progress([&](HWND dialog) {
      EXPECT_FALSE(Enabled(dialog, IDC_START_OVER));
      EXPECT_FALSE(Enabled(dialog, IDC_REPEAT_MISTAKES));
      // The cell belongs to a ticket other than that of the exam's first question: 2-1 when that
      // ticket is 1, otherwise 1-1. If the tap did choose it, the program would have to move to a
      // different question.
      Click(Grid(dialog), CellCentre(dialog, {first.ticket == 1 ? 2 : 1, 1}));
      EXPECT_TRUE(dialog->widget->isVisible());
      Key(Grid(dialog), Qt::Key_Down);
      Key(Grid(dialog), Qt::Key_Return);
      EXPECT_EQ(StudyState.Mode, Exam);
    });
    EXPECT_EQ(StudyState.Mode, Exam);
    EXPECT_EQ(StudyState.ExamIndex, 1);
    EXPECT_EQ(ExamSheet[1].ticket, first.ticket);
  });
}

// The exam's draw marks its twenty questions done; during the exam they are
// not counted as learned and show in a colour of their own, which the line under
// the grid explains. After the exam the answered ones count as done again.
class ProgressInExam : public ProgressDialogTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ProgressInExam, DrawnQuestionsAreApartFromTheLearnedOnes) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nExamRules", 0);  // the handheld's exam
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nVGA", GetParam().nVGA);
  // The draw must pass over questions already done: if it took one of these two, that cell would
  // be yellow and the two counts below would not come out.
  const std::vector<Position> learned = {{2, 5}, {17, 11}};
  StoreDone(learned);
  Run([&] {
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    ASSERT_EQ(StudyState.Mode, Exam);
    TapAnswer(ExamSheet[1].right);  // one answer given, nineteen to go
    // The sheet's entries run from 1 to 20, so the search begins at 1.
    const auto drawn = [](int t, int q) {
      for (int i = 1; i <= 20; ++i)
        if (ExamSheet[i].ticket == t && ExamSheet[i].question == q) return true;
      return false;
    };
    Progress([&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED), "Выучено 2 из 800, жёлтые - в экзамене");
      QWidget* line = GetDlgItem(dialog, IDC_PROGRESS_LEARNED)->widget;
      EXPECT_LE(QFontMetrics(line->font())
                    .horizontalAdvance(QString::fromStdString(Text(dialog, IDC_PROGRESS_LEARNED))),
                line->width());
      const QImage image = GridPixels(dialog);
      const GridLayout g = LayoutOf(dialog);
      int yellow = 0, green = 0, wrong = 0;
      for (int t = 1; t <= 40; ++t) {
        for (int q = 1; q <= 20; ++q) {
          const bool isLearned = std::count(learned.begin(), learned.end(), Position{t, q}) > 0;
          // Being drawn goes before being learned, so the question already answered in this exam
          // is expected yellow too.
          const COLORREF expected = drawn(t, q) ? GridExamFill : isLearned ? Green : White;
          // One pixel a cell is enough here, as the whole area is checked in ProgressGrid. It is
          // taken just below the cell's top because at pitch 4 a cell is only a few pixels high.
          const COLORREF seen = At(image, g.Left(q) + g.CellWidth() / 2, g.Top(t) + 1);
          wrong += seen != expected;
          yellow += seen == GridExamFill;
          green += seen == Green;
        }
      }
      EXPECT_EQ(wrong, 0);
      // Twenty yellow cells include the answered one; with the two green ones this leaves 778
      // white.
      EXPECT_EQ(yellow, 20);
      EXPECT_EQ(green, 2);
    });
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    ASSERT_EQ(StudyState.Mode, Idle);
    Progress([&](HWND dialog) {
      // The unanswered nineteen are released; the answered one stays done.
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED), "Выучено 3 из 800");
      const QImage image = GridPixels(dialog);
      int yellow = 0;
      const GridLayout g = LayoutOf(dialog);
      for (int t = 1; t <= 40; ++t)
        for (int q = 1; q <= 20; ++q)
          yellow += At(image, g.Left(q) + 1, g.Top(t) + 1) == GridExamFill;
      EXPECT_EQ(yellow, 0);
    });
  });
}

// Today's exam marks nothing done: the grid and its line stay as before it,
// with no cell apart, and its ticket's questions done in training still count.
TEST_F(ProgressDialogTest, TodaysExamLeavesTheGridAsItWas) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nExamRules", 1);
  std::vector<Position> learned;
  // Question 3 of each ticket is done, so whichever ticket an exam question comes from, that
  // ticket has a learned question whose colour could be lost.
  for (int t = 1; t <= 40; ++t) learned.push_back({t, 3});
  StoreDone(learned);
  Run([&] {
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    ASSERT_EQ(StudyState.Mode, Exam);
    // A right answer in this exam must not raise the count, which stays at 40, or turn another
    // cell green.
    TapAnswer(ExamSheet[1].right);
    Progress([&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED), "Выучено 40 из 800");
      const QImage image = GridPixels(dialog);
      const GridLayout g = LayoutOf(dialog);
      int wrong = 0;
      for (int t = 1; t <= 40; ++t)
        for (int q = 1; q <= 20; ++q)
          wrong += At(image, g.Left(q) + g.CellWidth() / 2, g.Top(t) + 1) !=
                   (q == 3 ? Green : White);
      EXPECT_EQ(wrong, 0);
    });
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgressInExam,
                         ::testing::Values(ScaleCase{"Screen240x320", 0, 11, 4, 1},
                                           ScaleCase{"Screen480x640", 1, 22, 8, 1}),
                         CaseName());

TEST_F(ProgressDialogTest, StartingOverAsksAndOnlyOkClearsTheTable) {
  std::vector<Position> done;
  for (int q = 1; q <= 20; ++q) done.push_back({3, q});
  StoreDone(done);
  std::vector<MessageBoxRecord> asked;
  // Captured by reference and changed between the two taps, so the same handler first refuses and
  // then agrees.
  int answer = IDCANCEL;
  onBox = [&](const MessageBoxRecord& box) {
    asked.push_back(box);
    return answer;
  };
  Run([&] {
    Progress([&](HWND dialog) {
      EXPECT_TRUE(Enabled(dialog, IDC_START_OVER));
      ClickItem(dialog, IDC_START_OVER);
      // Nothing may be cleared after Cancel: all twenty questions of ticket 3 are still done and
      // the text says the same.
      EXPECT_EQ(CountDoneQuestions(), 20);
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED), "Выучено 20 из 800");
      answer = IDOK;
      ClickItem(dialog, IDC_START_OVER);
      EXPECT_EQ(CountOpenQuestions(), 800);
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED), "Выучено 0 из 800");
      EXPECT_EQ(At(GridPixels(dialog), CellCentre(dialog, {3, 5}).x(),
                   CellCentre(dialog, {3, 5}).y()),
                White);
    });
  });
  // One box for each tap and no other during the whole run, closing included.
  ASSERT_EQ(asked.size(), 2u);
  for (const MessageBoxRecord& box : asked) {
    EXPECT_EQ(box.text, u"Снять все отметки? Отменить это нельзя.");
    EXPECT_EQ(box.caption, u"Подтверждение");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION));
  }
  // Read after the program has ended, so it shows that the cleared table also reached the file.
  EXPECT_EQ(folder.Read("result.dat"), std::string(800, '\0'));
}

// Exactly one open question a position: the exam draws these twenty.
std::vector<Position> OnePerPosition() {
  std::vector<Position> open;
  // The tickets stay within 1 to 40: question 1 gives 8, question 6 gives 42 % 40 + 1 = 3,
  // question 20 gives 21. As 7 and 40 share no factor, the twenty questions come from twenty
  // different tickets.
  for (int q = 1; q <= 20; ++q) open.push_back({(q * 7) % 40 + 1, q});
  return open;
}

TEST_F(ProgressDialogTest, ExamMistakesGoBackIntoTraining) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nExamRules", 0);  // the handheld's exam
  std::string bytes(800, '\1');
  // Everything is done except these twenty, so the draw has no choice and the counts below are
  // known beforehand: 780 done at first, 800 once the exam has marked its own.
  for (auto [t, q] : OnePerPosition()) bytes[DoneIndex(t, q) - 1] = 0;
  folder.Write("result.dat", bytes);
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB", 1);
  std::vector<Position> wrong;
  Run([&] {
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    ASSERT_EQ(StudyState.Mode, Exam);
    for (int i = 1; i <= 20; ++i) {
      // Each tap must bring up the next question. Were one lost, the later taps would answer the
      // wrong question, so the script stops here.
      ASSERT_EQ(StudyState.ExamIndex, i);
      const ExamEntry e = ExamSheet[i];
      const bool answerWrong = i == 2 || i == 5;
      if (answerWrong) wrong.push_back({e.ticket, e.question});
      // Gives a wrong answer that still lies between 1 and 5: for right answer 2 it taps 3, for 5
      // it goes round to 1.
      TapAnswer(answerWrong ? e.right % 5 + 1 : e.right);
    }
    ASSERT_EQ(StudyState.Mode, Idle) << "the twentieth answer ends the exam";
    std::string expected;
    // Two bytes a mistake in the order they were made, the layout that mistakes.dat had in the
    // test of the doubled screen.
    for (auto [t, q] : wrong) expected += {static_cast<char>(t), static_cast<char>(q)};
    EXPECT_EQ(folder.Read("mistakes.dat"), expected);
    EXPECT_EQ(CountDoneQuestions(), 800) << "the exam marks what it drew";

    Progress([&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_MISTAKES),
                "Ошибки экзамена: " + std::to_string(wrong[0].first) + "-" +
                    std::to_string(wrong[0].second) + ", " + std::to_string(wrong[1].first) +
                    "-" + std::to_string(wrong[1].second));
      ASSERT_TRUE(Enabled(dialog, IDC_REPEAT_MISTAKES));
      ClickItem(dialog, IDC_REPEAT_MISTAKES);
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_MISTAKES), "Ошибок экзамена нет");
      EXPECT_FALSE(Enabled(dialog, IDC_REPEAT_MISTAKES));
      // The two mistakes are open again: 800 - 2 = 798.
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_LEARNED), "Выучено 798 из 800");
    });
    EXPECT_EQ(folder.Read("mistakes.dat"), "");
    // The button closed the dialog on the practice of those mistakes, in the exam's order.
    EXPECT_EQ(StudyState.Mode, Training);
    EXPECT_TRUE(MistakePractice.active);
    EXPECT_EQ(StudyState.CurrentTicket, wrong[0].first);
    EXPECT_EQ(StudyState.CurrentQuestion, wrong[0].second);

    // Choosing training while the practice is active must keep to it: the title is still the first
    // mistake. With two mistakes and no answer given, Next shows the second and then comes round
    // to the first.
    SendMessageW(MainWindow, WM_COMMAND, CmdTraining, 0);
    std::vector<std::u16string> shown{Title()};
    SendMessageW(MainWindow, WM_COMMAND, CmdNext, 0);
    shown.push_back(Title());
    SendMessageW(MainWindow, WM_COMMAND, CmdNext, 0);
    shown.push_back(Title());
    const auto title = [](Position p) {
      return W("Билет " + std::to_string(p.first) + "-" + std::to_string(p.second));
    };
    EXPECT_EQ(shown, (std::vector<std::u16string>{title(wrong[0]), title(wrong[1]),
                                                  title(wrong[0])}));
  });
}

// The chance of passing today's exam from answers.dat, by the exam's rule: all
// right just now is certain; five positions never answered (a half chance each)
// leave (1/32 + 5/32 x 1/32) = 3.6 %; nothing answered at all leaves none.
TEST_F(ProgressDialogTest, TheChanceOfPassingTheWeakestBlockAndTheNeverAnswered) {
  // Both ends of the range count as never answered. The pair 0 and -1 is an empty range: every
  // question lies above -1, so each gets a record.
  struct Case {
    const char* name;
    int neverFirst, neverLast;  // questions never answered in every ticket; the rest right now
    std::string line;
  };
  // Five positions in 40 tickets make the 200 of the second case, and its chance is 37/1024, about
  // 3.6 %, shown as 4 %. In the first and third cases all blocks are equally strong, and the first
  // of them, 1-5, is named.
  const Case cases[] = {
      {"all right now", 0, -1, "Сдача экзамена: 100 %, без ответа: 0\nслабее всего: вопросы 1-5"},
      {"11-15 never", 11, 15, "Сдача экзамена: 4 %, без ответа: 200\nслабее всего: вопросы 11-15"},
      {"nothing answered", 1, 20, "Сдача экзамена: 0 %, без ответа: 800\nслабее всего: вопросы 1-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    const AnswerRecord right = AfterAnswer({}, true, AnswerMomentNow());
    for (int t = 1; t <= 40; ++t) {
      for (int q = 1; q <= 20; ++q) {
        // A record left at zero stands for a question never answered. The records follow each
        // other by ticket and then by question, and are appended with their length because they
        // may contain zero bytes.
        std::uint8_t record[AnswerRecordSize] = {};
        if (q < c.neverFirst || q > c.neverLast) WriteAnswerRecord(right, record);
        bytes.append(reinterpret_cast<const char*>(record), AnswerRecordSize);
      }
    }
    folder.Write("answers.dat", bytes);
    // Each case runs the program from start to end, so answers.dat must be written before this
    // call for its figures to be the ones shown.
    Run([&] {
      Progress([&](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_PROGRESS_PASS), c.line); });
    });
  }
}

TEST_F(ProgressDialogTest, DamagedMistakesShowNoneWithoutABoxAndAreReplacedAtTheExamEnd) {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nExamRules", 0);  // the handheld's exam
  // Three bytes are one whole pair and a half. The file is refused as a whole: not even 3-7
  // appears in the dialog.
  folder.Write("mistakes.dat", "\x03\x07\x0c");
  Run([&] {
    Progress([&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_PROGRESS_MISTAKES), "Ошибок экзамена нет");
      EXPECT_FALSE(Enabled(dialog, IDC_REPEAT_MISTAKES));
    });
    SendMessageW(MainWindow, WM_COMMAND, CmdExam, 0);
    const ExamEntry first = ExamSheet[1];
    TapAnswer(first.right % 5 + 1);
    SendMessageW(MainWindow, WM_COMMAND, CmdFinish, 0);
    ASSERT_EQ(StudyState.Mode, Idle);
    // Only the question answered wrongly is stored, as two bytes in place of the damaged three;
    // the nineteen left unanswered when the exam was finished are not mistakes.
    EXPECT_EQ(folder.Read("mistakes.dat"),
              std::string({static_cast<char>(first.ticket), static_cast<char>(first.question)}));
  });
  // Checked after the program has ended, so it covers the reading of the damaged file, the exam
  // and the closing.
  EXPECT_TRUE(Device().messageBoxes.empty());
}

}  // namespace
