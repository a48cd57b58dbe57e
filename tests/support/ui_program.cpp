// The program fixture and the steps its tests share.
#include "support/ui_program.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <vector>

#include "app/main_window.h"
#include "bank/key_file.h"
#include "platform/device_seam.h"
#include "platform/file_seam.h"
#include "platform/qt/main_window_widget.h"
#include "platform/qt/platform_qt.h"
#include "settings/settings.h"
#include "study/done_table.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "support/screen_pixels.h"
#include "support/ui_main.h"

namespace fs = std::filesystem;

// Runs the program's own WinMain inside a test. ProgramTest::SetUp fills a folder with comments
// and questions and points the device's module path into it; Run queues the test's script, which
// then executes in the program's message loop. Scripts send keys and commands to MainWindow and
// read back the screen, the soft-key bar, the option file and the recorded message boxes.
std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

std::string RegistryPath() {
  return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Marvik/registry.ini";
}

QVariant StoredValue(const std::string& registryFile, const char* name) {
  QSettings store(QString::fromStdString(registryFile), QSettings::IniFormat);
  return store.value(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Marvik/") + name);
}

QStringList StoredNames(const std::string& registryFile) {
  QSettings store(QString::fromStdString(registryFile), QSettings::IniFormat);
  store.beginGroup(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Marvik"));
  QStringList names = store.allKeys();
  names.sort();
  return names;
}

QStringList AllStoredNames() {
  QStringList names;
  for (const SettingRow& row : SettingRows)
    names << QString::fromUtf16(row.name);
  names << "nColorCursor";
  names.sort();
  return names;
}

void WriteComments(const ContentFolder& folder) {
  std::string text;
  for (int t = 1; t <= 40; ++t)
    for (int q = 1; q <= 20; ++q) text += "Comment " + std::to_string(t) + "-" + std::to_string(q) + "\n";
  folder.Write("Texts/comments.txt", text);
}

void WriteAllQuestions(const ContentFolder& folder) {
  folder.WriteEveryQuestion([](int t, int q) -> std::vector<std::string> {
    // The right answer must exist in the file: key 5 fills all five lines, key 4 leaves the fifth
    // empty, and a lower key leaves both the fourth and the fifth empty.
    const int key = KeyOf(t, q);
    return {"Question " + std::to_string(t) + "-" + std::to_string(q), "First", "Second", "Third",
            key >= 4 ? "Fourth" : "", key >= 5 ? "Fifth" : ""};
  });
}

bool TitleScreenShown() {
  return Ink(3, 70, 239, 100) > 0 && Ink(0, 0, 240, 70) == 0 && Ink(0, 160, 240, 250) == 0;
}

void SendKey(int qtKey, Qt::KeyboardModifiers mods, bool press, bool autoRepeat) {
  QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods, QString(), autoRepeat);
  // The press may have closed the program (Ctrl+Q): its release goes nowhere.
  if (QWidget* widget = MainWidgetOf(MainWindow)) QCoreApplication::sendEvent(widget, &e);
}
void TypeKey(int qtKey, Qt::KeyboardModifiers mods) {
  SendKey(qtKey, mods, true);
  SendKey(qtKey, mods, false);
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void Command(UINT id) { SendMessageW(MainWindow, WM_COMMAND, id, 0); }

bool LabelEnabled(const QString& label) {
  QWidget* bar = MainWidgetOf(MainWindow)->Bar();
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->text() == label) return b->isEnabled();
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->text() == label) return a->isEnabled();
  // An unknown label fails the test, as a bare false would pass for a disabled item.
  ADD_FAILURE() << "no item " << label.toStdString();
  return false;
}

void ProgramTest::SetUp() {
  RecordPausesAndAnswerBoxes(&onBox);
  // Set after the call above, which starts from a new device control and would drop the path.
  Device().modulePath = W(folder.Join("marvik"));
  WriteComments(folder);
  WriteAllQuestions(folder);
}

int ProgramTest::Run(std::function<void()> script) {
  bool ran = false;
  // The timer cannot fire before an event loop runs, so the script waits until WinMain has reached
  // one. Capturing locals by reference works because WinMain returns before Run does.
  QTimer::singleShot(0, [&] {
    ran = true;
    EXPECT_EQ(StudyState.DataReady, 1) << "the script runs in the message loop";
    script();
    if (MainWidgetOf(MainWindow)) SendMessageW(MainWindow, WM_CLOSE, 0, 0);
  });
  const int code = WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
  // If WinMain ended before its message loop, the script's checks never ran; without this line
  // such a test could pass.
  EXPECT_TRUE(ran);
  return code;
}

int ProgramTest::Boxes(const std::u16string& caption) const {
  int n = 0;
  for (const auto& b : Device().messageBoxes) n += b.caption == caption;
  return n;
}
