// The program's commands, declared once: the menu bar, its pop-up menus, the
// dispatch of WM_COMMAND and the greying of items are all read from this table.
// The handlers are the application's (app/commands.cpp).
//
// A new menu item is one row here, in its menu at its place, and its handler
// (declared below, defined in app/commands.cpp). Code and tests that send a
// command name it by its label: CommandIdOf(u"Обучение").
#pragma once

#include <cstdint>

#include "platform/win.h"

// Where a command shows: a button of the menu bar, or an item of one of the
// two pop-ups (in that order in the menu resource).
enum class Menu : std::uint8_t { Bar, Actions, Options };

// When the item is greyed. Items that are never greyed are never touched.
enum class Greyed : std::uint8_t {
  Never,
  Idle,             // on the title screen; open in a study
  InStudy,          // in a study; open on the title screen
  OutsideTraining,  // but in a training study
  WithoutTopics,    // without a whole topics file, and while an exam runs
  InExam,           // while an exam runs
  WithoutSigns,     // without Signs/signs.txt
  WithoutTickets,   // with no whole ticket, and while an exam runs
};

using CommandHandler = void (*)(HWND window);

struct CommandRow {
  UINT id;
  const char16_t* label;
  Menu place;
  CommandHandler handler;  // none: the button opens its pop-up
  Greyed greyed = Greyed::Never;
  bool separatorBefore = false;  // a separator above it in its pop-up
  UINT labelId = 0;              // a bar button's label in the string table
  Menu opens = Menu::Bar;        // the pop-up a bar button opens (Bar: none)
  const char16_t* spoken = nullptr;  // what a screen reader says for a label that is a sign
};

void TrainingCommand(HWND window);
void ExamCommand(HWND window);
void FinishCommand(HWND window);
void PreviousCommand(HWND window);
void NextCommand(HWND window);
void GotoCommand(HWND window);
void SettingsCommand(HWND window);
void AboutCommand(HWND window);
void ProgressCommand(HWND window);
void TopicsCommand(HWND window);
void MistakesCommand(HWND window);
void SignsCommand(HWND window);
void TicketsCommand(HWND window);
void ExitCommand(HWND window);

inline constexpr bool SeparatorBefore = true;

// The bar's buttons in their order, then each pop-up's items in theirs.
// clang-format off
inline constexpr CommandRow CommandTable[] = {
    {40000, u"Выход", Menu::Bar, ExitCommand, Greyed::Never, false, 103},
    {40001, u"Действия", Menu::Bar, nullptr, Greyed::Never, false, 104, Menu::Actions},
    {40002, u"Опции", Menu::Bar, nullptr, Greyed::Never, false, 105, Menu::Options},
    {40004, u"<-", Menu::Bar, PreviousCommand, Greyed::Idle, false, 107, Menu::Bar,
     u"Предыдущий вопрос"},
    {40005, u"->", Menu::Bar, NextCommand, Greyed::Idle, false, 108, Menu::Bar,
     u"Следующий вопрос"},

    {32773, u"Обучение", Menu::Actions, TrainingCommand, Greyed::InStudy},
    {32771, u"Проверка", Menu::Actions, ExamCommand, Greyed::InStudy},
    {32784, u"Завершить", Menu::Actions, FinishCommand, Greyed::Idle, SeparatorBefore},
    {32781, u"Предыдущий", Menu::Actions, PreviousCommand, Greyed::Idle, SeparatorBefore},
    {32782, u"Следующий", Menu::Actions, NextCommand, Greyed::Idle},
    {32786, u"Перейти к вопросу...", Menu::Actions, GotoCommand, Greyed::OutsideTraining},
    {40008, u"Работа над ошибками", Menu::Actions, MistakesCommand, Greyed::InExam,
     SeparatorBefore},

    {32777, u"Настройки", Menu::Options, SettingsCommand},
    {40003, u"О программе", Menu::Options, AboutCommand, Greyed::Never, SeparatorBefore},
    {40006, u"Прогресс...", Menu::Options, ProgressCommand},
    {40007, u"Темы...", Menu::Options, TopicsCommand, Greyed::WithoutTopics},
    {40010, u"Билеты...", Menu::Options, TicketsCommand, Greyed::WithoutTickets},
    {40009, u"Знаки и разметка...", Menu::Options, SignsCommand, Greyed::WithoutSigns},
};
// clang-format on

constexpr bool SameLabel(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// What the menus need of the table: one id and one label a command, a label id
// for every button and none twice, only buttons opening pop-ups. That every
// row has a handler or a pop-up is a test's: with the sanitizers a function's
// address is not a constant the compiler may compare with null.
constexpr bool CommandTableIsWhole() {
  const std::size_t n = sizeof CommandTable / sizeof CommandTable[0];
  for (std::size_t i = 0; i < n; ++i) {
    const CommandRow& a = CommandTable[i];
    if (a.id == 0 || !a.label) return false;
    if (a.place == Menu::Bar && a.labelId == 0) return false;
    if (a.place != Menu::Bar && (a.labelId != 0 || a.opens != Menu::Bar)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const CommandRow& b = CommandTable[j];
      if (a.id == b.id || SameLabel(a.label, b.label)) return false;
      if (a.labelId != 0 && a.labelId == b.labelId) return false;
    }
  }
  return true;
}

static_assert(CommandTableIsWhole());

// The id of the command with this label; not a constant when there is none.
constexpr UINT CommandIdOf(const char16_t* label) {
  for (const CommandRow& row : CommandTable)
    if (SameLabel(row.label, label)) return row.id;
  throw "no command with this label";
}

// The commands the program's own code names.
inline constexpr UINT CmdTraining = CommandIdOf(u"Обучение");
inline constexpr UINT CmdExam = CommandIdOf(u"Проверка");
inline constexpr UINT CmdFinish = CommandIdOf(u"Завершить");
inline constexpr UINT CmdPrevious = CommandIdOf(u"Предыдущий");
inline constexpr UINT CmdNext = CommandIdOf(u"Следующий");
inline constexpr UINT CmdGoto = CommandIdOf(u"Перейти к вопросу...");
inline constexpr UINT CmdSettings = CommandIdOf(u"Настройки");
inline constexpr UINT CmdAbout = CommandIdOf(u"О программе");
inline constexpr UINT CmdProgress = CommandIdOf(u"Прогресс...");
inline constexpr UINT CmdTopics = CommandIdOf(u"Темы...");
inline constexpr UINT CmdSigns = CommandIdOf(u"Знаки и разметка...");
inline constexpr UINT CmdTickets = CommandIdOf(u"Билеты...");
inline constexpr UINT CmdExit = CommandIdOf(u"Выход");
inline constexpr UINT CmdActionsMenu = CommandIdOf(u"Действия");
inline constexpr UINT CmdOptionsMenu = CommandIdOf(u"Опции");
inline constexpr UINT CmdBack = CommandIdOf(u"<-");
inline constexpr UINT CmdForward = CommandIdOf(u"->");
