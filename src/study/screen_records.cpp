// The screen records the core keeps: the answer box layout and the one answer
// cursor, whose construction and exit hook frame the process.
#include "study/screen_records.h"

#include <cstdlib>

#include "settings/settings.h"

RECT AnswerBoxes[AnswerBoxCount] = {};

void WriteCursorColor() {
  WriteSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor",
               static_cast<std::int32_t>(TheAnswerCursor.color));
}

AnswerCursor::AnswerCursor() : selected(0) {
  color = static_cast<COLORREF>(ReadSetting(HKEY_LOCAL_MACHINE, SettingsKey, u"nColorCursor"));
  if (color == 0) color = DefaultCursorColor;
  std::atexit(WriteCursorColor);
}

AnswerCursor TheAnswerCursor;
