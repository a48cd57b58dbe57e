// What the tests of the running program share: the option file as stored,
// content for a whole question set, keys and commands as the desktop delivers
// them, the soft-key bar as the user sees it, and the fixture that runs the
// program's WinMain on a content folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <string>

#include "platform/device_control.h"
#include "platform/win.h"
#include "support/content_fixture.h"

std::u16string W(const std::string& utf8);

// The option file and what it holds, by value name.
std::string RegistryPath();
QVariant StoredValue(const std::string& registryFile, const char* name);
QStringList StoredNames(const std::string& registryFile);
// Every option of the table and the cursor colour: what a shutdown stores.
QStringList AllStoredNames();

// A comment for each of the 800 questions.
void WriteComments(const ContentFolder& folder);
// Three answers a question, or as many as the key's right answer needs (a few
// questions have their right answer at line 4 or 5).
void WriteAllQuestions(const ContentFolder& folder);

bool TitleScreenShown();

// A key as the desktop delivers it to the window: press, then release.
void SendKey(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, bool press = true,
             bool autoRepeat = false);
void TypeKey(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
void Settle();
void Command(UINT id);
// The soft-key bar's state as the user sees it: buttons and pop-up items by label.
bool LabelEnabled(const QString& label);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs the program; the script runs inside its message loop, then the
  // window is closed unless the script ended the program itself.
  int Run(std::function<void()> script);
  int Boxes(const std::u16string& caption) const;

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
};
