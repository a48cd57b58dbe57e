// The question's picture in the band above the question box.
#include "view/picture.h"

#include <algorithm>
#include <string>

#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "settings/settings.h"

namespace {

// The question whose missing picture was waited for: only the first paint of a
// question after it is loaded waits, so a repaint (a resize, an uncovered
// window) shows it at once.
std::uint32_t WaitedAfterLoad = 0;

constexpr std::u16string_view PictureSuffix = u".gif";
constexpr std::u16string_view LargerCopySuffix = u".x4.png";

// Pic/<t>-<q>.x4.png beside Pic/<t>-<q>.gif: the picture at up to four times
// the band's size, for a screen drawn at a factor; null when there is none.
HBITMAP LoadLargerCopy(const WCHAR* path) {
  std::u16string larger(path);
  if (larger.size() < PictureSuffix.size() ||
      larger.compare(larger.size() - PictureSuffix.size(), PictureSuffix.size(),
                     PictureSuffix) != 0)
    return nullptr;
  larger.replace(larger.size() - PictureSuffix.size(), PictureSuffix.size(), LargerCopySuffix);
  return SHLoadImageFile(larger.c_str());
}

}  // namespace

void DrawPicture(HDC dc, const WCHAR* path) {
  if (WideCompare(path, u"EMPTY") == 0) {
    if (WaitedAfterLoad != QuestionLoads) {
      WaitedAfterLoad = QuestionLoads;
      Sleep(800);
    }
    return;
  }
  const int s = Settings.DisplayScale.x;
  // The source is always the 520 x 200 area at the picture's origin; the
  // platform clips it to the bitmap, so a smaller picture is drawn whole.
  int sourceWidth = 520, sourceHeight = 200;
  BITMAP info{};
  HBITMAP bitmap = nullptr;
  // At a factor, and on the doubled screen, the band has the pixels for a
  // larger copy: the same area of it, averaged down to the screen's
  // resolution. The picture's own pixels are then not drawn: only its size
  // is read.
  HBITMAP larger = GetWindowZoom(MainWindow) * s > 1 ? LoadLargerCopy(path) : nullptr;
  BITMAP largerInfo{};
  int width = 0, height = 0;
  if (larger && GetObjectW(larger, sizeof(largerInfo), &largerInfo) &&
      PictureFileSize(path, &width, &height)) {
    info.bmWidth = width;
    info.bmHeight = height;
    sourceWidth = std::min(sourceWidth, width) * largerInfo.bmWidth / width;
    sourceHeight = std::min(sourceHeight, height) * largerInfo.bmHeight / height;
    bitmap = larger;
  } else {
    if (larger) DeleteObject(larger);
    larger = nullptr;
    // The platform keeps decoded pictures: a repaint of the same question
    // decodes nothing, and a picture file changed since is decoded anew.
    bitmap = SHLoadImageFile(path);
    if (!bitmap) {
      MessageBoxW(MainWindow, path, u"Ошибка загрузки", MB_OK | MB_ICONINFORMATION);
      return;
    }
    GetObjectW(bitmap, sizeof(info), &info);
  }
  const int previousMode = bitmap == larger ? SetStretchBltMode(dc, HALFTONE) : 0;

  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  StretchBlt(dc, 0, 0, info.bmWidth * s, info.bmHeight * s, memory, 0, 0, sourceWidth,
             sourceHeight, SRCCOPY);
  SelectObject(memory, previous);
  if (previousMode) SetStretchBltMode(dc, previousMode);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
