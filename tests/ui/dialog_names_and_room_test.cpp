// The settings dialog as a screen reader and a small screen meet it: every
// control lies wholly in the part of the dialog that is shown (above the
// device's bar) at both screen sizes, and every control without words of its
// own is named by its label, its spin's arrows by what they do.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QToolButton>
#include <string>

#include "dialogs/settings_dialog.h"
#include "platform/qt/dialog_widget.h"
#include "platform/qt/window_object.h"
#include "res/dialog_ids.h"
#include "settings/settings.h"
#include "support/ui_dialogs.h"
#include "support/ui_main.h"

namespace {

TEST_F(DialogTest, EverySettingsControlIsShownWholeAtBothSizes) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(s);
    SizeOwner(240 * s, 294 * s);  // the main window's client above its bar
    OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
      QWidget* client = DialogOf(dialog)->Client();
      ASSERT_GT(client->height(), 0);
      for (HWND child : dialog->children) {
        QWidget* control = child->widget.data();
        if (!control || !control->isVisibleTo(client)) continue;
        SCOPED_TRACE(child->id);
        EXPECT_TRUE(client->rect().contains(control->geometry())) << control->geometry().y()
                                                                  << " + " << control->height();
      }
      ClickItem(dialog, IDCANCEL);
    });
  }
}

TEST_F(DialogTest, WordlessSettingsControlsAreNamedByTheirLabels) {
  OpenDialog(SettingsDialogId, SettingsDialogProc, [](HWND dialog) {
    const struct {
      int id;
      const char16_t* name;
    } named[] = {
        {IDC_EXAM_MINUTES, u"Длительность экзамена"},
        {IDC_EXAM_MINUTES_SPIN, u"Длительность экзамена"},
        {IDC_TEXT_SIZE, u"Размер шрифта текстов"},
        {IDC_TEXT_SIZE_SPIN, u"Размер шрифта текстов"},
    };
    for (const auto& c : named) {
      SCOPED_TRACE(c.id);
      QAccessibleInterface* control = QAccessible::queryAccessibleInterface(WidgetOf(dialog, c.id));
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf16(c.name));
    }
    // A list reads its selection as its name, its label through the relation.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(WidgetOf(dialog, IDC_RESOLUTION));
    ASSERT_NE(list, nullptr);
    const auto labels = list->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), QStringLiteral("Разрешение экрана"));
    // A box that has words keeps them.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(WidgetOf(dialog, ControlOf(&SettingsRecord::nSpeech)))
                  ->text(QAccessible::Name),
              QStringLiteral("Озвучка"));
    auto* up = WidgetOf(dialog, IDC_TEXT_SIZE_SPIN)->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = WidgetOf(dialog, IDC_TEXT_SIZE_SPIN)->findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(up)->text(QAccessible::Name), QStringLiteral("Больше"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(down)->text(QAccessible::Name), QStringLiteral("Меньше"));
    ClickItem(dialog, IDCANCEL);
  });
}

}  // namespace
