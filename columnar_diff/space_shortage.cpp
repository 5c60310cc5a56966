#include "columnar_diff/space_shortage.h"

#include <array>
#include <string_view>

namespace zt::columnar {

namespace {

constexpr std::string_view kOutOfMemory = "Out of Memory Error: ";

// The system's words for a full disk, an exhausted quota or a file-size limit reached:
// POSIX strerror, then Windows.
constexpr std::array<std::string_view, 5> kDiskFull = {"No space left on device", "Disk quota exceeded", "File too large",
                                                       "not enough space on the disk",
                                                       "file size exceeds the limit allowed"};

}  // namespace

bool isSpaceShortage(const std::string& error) {
  if (error.rfind(kOutOfMemory, 0) == 0) return true;
  for (std::string_view words : kDiskFull)
    if (error.find(words) != std::string::npos) return true;
  return false;
}

std::string explainSpaceShortage(const std::string& action, const std::string& error) {
  if (!isSpaceShortage(error)) return error;
  std::string detail = error.substr(0, error.find('\n'));
  // "Out of Memory Error: ", "IO Error: ": the kind is what the sentence already says.
  const std::size_t kindEnd = detail.find(" Error: ");
  if (kindEnd != std::string::npos && detail.find_first_of("\"'/\\") > kindEnd) detail.erase(0, kindEnd + 8);
  while (!detail.empty() && (detail.back() == '.' || detail.back() == ' ' || detail.back() == '\r')) detail.pop_back();
  return "Not enough memory or temporary disk space to " + action + ": " + detail;
}

}  // namespace zt::columnar
