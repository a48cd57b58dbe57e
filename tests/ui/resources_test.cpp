// The program's resources: strings, dialog templates and the icon.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/platform_qt.h"
#include "res/resources.h"
#include "support/ui_platform.h"

namespace {

// ---- Resources ----------------------------------------------------------------------------------------

TEST(Resources, StringsTemplatesAndIconComeFromTheTables) {
  WCHAR buffer[100];
  // The result counts the characters copied, without the terminating zero.
  EXPECT_EQ(LoadStringW(GetProgramInstance(), 104, buffer, 100), 8);
  EXPECT_EQ(std::u16string(buffer), u"Действия");
  // Room for four characters means three letters and the terminator.
  EXPECT_EQ(LoadStringW(GetProgramInstance(), 104, buffer, 4), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(buffer), u"Дей");
  EXPECT_EQ(LoadStringW(GetProgramInstance(), 9999, buffer, 100), 0);
  // The buffer still held the cut string, so a zero here shows that a missing id empties it.
  EXPECT_EQ(buffer[0], 0);

  for (const DialogResource& d : DialogTemplates()) {
    HRSRC r = FindResourceW(GetProgramInstance(), d.id, RT_DIALOG);
    ASSERT_NE(r, nullptr) << d.id;
    // Addresses are compared, not contents: the resource is the table's own data, not a copy.
    EXPECT_EQ(LoadResource(GetProgramInstance(), r), d.bytes->data()) << d.id;
  }
  EXPECT_EQ(FindResourceW(GetProgramInstance(), 4242, RT_DIALOG), nullptr);

  HICON icon = LoadIconW(GetProgramInstance(), AppIconId);
  const QImage image = ImageOfGdiObject(icon);
  EXPECT_EQ(image.size(), QSize(16, 16));
  // The low four bits of the first pixel byte select the palette colour of the top left pixel.
  const COLORREF corner = AppIconPalette[AppIconPixels[0] & 0xF];
  EXPECT_EQ(image.pixel(0, 0), qRgb(GetRValue(corner), GetGValue(corner), GetBValue(corner)));
  EXPECT_TRUE(DestroyIcon(icon));
}

}  // namespace
