// Choosing how two arrays' elements pair up: key candidates, key tests, the ordered
// alignment and the similarity of two values. Pure reads of the two documents.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json_diff/json_document.h"

namespace zt::json {

// Element node indices of one array side.
using ElementList = std::vector<std::uint32_t>;

// One aligned pair of element positions; kNoIndex on the side that has no element.
using AlignedPair = std::pair<std::uint32_t, std::uint32_t>;

// For one key field, per element of each side, the element's first scalar member with that
// key (its node index), or kNoIndex when it has none.
struct KeyMembers {
  std::string field;
  std::vector<std::uint32_t> left;
  std::vector<std::uint32_t> right;
};

// The key fields usable for matching, in candidate order. When members is given it receives
// the KeyMembers of every candidate, in the same order, so that key matching need not look
// the members up again.
std::vector<std::string> keyCandidates(const JsonDocument& leftDocument, const ElementList& left,
                                       const JsonDocument& rightDocument, const ElementList& right,
                                       std::vector<KeyMembers>* members = nullptr);
bool isPreferredKeyName(std::string_view field);
bool keysOverlap(const JsonDocument& leftDocument, const ElementList& left, const JsonDocument& rightDocument,
                 const ElementList& right, std::string_view field);
// Node index of the element's first member named field whose value is a scalar, or kNoIndex.
std::uint32_t scalarMember(const JsonDocument& document, std::uint32_t element, std::string_view field);

// Hash of a canonical value text (see valueText), for looking key values up.
std::uint64_t textHash(std::string_view text);

// Pairs covering every element of both sides once, in order (positions, not node indices).
std::vector<AlignedPair> alignArrays(const JsonDocument& leftDocument, const ElementList& left,
                                     const JsonDocument& rightDocument, const ElementList& right);
// 0..1; looks at no more than 64 children per side.
double similarity(const JsonDocument& leftDocument, std::uint32_t leftNode, const JsonDocument& rightDocument,
                  std::uint32_t rightNode);

}  // namespace zt::json
