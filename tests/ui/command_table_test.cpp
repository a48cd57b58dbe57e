// The command table on the soft-key bar: the buttons and each pop-up show its
// rows in their order, with their separators, and every one posts its row's id.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <vector>

#include "platform/qt/platform_qt.h"
#include "res/commands.h"
#include "support/ui_platform.h"

namespace {

// Checks the command table against the Qt widgets built from it. The fixture creates a program
// menu bar on the test window, and the tests walk the table and the bar's buttons or pop-up
// actions in step, so a wrong order, label or separator shows up at once. Clicks and triggers are
// read back from the recorded window messages, and each read empties that record.
class CommandTableTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(CreateProgramMenuBar(window, &bar));
    Drain();
    received.clear();
  }
  // The id the last WM_COMMAND carried, or 0.
  static UINT Posted() {
    Drain();
    UINT id = 0;
    for (const Received& r : received)
      if (r.message == WM_COMMAND) id = LOWORD(r.w);
    // Emptied on each read, so a button that posts nothing gives 0 and not the previous button's
    // id.
    received.clear();
    return id;
  }
  HWND bar = nullptr;
};

TEST(CommandTable, EveryButtonHasAHandlerOrAPopUpAndEveryItemAHandler) {
  for (const CommandRow& row : CommandTable) {
    // Menu::Bar in `opens` stands for no pop-up. A row needs no handler only when it sits on the
    // bar and opens another menu.
    const bool opens = row.place == Menu::Bar && row.opens != Menu::Bar;
    EXPECT_EQ(row.handler == nullptr, opens) << row.id;
  }
}

TEST_F(CommandTableTest, TheButtonsAreTheBarRowsAndPostTheirIdsButThePopUpOnes) {
  const auto buttons = bar->widget->findChildren<QToolButton*>();
  std::size_t i = 0;
  for (const CommandRow& row : CommandTable) {
    if (row.place != Menu::Bar) continue;
    ASSERT_LT(i, static_cast<std::size_t>(buttons.size()));
    QToolButton* button = buttons[static_cast<int>(i++)];
    EXPECT_EQ(button->text(), QString::fromUtf16(row.label));
    if (row.opens != Menu::Bar) continue;  // opens its pop-up, posts nothing
    button->click();
    EXPECT_EQ(Posted(), row.id) << button->text().toStdString();
  }
  // The loop proves each bar row has a button; this proves no button is left over.
  EXPECT_EQ(i, static_cast<std::size_t>(buttons.size()));
}

TEST_F(CommandTableTest, EachPopUpShowsItsRowsInOrderAndEachItemPostsItsId) {
  const auto popups = bar->widget->findChildren<QMenu*>();
  // The pop-ups are matched to `menus` by position, so their number must be right before they are
  // indexed.
  ASSERT_EQ(popups.size(), 2);
  const Menu menus[] = {Menu::Actions, Menu::Options};
  for (int m = 0; m < 2; ++m) {
    const QList<QAction*> actions = popups[m]->actions();
    int a = 0;
    for (const CommandRow& row : CommandTable) {
      if (row.place != menus[m]) continue;
      if (row.separatorBefore) {
        ASSERT_LT(a, actions.size());
        // A separator is an action of its own, so such a row uses up two places in the list.
        EXPECT_TRUE(actions[a++]->isSeparator());
      }
      ASSERT_LT(a, actions.size());
      QAction* item = actions[a++];
      EXPECT_EQ(item->text(), QString::fromUtf16(row.label));
      item->trigger();
      EXPECT_EQ(Posted(), row.id) << item->text().toStdString();
    }
    EXPECT_EQ(a, actions.size());
  }
}

}  // namespace
