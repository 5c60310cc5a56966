#include "json_diff/store_estimate.h"

#include <algorithm>
#include <cmath>

namespace zt::json {

namespace {
// Peak memory of an open beyond the two texts, per estimated value: the node store (32-byte
// records, escaped strings' decoded texts found from their records), the rows of the changed
// parts and the parsers' buffers. Measured at 19-22 bytes on pairs of 100 MB and 1 GB; about
// a third more for room.
constexpr std::uint64_t kPeakBytesPerValue = 30;
constexpr std::uint64_t kLargestDocument = 0xFFFFFFFFull;  // the parser's default limit
}  // namespace

// Estimated number of values in text: every value but the root follows a comma, an opening
// bracket or brace, or (in a stream) a line feed. Sampled in evenly spaced windows so that a
// multi-gigabyte file costs a megabyte of reading; commas inside strings only over-estimate.
StoreEstimate estimateStore(std::string_view text, bool asStream) {
  constexpr std::size_t kWindow = 64 * 1024;
  constexpr std::size_t kWindows = 16;
  std::size_t sampled = 0;
  std::size_t starts = 0;
  std::size_t backslashes = 0;
  auto count = [&](std::size_t from, std::size_t length) {
    // Plain counting loops over one window, which the compiler turns into vector code.
    const std::string_view window = text.substr(from, length);
    std::size_t windowStarts = 0;
    std::size_t windowBackslashes = 0;
    for (const char c : window) {
      windowStarts += static_cast<std::size_t>((c == ',') | (c == '[') | (c == '{') | (asStream & (c == '\n')));
      windowBackslashes += static_cast<std::size_t>(c == '\\');
    }
    starts += windowStarts;
    backslashes += windowBackslashes;
    sampled += window.size();
  };
  if (text.size() <= kWindow * kWindows) {
    count(0, text.size());
  } else {
    const std::size_t stride = text.size() / kWindows;
    for (std::size_t window = 0; window < kWindows; ++window) count(window * stride, kWindow);
  }
  StoreEstimate estimate;
  if (sampled == 0) return estimate;
  const double scale = static_cast<double>(text.size()) / static_cast<double>(sampled);
  // A little head room so that an estimate a few percent short does not double the store.
  estimate.values = static_cast<std::size_t>(static_cast<double>(starts) * scale * 1.05) + 64;
  estimate.escapes = static_cast<std::size_t>(static_cast<double>(backslashes) * scale / 2);
  return estimate;
}

std::uint64_t openMemoryNeed(std::string_view leftText, std::string_view rightText, bool asStream) {
  // The parser refuses a single document beyond its largest size before anything is
  // allocated; such a pair fails on that, whatever the memory.
  if (!asStream && std::max(leftText.size(), rightText.size()) > kLargestDocument) return 0;
  const std::uint64_t values = estimateStore(leftText, asStream).values + estimateStore(rightText, asStream).values;
  return leftText.size() + rightText.size() + values * kPeakBytesPerValue;
}

std::optional<std::string> memoryRefusal(std::uint64_t needed, std::uint64_t available) {
  if (needed <= available) return std::nullopt;
  const long long gigabytes = std::max(1LL, std::llround(static_cast<double>(needed) / 1e9));
  return "Not enough memory to open these files: about " + std::to_string(gigabytes) + " GB needed";
}

}  // namespace zt::json
