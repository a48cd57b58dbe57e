// The question's picture in the band above the question box.
#include "view/picture.h"

#include "app/shell.h"
#include "settings/settings.h"

void DrawPicture(HDC dc, const WCHAR* path) {
  if (WideCompare(path, u"EMPTY") == 0) {
    Sleep(800);
    return;
  }
  // The platform keeps decoded pictures: a repaint of the same question decodes
  // nothing, and a picture file changed since is decoded anew.
  HBITMAP bitmap = SHLoadImageFile(path);
  if (!bitmap) {
    MessageBoxW(MainWindow, path, u"Ошибка загрузки", MB_OK | MB_ICONINFORMATION);
    return;
  }
  BITMAP info{};
  GetObjectW(bitmap, sizeof(info), &info);
  const int s = Settings.DisplayScale.x;

  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // The source is always the 520 x 200 area at the picture's origin; the
  // platform clips it to the bitmap, so a smaller picture is drawn whole.
  StretchBlt(dc, 0, 0, info.bmWidth * s, info.bmHeight * s, memory, 0, 0, 520, 200, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
