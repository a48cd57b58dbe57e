// Judging a stylus release on the main window.
#pragma once

#include <cstdint>

void HandleAnswerTap(std::uint16_t x, std::uint16_t y);
