// What a test sees of a message box the program opened.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/device_control.h"

// Its text, caption and type (the information icon unless said otherwise).
inline void ExpectMessageBox(const MessageBoxRecord& box, const std::u16string& text,
                             const std::u16string& caption, UINT type = MB_ICONINFORMATION) {
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.caption, caption);
  EXPECT_EQ(box.type, type);
}
