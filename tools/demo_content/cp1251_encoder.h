// UTF-8 source text to CP1251 bytes, for the demonstration content.
#pragma once

#include <string>
#include <string_view>

// Appends the CP1251 bytes of utf8 to out. False when the text is not valid
// UTF-8 or holds a character CP1251 cannot write; out is then left as it was.
bool EncodeCp1251(std::string_view utf8, std::string& out);
