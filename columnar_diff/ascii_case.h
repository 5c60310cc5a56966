// ASCII-only case folding for names and type texts; other bytes (UTF-8 included) pass
// through unchanged, so folding never depends on the locale.
#pragma once

#include <string>

namespace zt::columnar {

inline std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace zt::columnar
