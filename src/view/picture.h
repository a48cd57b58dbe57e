// The question's picture above the question box.
#pragma once

#include "platform/win.h"

void DrawPicture(HDC dc, const WCHAR* path);
