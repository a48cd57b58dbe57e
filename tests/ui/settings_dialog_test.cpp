// The settings dialog driven through its widgets: the fresh look, typed and
// spun numbers, the enabling chain, what OK, Cancel and closing store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <string>
#include <vector>

#include "dialogs/settings_dialog.h"
#include "platform/device_seam.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "support/ui_dialogs.h"
#include "support/ui_main.h"

namespace {

std::string FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return "<none>";
  return file.readAll().toStdString();
}

// The check boxes that the fresh look expects unticked, whether they are enabled or greyed.
constexpr int CheckBoxIds[] = {IDC_SHOW_COMMENTS_TRAINING,
                               IDC_SHOW_COMMENTS_EXAM,
                               IDC_SEQUENTIAL,
                               IDC_START_TICKET_BOX,
                               IDC_GO_TO_NEXT,
                               IDC_ONLY_IF_RIGHT,
                               IDC_SHUFFLE};

// Two boxes gate other controls. With sequential unticked, the start ticket's box, spin, field and
// unit are grey; with go-to-next unticked, the only-if-right box is grey. The rest must be usable
// at once. Cancel ends the dialog, so the look is checked without storing anything.
TEST_F(DialogTest, SettingsFreshLook) {
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    for (int id : CheckBoxIds) EXPECT_FALSE(Ticked(dialog, id)) << id;
    for (int id : {IDC_START_TICKET_BOX, IDC_START_TICKET_SPIN, IDC_START_TICKET,
                   IDC_START_TICKET_UNIT, IDC_ONLY_IF_RIGHT})
      EXPECT_FALSE(Enabled(dialog, id)) << id;
    for (int id : {IDC_SHOW_COMMENTS_TRAINING, IDC_SHOW_COMMENTS_EXAM, IDC_SEQUENTIAL,
                   IDC_GO_TO_NEXT, IDC_SHUFFLE, IDC_EXAM_MINUTES_SPIN, IDC_TEXT_SIZE_SPIN,
                   IDC_EXAM_MINUTES, IDC_TEXT_SIZE, IDC_RESOLUTION}) {
      EXPECT_TRUE(Enabled(dialog, id)) << id;
    }
    EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), "2");
    EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), "12");
    EXPECT_EQ(Text(dialog, IDC_START_TICKET), "1");
    EXPECT_EQ(Text(dialog, IDC_RESOLUTION), "240x320");
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCOUNT, 0, 0), 2);
    EXPECT_FALSE(As<QLineEdit>(dialog, IDC_EXAM_MINUTES)->isReadOnly());
    // The dialog must cover the top-level window that holds the main window, at the same place and
    // of the same size.
    EXPECT_EQ(dialog->widget->geometry(), MainWindow->widget->window()->geometry());
    ClickItem(dialog, IDCANCEL);
  });
}

// The number fields take typed digits (nothing else) and OK brings each into
// its range, as the spins keep theirs.
TEST_F(DialogTest, SettingsNumbersTakeTypedDigitsClampedOnOk) {
  // Settings is one global record that each OK below writes to, so the copy is put back at the
  // end.
  const SettingsRecord saved = Settings;
  // One row is what is typed into the three fields and what OK then stores. In the second row 99,
  // 41 and 31 become 25, 40 and 30, the upper ends; in the third 0, 0 and 3 become 2, 1 and 5, the
  // lower ends. shownMinutes is read before OK, so it proves that typing itself does not clamp:
  // the field still shows 99 while 25 is what gets stored.
  struct Typed {
    const char* minutes;
    const char* ticket;
    const char* size;
    const char* shownMinutes;  // what the field holds after the typing
    std::int32_t time_max, nBiletBeg, nText;
  };
  const Typed cases[] = {
      {"17", "33", "14", "17", 17, 33, 14},
      {"99", "41", "31", "99", 25, 40, 30},
      {"0", "0", "3", "0", 2, 1, 5},
      {"-5", "x7", "1a2", "5", 5, 7, 12},  // the sign and letters are not taken
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.minutes);
    // The start ticket's field needs both this and nBeg to be set, since its box is itself greyed
    // while sequential is off.
    Settings.nSerialB = 1;
    Settings.nBeg = 1;  // the start ticket's field is alive
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      TypeInto(dialog, IDC_EXAM_MINUTES, QString::fromUtf8(c.minutes));
      TypeInto(dialog, IDC_START_TICKET, QString::fromUtf8(c.ticket));
      TypeInto(dialog, IDC_TEXT_SIZE, QString::fromUtf8(c.size));
      EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), c.shownMinutes);
      ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Settings.time_max, c.time_max);
    EXPECT_EQ(Settings.nBiletBeg, c.nBiletBeg);
    EXPECT_EQ(Settings.nText, c.nText);
  }
  // An emptied field reads 0, the least of its range on OK; typing does not
  // move the spin, so an arrow goes on from the spin's own value.
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    // The 12 comes from the last row of the loop, which typed "1a2" and stored 12. Changing that
    // row changes the numbers expected here: the spin starts at 12, the typed 20 leaves it there,
    // and one click up gives 13, not 21.
    EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), "12");
    TypeInto(dialog, IDC_TEXT_SIZE, QStringLiteral("20"));
    ClickArrow(dialog, IDC_TEXT_SIZE_SPIN, "up");
    EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), "13");
    // The minutes field must really be empty when OK is clicked, hence the check of the text
    // first. OK then reads it as 0 and raises that to 2.
    TypeInto(dialog, IDC_EXAM_MINUTES, QString());
    Key(WidgetOf(dialog, IDC_EXAM_MINUTES), Qt::Key_Delete);
    EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), "");
    ClickItem(dialog, IDOK);
  });
  EXPECT_EQ(Settings.nText, 13);
  EXPECT_EQ(Settings.time_max, 2);
  Settings = saved;
}

// Stored numbers and the text each control must show for them. An empty resolution means that the
// list has nothing selected.
struct StoredCase {
  std::int32_t time_max, nBiletBeg, nText, nVGA;
  const char *duration, *ticket, *font, *resolution;
};

// The three numbers are shown clamped to 2..25, 1..40 and 5..30, while nVGA is an index into the
// list and is not clamped: 5 and -1 select nothing. The last row guards against values cut to 16
// bits. The low half of 100000 is 34464, or -31072 when signed, which would show 2 instead of 25;
// that of -100000 is 31072, which would show 40 instead of 1.
TEST_F(DialogTest, SettingsShowStoredValuesAtTheNearerEndOfTheirRange) {
  const StoredCase cases[] = {
      {10, 7, 12, 1, "10", "7", "12", "480x640"},
      {0, 0, 0, 0, "2", "1", "5", "240x320"},
      {100, 41, 31, 5, "25", "40", "30", ""},
      {-7, -1, 4, -1, "2", "1", "5", ""},
      {100000, -100000, 2147483647, 0, "25", "1", "30", "240x320"},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.time_max);
    Settings.time_max = c.time_max;
    Settings.nBiletBeg = c.nBiletBeg;
    Settings.nText = c.nText;
    Settings.nVGA = c.nVGA;
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_EXAM_MINUTES), c.duration);
      EXPECT_EQ(Text(dialog, IDC_START_TICKET), c.ticket);
      EXPECT_EQ(Text(dialog, IDC_TEXT_SIZE), c.font);
      EXPECT_EQ(Text(dialog, IDC_RESOLUTION), c.resolution);
      ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(Settings.time_max, c.time_max);  // Cancel stores nothing
  }
}

// A click and the state expected right after it. startTicket stands for the enabled state of the
// spin, the field and the unit together; the two Ticked members are the boxes' ticks.
struct ChainStep {
  int click;
  bool startTicket, sequentialTicked, startTicked;
  bool startBox;  // "Начиная с" enabled
};

// The steps run in one open dialog, each starting from the state the one before left, so their
// order matters. The third is the telling one: unticking sequential greys the start ticket box,
// but its tick and nBeg stay 1, which is why the fourth brings the whole chain back with a single
// click.
TEST_F(DialogTest, SettingsEnablingChainAndItsUndoKeepTheTick) {
  const ChainStep steps[] = {
      {IDC_SEQUENTIAL, false, true, false, true},  // sequential: "Начиная с" comes alive
      {IDC_START_TICKET_BOX, true, true, true, true},  // and the start ticket with it
      {IDC_SEQUENTIAL, false, false, true, false},     // sequential off: all four grey, tick kept
      {IDC_SEQUENTIAL, true, true, true, true},        // back on: the kept tick enables them again
  };
  OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
    for (const ChainStep& s : steps) {
      SCOPED_TRACE(s.click);
      ClickItem(dialog, s.click);
      EXPECT_EQ(Enabled(dialog, IDC_START_TICKET_BOX), s.startBox);
      for (int id : {IDC_START_TICKET_SPIN, IDC_START_TICKET, IDC_START_TICKET_UNIT})
        EXPECT_EQ(Enabled(dialog, id), s.startTicket) << id;
      EXPECT_EQ(Ticked(dialog, IDC_SEQUENTIAL), s.sequentialTicked);
      EXPECT_EQ(Ticked(dialog, IDC_START_TICKET_BOX), s.startTicked);
      // Settings is read while the dialog is still open, so a value stored only at OK would fail
      // here.
      EXPECT_EQ(Settings.nSerialB, s.sequentialTicked ? 1 : 0);  // written at the click
      EXPECT_EQ(Settings.nBeg, s.startTicked ? 1 : 0);
    }
    // The second chain has one link: go-to-next enables only-if-right, and it too writes its
    // option at the click.
    ClickItem(dialog, IDC_GO_TO_NEXT);
    EXPECT_TRUE(Enabled(dialog, IDC_ONLY_IF_RIGHT));
    EXPECT_EQ(Settings.nGoToNext, 1);
    ClickItem(dialog, IDC_GO_TO_NEXT);
    EXPECT_FALSE(Enabled(dialog, IDC_ONLY_IF_RIGHT));
    EXPECT_EQ(Settings.nGoToNext, 0);
    ClickItem(dialog, IDOK);
  });
}

TEST_F(DialogTest, SettingsCancelAndCloseKeepTheImmediateWrites) {
  for (Ending ending : {Ending::CancelButton, Ending::CloseRequest}) {
    SCOPED_TRACE(static_cast<int>(ending));
    // The first ending leaves nSerialB at 1. Without this reset the second pass would start with
    // the box ticked, and its click would store 0 instead of 1.
    Settings.nSerialB = 0;
    Settings.nShuffle = 0;
    Settings.time_max = 0;
    const INT_PTR result = OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      ClickItem(dialog, IDC_SEQUENTIAL);
      ClickItem(dialog, IDC_SHUFFLE);
      // The stored 0 is shown as 2 and the click makes it 3, yet 0 must remain in Settings:
      // neither the clamped value nor the changed one may leak out without OK.
      ClickArrow(dialog, IDC_EXAM_MINUTES_SPIN, "up");
      if (ending == Ending::CancelButton) {
        ClickItem(dialog, IDCANCEL);
      } else {
        dialog->widget->close();
      }
    });
    // The caller can tell the two endings apart by the dialog's result.
    EXPECT_EQ(result, ending == Ending::CancelButton ? IDCANCEL : 16);
    EXPECT_EQ(Settings.nSerialB, 1);  // the box wrote it when clicked
    EXPECT_EQ(Settings.nShuffle, 0);  // stored only by OK
    EXPECT_EQ(Settings.time_max, 0);
  }
}

// One run of clicks on a spin, and the field that shows its number. The clicks outnumber the steps
// available, so each run also pushes against the end: from 2 to 25 takes 23 steps of the 30
// clicks, from 1 to 40 takes 39 of the 45.
struct SpinRunCase {
  int spin, edit;
  const char* arrow;
  int clicks;
  const char* first;  // after the first click
  const char* last;   // after all clicks
};

TEST_F(DialogTest, SettingsSpinsCountAndStopAtTheirEnds) {
  const SpinRunCase cases[] = {
      {IDC_EXAM_MINUTES_SPIN, IDC_EXAM_MINUTES, "up", 30, "3",
       "25"},  // 2, 3, ... 25 and no further
      {IDC_EXAM_MINUTES_SPIN, IDC_EXAM_MINUTES, "down", 3, "2", "2"},  // stops at 2
      {IDC_START_TICKET_SPIN, IDC_START_TICKET, "up", 45, "2", "40"},
      {IDC_TEXT_SIZE_SPIN, IDC_TEXT_SIZE, "up", 30, "13", "30"},
      {IDC_TEXT_SIZE_SPIN, IDC_TEXT_SIZE, "down", 10, "11", "5"},  // 12 down to 5 and no further
  };
  for (const SpinRunCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spin << " " << c.arrow);
    // OK in the previous row stored that row's last number. Without loading again, the second row
    // would start at 25 and show 24 after its first click, not 2.
    LoadSettings();
    Settings.nSerialB = 1;  // the start ticket spin works only with both boxes ticked
    Settings.nBeg = 1;
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      std::vector<int> shown;
      for (int i = 0; i < c.clicks; ++i) {
        ClickArrow(dialog, c.spin, c.arrow);
        if (i == 0) {
          EXPECT_EQ(Text(dialog, c.edit), c.first);
        }
        shown.push_back(std::stoi(Text(dialog, c.edit)));
      }
      EXPECT_EQ(Text(dialog, c.edit), c.last);
      for (std::size_t i = 1; i < shown.size(); ++i) {
        // The difference is 1 on the way and 0 once the end is reached. A spin that wrapped from
        // 25 to 2 would give 23 and fail.
        EXPECT_LE(std::abs(shown[i] - shown[i - 1]), 1);  // one step a click
      }
      ClickItem(dialog, IDOK);
    });
    // Picks the option that belongs to the row's spin, so that the number stored by OK is compared
    // with the last one shown.
    EXPECT_EQ(std::to_string(c.spin == IDC_EXAM_MINUTES_SPIN   ? Settings.time_max
                             : c.spin == IDC_START_TICKET_SPIN ? Settings.nBiletBeg
                                                               : Settings.nText),
              c.last);
  }
}

// OK stores from the controls, not from what was loaded: the 3 in nBeg shows as a tick, and a tick
// is stored as 1. Sequential is off here, so this box is greyed, and its tick is stored all the
// same.
TEST_F(DialogTest, SettingsOkWithNothingChangedStoresTheShownValues) {
  Settings.nBeg = 3;  // shows ticked, stored back as the tick
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) { ClickItem(dialog, IDOK); });
  EXPECT_EQ(Settings.time_max, 2);
  EXPECT_EQ(Settings.nBiletBeg, 1);
  EXPECT_EQ(Settings.nText, 12);
  EXPECT_EQ(Settings.nVGA, 0);
  EXPECT_EQ(Settings.DisplayScale.x, 1);
  EXPECT_EQ(Settings.DisplayScale.y, 1);
  EXPECT_EQ(Settings.nBeg, 1);
  EXPECT_EQ(Settings.nSerialB, 0);
  EXPECT_EQ(Settings.ShowCommL, 0);
}

// The order of the clicks matters: sequential comes before the start ticket box and go-to-next
// before only-if-right, because the second of each pair is greyed until the first is ticked.
TEST_F(DialogTest, SettingsOkStoresEveryTickedBox) {
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    for (int id : {IDC_SHOW_COMMENTS_TRAINING, IDC_SHOW_COMMENTS_EXAM, IDC_SEQUENTIAL,
                   IDC_START_TICKET_BOX, IDC_GO_TO_NEXT, IDC_ONLY_IF_RIGHT, IDC_SHUFFLE})
      ClickItem(dialog, id);
    ClickItem(dialog, IDOK);
  });
  for (std::int32_t value :
       {Settings.ShowCommL, Settings.ShowCommE, Settings.nSerialB, Settings.nBeg,
        Settings.nGoToNext, Settings.nGTNIfRight, Settings.nShuffle}) {
    EXPECT_EQ(value, 1);
  }
}

// The stored index, the user's choice, and the index and scale that OK must leave.
struct ResolutionCase {
  std::int32_t stored;
  int choose;  // index the user picks, or -1 for none
  std::int32_t nVGA;
  std::int32_t scale;
};

TEST_F(DialogTest, SettingsResolutionSetsTheDisplayScale) {
  const ResolutionCase cases[] = {
      {0, 1, 1, 2},    // "480x640"
      {1, 0, 0, 1},    // back to "240x320"
      {0, -1, 0, 1},   // left as shown
      {7, -1, -1, 1},  // nothing selected at start: -1 and scale 1
  };
  for (const ResolutionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.choose);
    Settings.nVGA = c.stored;
    // The scale starts in step with the stored index, so the second row begins at 2 and proves
    // that going back to the small screen lowers it to 1.
    Settings.DisplayScale = {c.stored == 1 ? 2 : 1, c.stored == 1 ? 2 : 1};
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      // The -1 rows must not reach setCurrentIndex, which would clear the selection; the third row
      // checks that an untouched list keeps its index 0.
      if (c.choose >= 0) As<QComboBox>(dialog, IDC_RESOLUTION)->setCurrentIndex(c.choose);
      ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Settings.nVGA, c.nVGA);
    EXPECT_EQ(Settings.DisplayScale.x, c.scale);
    EXPECT_EQ(Settings.DisplayScale.y, c.scale);
  }
}

// Covers both ways an option is stored: nSerialB at the click and nShuffle at OK. Both change
// Settings in memory only; the option file keeps its bytes and the stored values still read 0.
TEST_F(DialogTest, SettingsWriteNothingToTheRegistry) {
  const std::string before = FileBytes(OptionFilePath());
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    ClickItem(dialog, IDC_SEQUENTIAL);
    ClickItem(dialog, IDC_SHUFFLE);
    ClickArrow(dialog, IDC_EXAM_MINUTES_SPIN, "up");
    ClickItem(dialog, IDOK);
  });
  EXPECT_EQ(Settings.nShuffle, 1);
  EXPECT_EQ(FileBytes(OptionFilePath()), before);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nShuffle"), 0);
  EXPECT_EQ(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nSerialB"), 0);
}

// Each option with a control shows its value there and OK stores it back: the
// fill and the store both follow the table.
TEST_F(DialogTest, SettingsShowEveryOptionOfTheTableAndStoreItBack) {
  for (const SettingRow& row : SettingRows) {
    if (row.control.kind == ControlKind::None) continue;
    SCOPED_TRACE(Utf8(row.name));
    // Restored after the row, so that each option is tried against the same values of the others.
    const SettingsRecord before = Settings;
    // A value of the range that differs from what the other options hold.
    const std::int32_t value = row.range.most;
    // The upper end of the range is still inside it, so the value must come through both the
    // filling and the storing without being clamped.
    Settings.*row.field = value;
    OpenDialog(SettingsDialogId, SettingsDialogProc, [&](HWND dialog) {
      switch (row.control.kind) {
        case ControlKind::CheckBox:
          EXPECT_TRUE(As<QCheckBox>(dialog, row.control.id)->isChecked());
          break;
        case ControlKind::Number:
          EXPECT_EQ(Text(dialog, row.control.id), std::to_string(value));
          break;
        case ControlKind::List: {
          QComboBox* list = As<QComboBox>(dialog, row.control.id);
          EXPECT_EQ(list->currentIndex(), value);
          int count = 0;
          while (row.control.choices[count]) ++count;
          ASSERT_EQ(list->count(), count);
          for (int i = 0; i < count; ++i)
            EXPECT_EQ(list->itemText(i), QString::fromUtf16(row.control.choices[i]));
          break;
        }
        case ControlKind::None:
          break;
      }
      ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Settings.*row.field, value);
    Settings = before;
  }
}

}  // namespace
