// The main window as the screen tests paint it: made as start-up makes it on a
// content folder of four questions, at either screen scale.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/win.h"
#include "support/content_fixture.h"

constexpr COLORREF PictureColor = RGB(0x20, 0x40, 0xC0);  // colour 0 of MakeGif
constexpr COLORREF Marker = 0x00123456;

// Ticket 1: question 1 with five answers, 2 with three, 3 with two, 4 with four.
inline const std::vector<std::string> Five = {"Q1", "A", "B", "C", "D", "E"};
inline const std::vector<std::string> Three = {"Q2", "A", "B", "C", "", ""};
inline const std::vector<std::string> Two = {"Q3", "A", "B", "", "", ""};
inline const std::vector<std::string> Four = {"Q4", "A", "B", "C", "D", ""};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The client area of the doubled screen, as start-up makes it.
  void UseScale(int s);

  ContentFolder folder;
  std::function<int(const MessageBoxRecord&)> onBox;
};
