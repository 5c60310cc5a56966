// Estimates made from a sample of a document's text before it is parsed: how many values it
// holds (to reserve the node store once) and what opening a pair takes in memory at its peak
// (to refuse a pair that cannot fit before anything is allocated). Pure reads of the texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zt::json {

struct StoreEstimate {
  std::size_t values = 0;
  std::size_t escapes = 0;
};

// From a megabyte of evenly spaced samples, however long the text; asStream counts line
// feeds as record starts too.
StoreEstimate estimateStore(std::string_view text, bool asStream);

// Peak bytes a json.open of the two texts is expected to hold: both texts and a fixed
// amount per value; 0 when one of them is a document the parser refuses for its size.
std::uint64_t openMemoryNeed(std::string_view leftText, std::string_view rightText, bool asStream);

// "Not enough memory to open these files: about N GB needed" when `needed` exceeds
// `available`; nothing otherwise.
std::optional<std::string> memoryRefusal(std::uint64_t needed, std::uint64_t available);

}  // namespace zt::json
