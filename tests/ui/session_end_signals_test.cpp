// Two signals back to back at a session end (timeout, or anything that signals
// a whole process group, sends two): the second arrives while the shutdown
// saves, and the save is finished all the same.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>
#include <csignal>
#include <string>

#include "app/main_window.h"
#include "platform/file_seam.h"
#include "platform/qt/platform_qt.h"
#include "study/done_table.h"
#include "support/content_fixture.h"
#include "support/ui_main.h"

namespace {

std::u16string W(const std::string& utf8) {
  const QString s = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

int firstSignal = 0, secondSignal = 0;

// In a child: the program on the folder given; the session ends it with one
// signal, and the second comes while the shutdown flushes result.dat.
int SignalDuringSaveHelper(int argc, char** argv) {
  if (argc < 3) return 90;
  static const std::function<int(const MessageBoxRecord&)> okToAll;
  RecordPausesAndAnswerBoxes(&okToAll);
  Device().modulePath = W(std::string(argv[0]) + "/marvik");
  firstSignal = std::stoi(argv[1]);
  secondSignal = std::stoi(argv[2]);
  QTimer::singleShot(10000, [] { std::_Exit(42); });
  Files().fsync = [](int fd) {
    if (secondSignal) std::raise(secondSignal);
    secondSignal = 0;
    return ::fsync(fd);
  };
  QTimer::singleShot(0, [] {
    DoneTable[7] = 1;  // a save pending
    std::raise(firstSignal);
  });
  return WinMain(GetProgramInstance(), nullptr, u"", SW_SHOW);
}
UiHelper signalDuringSave("signal-during-save", SignalDuringSaveHelper);

struct SignalPair {
  const char* name;
  int first, second;
};

class TwoSignals : public ::testing::TestWithParam<SignalPair> {};

TEST_P(TwoSignals, AtASessionEndStillSave) {
  ContentFolder folder;
  folder.WriteEveryQuestionAs({"Question", "A", "B", "C", "D", "E"});
  folder.WriteComments(800);
  folder.Write("result.dat", std::string(800, '\0'));
  const SignalPair& p = GetParam();

  QProcess child;
  child.start(QString::fromStdString(UiTestBinary()),
              {"--ui-helper", "signal-during-save", QString::fromStdString(folder.path()),
               QString::number(p.first), QString::number(p.second)});
  ASSERT_TRUE(child.waitForFinished(20000));

  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by the second signal";
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  std::string saved(800, '\0');
  saved[6] = 1;
  EXPECT_EQ(folder.Read("result.dat"), saved);
}

INSTANTIATE_TEST_SUITE_P(Pairs, TwoSignals,
                         ::testing::Values(SignalPair{"TermTerm", SIGTERM, SIGTERM},
                                           SignalPair{"IntInt", SIGINT, SIGINT},
                                           SignalPair{"HupTerm", SIGHUP, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
