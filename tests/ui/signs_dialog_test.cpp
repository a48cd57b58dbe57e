// "Знаки и разметка..." in "Опции": greyed without Signs/signs.txt; the list by
// group, the marked entry's picture and description, a number found; and the
// comment dialog's "Знаки" for a comment that names signs.
#include "dialogs/signs_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <string>

#include "app/main_window.h"
#include "bank/question_bank.h"
#include "platform/device_control.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/window_object.h"
#include "res/commands.h"
#include "res/dialog_ids.h"
#include "study/study_state.h"
#include "support/content_fixture.h"
#include "support/text_bytes.h"
#include "support/ui_main.h"

namespace {

// QString::fromStdString decodes UTF-8, and size() counts UTF-16 units, the same units as
// char16_t. The characters are copied into the result because utf16() points into the local
// string.
std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

// Looks the item up by its exact text. A missing item fails the test by itself; otherwise the
// false returned for it would pass where a greyed item is expected.
bool LabelEnabled(const QString& label) {
  QWidget* bar = MainWidgetOf(MainWindow)->Bar();
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->text() == label) return a->isEnabled();
  ADD_FAILURE() << "no item " << label.toStdString();
  return false;
}

// Encodes the picture in memory. The result may hold zero bytes, so it has to travel as a string
// with a length, not as a C string.
std::string Png(QColor colour) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::u16string DialogText(HWND dialog, int id) {
  WCHAR text[2000] = {};
  GetDlgItemTextW(dialog, id, text, 2000);
  return text;
}

// Group headings and entries come back in one list, in display order, the entries indented by two
// spaces. If the control is not a list widget, the cast gives null and the result is empty.
QStringList Rows(HWND dialog) {
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(dialog, IDC_SIGN_LIST)->widget);
  QStringList rows;
  for (int i = 0; list && i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

// Each test runs the whole program through WinMain. Run queues the script, the script opens
// dialogs, and the hook set in SetUp handles each dialog as it appears: it notes the caption,
// calls the test's inDialog and closes the dialog.
class SignsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordPausesAndAnswerBoxes(nullptr);
    Device().modulePath = W(folder.Join("marvik"));
    RemoveOptionFile();
    StudyState = {};
    folder.WriteComments(800);
    folder.WriteEveryQuestionAs({"Question", "A", "B", "C", "D", "E"});
    Device().onDialogShown = [this](HWND dialog) {
      WCHAR caption[64] = {};
      GetWindowTextW(dialog, caption, 64);
      QCoreApplication::processEvents();
      // Noted before inDialog runs, so a dialog opened from within it is listed after the one it
      // came from.
      shown.push_back(caption);
      if (inDialog) inDialog(dialog, std::u16string(caption));
      // inDialog may already have led to the dialog's closing, so only one still visible is ended
      // here.
      if (dialog->widget && dialog->widget->isVisible()) EndDialog(dialog, IDOK);
    };
  }
  // The hook captures this fixture and must not outlive it.
  void TearDown() override { Device().onDialogShown = nullptr; }

  // Each line holds five fields separated by tabs: the kind, the group, the number, the name and
  // the description. The three lines make two groups, with pictures numbered from 1 to 3.
  void WriteSigns() {
    folder.Write("Signs/signs.txt",
                 Cp1251Bytes("знак\tЗапрещающие знаки\t3.20\tОбгон запрещен\tЗапрещается обгон.\n"
                             "знак\tЗапрещающие знаки\t3.22\tОбгон грузовым автомобилям "
                             "запрещен\tЗапрещается грузовым автомобилям.\n"
                             "разметка\tГоризонтальная разметка\t1.1\tСплошная линия\tНе "
                             "пересекать.\n"));
    for (int k = 1; k <= 3; ++k) folder.Write("Signs/" + std::to_string(k) + ".png", Png(Qt::red));
  }

  void Run(std::function<void()> script) {
    // WinMain blocks until the program ends, so the script is queued first and runs from the
    // program's event loop. The window is then closed if it still exists; otherwise WinMain would
    // not return.
    QTimer::singleShot(0, [&] {
      script();
      if (MainWidgetOf(MainWindow)) SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW), 0);
  }

  ContentFolder folder;
  std::function<void(HWND, const std::u16string&)> inDialog;
  std::vector<std::u16string> shown;
};

// The command is sent although its item is greyed, and must open neither the dialog nor a message
// box; the only caption noted is that of the comment. The comment does name a sign, but without
// the file it gets no button.
TEST_F(SignsDialogTest, WithoutTheFileTheItemIsGreyedAndTheCommentAsBefore) {
  Run([&] {
    EXPECT_FALSE(LabelEnabled(QStringLiteral("Знаки и разметка...")));
    SendMessageW(MainWindow, WM_COMMAND, CmdSigns, 0);
    inDialog = [&](HWND dialog, const std::u16string&) {
      EXPECT_EQ(GetDlgItem(dialog, IDC_COMMENT_SIGNS), nullptr);
    };
    ShowComment(Cp1251Bytes("Обгон запрещён (знак 3.22).").c_str());
  });
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Комментарий"}));
  EXPECT_TRUE(Device().messageBoxes.empty());
}

TEST_F(SignsDialogTest, ListsByGroupShowsTheMarkedEntryAndFindsANumber) {
  WriteSigns();
  Run([&] {
    EXPECT_TRUE(LabelEnabled(QStringLiteral("Знаки и разметка...")));
    inDialog = [&](HWND dialog, const std::u16string&) {
      EXPECT_EQ(Rows(dialog),
                (QStringList{QStringLiteral("Запрещающие знаки"), QStringLiteral("  3.20 Обгон запрещен"),
                             QStringLiteral("  3.22 Обгон грузовым автомобилям запрещен"),
                             QStringLiteral("Горизонтальная разметка"),
                             QStringLiteral("  1.1 Сплошная линия")}));
      // Row 0 is a group heading, so the first entry, 3.20, is marked at the start. The headings
      // count as rows: 3.22 is row 2, the second heading row 3 and 1.1 row 4.
      EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SIGN_LIST, LB_GETCURSEL, 0, 0), 1);
      EXPECT_EQ(DialogText(dialog, IDC_SIGN_TEXT),
                u"Знак 3.20 «Обгон запрещен»\r\n\r\nЗапрещается обгон.");
      EXPECT_NE(SendDlgItemMessageW(dialog, IDC_SIGN_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

      SetDlgItemTextW(dialog, IDC_SIGN_NUMBER, u"3.22");
      SendMessageW(dialog, WM_COMMAND, IDC_SIGN_FIND, 0);
      EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SIGN_LIST, LB_GETCURSEL, 0, 0), 2);
      // The first 11 characters reach just past the opening quote, enough to show that the
      // description followed the mark.
      EXPECT_EQ(DialogText(dialog, IDC_SIGN_TEXT).substr(0, 11), u"Знак 3.22 «");

      SetDlgItemTextW(dialog, IDC_SIGN_NUMBER, u"1,1");  // a marking, typed with a comma
      SendMessageW(dialog, WM_COMMAND, IDC_SIGN_FIND, 0);
      EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SIGN_LIST, LB_GETCURSEL, 0, 0), 4);

      // An unknown number replaces the description with a message.
      SetDlgItemTextW(dialog, IDC_SIGN_NUMBER, u"9.9");
      SendMessageW(dialog, WM_COMMAND, IDC_SIGN_FIND, 0);
      EXPECT_EQ(DialogText(dialog, IDC_SIGN_TEXT), u"Знак 9.9 не найден");
    };
    SendMessageW(MainWindow, WM_COMMAND, CmdSigns, 0);
  });
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Знаки и разметка"}));
}

// The first comment names 3.22, and its button leads to a list cut down to that sign and its
// group's heading; 3.20 and the marking are left out. The second names only 9.9, which the file
// does not have, so it gets no button.
TEST_F(SignsDialogTest, ACommentThatNamesASignIsOneStepFromIt) {
  WriteSigns();
  Run([&] {
    inDialog = [&](HWND dialog, const std::u16string& caption) {
      // The same hook serves both dialogs and tells them apart by caption: pressing the comment's
      // button brings it here again for the signs.
      if (caption == u"Комментарий") {
        ASSERT_NE(GetDlgItem(dialog, IDC_COMMENT_SIGNS), nullptr);
        SendMessageW(dialog, WM_COMMAND, IDC_COMMENT_SIGNS, 0);
      } else {
        EXPECT_EQ(Rows(dialog), (QStringList{QStringLiteral("Запрещающие знаки"),
                                             QStringLiteral("  3.22 Обгон грузовым автомобилям запрещен")}));
      }
    };
    ShowComment(Cp1251Bytes("Обгон запрещён (знак 3.22).").c_str());
    inDialog = [&](HWND dialog, const std::u16string&) {
      EXPECT_EQ(GetDlgItem(dialog, IDC_COMMENT_SIGNS), nullptr) << "names none of the list";
    };
    ShowComment(Cp1251Bytes("Знак 9.9 не из списка.").c_str());
  });
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Комментарий", u"Знаки и разметка",
                                                 u"Комментарий"}));
}

}  // namespace
