// Menu bar 102, its two pop-up menus and accelerator table 2.
#include "res/resources.h"

namespace {
constexpr WORD TextButton = TBSTYLE_AUTOSIZE;
constexpr WORD DropDownButton = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
}  // namespace

const WORD MenuBarResource[] = {
    MenuBarId, 5,
    // image, command, state, style, string, 0, pop-up
    I_IMAGENONE, 40000, TBSTATE_ENABLED, TextButton, 103, 0, NOMENU,
    I_IMAGENONE, 40001, TBSTATE_ENABLED, DropDownButton, 104, 0, 0,
    I_IMAGENONE, 40002, TBSTATE_ENABLED, DropDownButton, 105, 0, 1,
    I_IMAGENONE, 40004, TBSTATE_ENABLED, TextButton, 107, 0, NOMENU,
    I_IMAGENONE, 40005, TBSTATE_ENABLED, TextButton, 108, 0, NOMENU,
};
const std::size_t MenuBarResourceSize = sizeof(MenuBarResource) / sizeof(MenuBarResource[0]);

namespace {
// Id 0 is a separator.
const MenuItemResource ActionsItems[] = {
    {32773, u"Обучение"},
    {32771, u"Проверка"},
    {0, nullptr},
    {32784, u"Завершить"},
    {0, nullptr},
    {32781, u"Предыдущий"},
    {32782, u"Следующий"},
    {32786, u"Перейти к вопросу..."},
};
const MenuItemResource OptionsItems[] = {
    {32777, u"Настройки"},
    {0, nullptr},
    {40003, u"О программе"},
    {40006, u"Прогресс..."},
    {40007, u"Темы..."},
};
}  // namespace

const PopupResource MenuResource[] = {
    {u"Действия", ActionsItems, sizeof(ActionsItems) / sizeof(ActionsItems[0])},
    {u"Опции", OptionsItems, sizeof(OptionsItems) / sizeof(OptionsItems[0])},
};
const std::size_t MenuResourceSize = sizeof(MenuResource) / sizeof(MenuResource[0]);

const AcceleratorResource AcceleratorTableResource[] = {
    {FVIRTKEY | FCONTROL | FNOINVERT, 'A', 40003},  // About
    {FVIRTKEY | FCONTROL | FNOINVERT, 'Q', 40000},  // exit
};
const std::size_t AcceleratorTableResourceSize =
    sizeof(AcceleratorTableResource) / sizeof(AcceleratorTableResource[0]);
