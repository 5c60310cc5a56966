// ASCII-only case folding: 'A' to 'Z' become 'a' to 'z' and every other byte (UTF-8
// included) passes unchanged, so names, extensions and searches never fold by the locale.
#pragma once

#include <string>
#include <string_view>

namespace zt::text {

constexpr char lowerAscii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

std::string lowerAscii(std::string_view text);

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right);

}  // namespace zt::text
