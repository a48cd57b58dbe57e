// A picture file through DrawPicture, on an off-screen surface as the painter
// uses it and on the question screen, at either scale.
#include <string>

#include "bank/question_loader.h"
#include "fuzz_content_folder.h"
#include "platform/device_control.h"
#include "platform/device_seam.h"
#include "qt_screen.h"
#include "settings/settings.h"
#include "study/study_state.h"
#include "view/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureFuzzScreen();
  ClearFuzzRecords();
  FuzzInput in(data, size);
  Settings = {.nSerialB = 1, .time_max = 20, .nBiletBeg = 1, .nVGA = in.Byte() & 1, .nText = 5,
              .nToBilet = 1, .nToVopr = 1};
  ApplyFuzzSettings();
  WriteFuzzFile("Pic/1-1.gif", in.Rest(), in.RestSize());

  WCHAR path[MAX_PATH];
  FUZZ_CHECK(ContentPath(path, "\\Pic\\1-1.gif"));
  int s = ScaleFactor();
  HDC surface = CreateCompatibleDC(WindowDC);
  HBITMAP bitmap = CreateCompatibleBitmap(WindowDC, 240 * s, 320 * s);
  HGDIOBJ old = SelectObject(surface, bitmap);
  DrawPicture(surface, path);
  SelectObject(surface, old);
  DeleteObject(bitmap);
  DeleteDC(surface);
  // Drawn, or reported with its path: never both, never neither.
  std::size_t boxes = Device().messageBoxes.size();
  FUZZ_CHECK(boxes <= 1);
  if (boxes) FUZZ_CHECK(Device().messageBoxes[0].text == std::u16string(path));

  StudyState.Mode = Training;
  StudyState.CurrentTicket = 1;
  StudyState.CurrentQuestion = 1;
  LoadQuestion();
  Repaint();
  FUZZ_CHECK(Device().messageBoxes.size() == 2 * boxes);
  StudyState.Mode = Idle;
  return 0;
}
