// String table: the window title and class, and the labels of the menu bar.
#include "res/resources.h"

const StringResource StringTable[] = {
    {1, u"Marvik"},    // window title
    {2, u"Marvik"},    // window class name
    {103, u"Выход"},
    {104, u"Действия"},
    {105, u"Опции"},
    {107, u"<-"},
    {108, u"->"},
};
const std::size_t StringTableSize = sizeof(StringTable) / sizeof(StringTable[0]);
