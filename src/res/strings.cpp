// String table: the window title and class, and the labels of the menu bar.
#include "res/resources.h"

const StringResource StringTable[] = {
    {WindowTitleId, u"Marvik"},
    {WindowClassId, u"Marvik"},
    {103, u"Выход"},
    {104, u"Действия"},
    {105, u"Опции"},
    {107, u"<-"},
    {108, u"->"},
};
const std::size_t StringTableSize = sizeof(StringTable) / sizeof(StringTable[0]);
