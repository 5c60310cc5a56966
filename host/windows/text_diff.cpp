#include "host/text_diff.h"

namespace zt::app {

// libgit2 has no Windows build among the packages these machines reach, so the Windows
// program compares databases and JSON in the terminal but says so for text.
TextDiff unifiedTextDiff(const std::string&, const std::string&, const std::string&, const std::string&, int, bool) {
  TextDiff diff;
  diff.error = "Text files cannot be compared in the terminal by this Windows build (it has no libgit2)";
  return diff;
}

}  // namespace zt::app
