// Texts/key.txt through LoadContentKey, against a reading of the layout of its
// own: a key is taken whole or not at all, and a damaged one is named once.
#include <string>
#include <string_view>
#include <vector>

#include "bank/key_file.h"
#include "bank/question_bank.h"
#include "fuzz_content_folder.h"
#include "platform/headless/headless_device.h"

namespace {

// Exactly 40 lines of 20 digits 1..5, LF or CR LF, the last line end optional.
bool IsWholeKey(std::string_view bytes, std::vector<int>& digits) {
  if (bytes.size() > LargestKeyFile) return false;
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
  }
  if (lines.size() != 40) return false;
  for (std::string_view line : lines) {
    if (line.size() != 20) return false;
    for (char c : line) {
      if (c < '1' || c > '5') return false;
      digits.push_back(c - '0');
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("Texts/key.txt", data, size);
  ResetHeadlessDevice();

  const bool loaded = LoadContentKey();

  std::vector<int> digits;
  const bool whole =
      IsWholeKey(std::string_view(reinterpret_cast<const char*>(data), size), digits);
  FUZZ_CHECK(loaded == whole);
  FUZZ_CHECK(ContentKey.loaded == whole);
  if (whole) {
    FUZZ_CHECK(Device().messageBoxes.empty());
    FUZZ_CHECK(Headless().sentToMain.empty());
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q)
        FUZZ_CHECK(KeyOf(t, q) == digits[static_cast<std::size_t>((t - 1) * 20 + (q - 1))]);
  } else {
    FUZZ_CHECK(Device().messageBoxes.size() == 1);
    FUZZ_CHECK(Headless().sentToMain == std::vector<UINT>{WM_CLOSE});
    for (int t = 1; t <= TicketCount; ++t)
      for (int q = 1; q <= QuestionsPerTicket; ++q) FUZZ_CHECK(KeyOf(t, q) == BuiltInKeyOf(t, q));
  }
  ForgetContentKey();
  return 0;
}
