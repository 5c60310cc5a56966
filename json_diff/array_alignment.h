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

std::vector<std::string> keyCandidates(const JsonDocument& leftDocument, const ElementList& left,
                                       const JsonDocument& rightDocument, const ElementList& right);
bool isUniqueKey(const JsonDocument& document, const ElementList& elements, std::string_view field);
bool isPreferredKeyName(std::string_view field);
bool keysOverlap(const JsonDocument& leftDocument, const ElementList& left, const JsonDocument& rightDocument,
                 const ElementList& right, std::string_view field);
// Node index of the element's first member named field whose value is a scalar, or kNoIndex.
std::uint32_t scalarMember(const JsonDocument& document, std::uint32_t element, std::string_view field);

// Hash of a canonical value text, for lookups by keyValue.
std::uint64_t textHash(std::string_view text);

// Pairs covering every element of both sides once, in order (positions, not node indices).
std::vector<AlignedPair> alignArrays(const JsonDocument& leftDocument, const ElementList& left,
                                     const JsonDocument& rightDocument, const ElementList& right);
// 0..1; looks at no more than 64 children per side.
double similarity(const JsonDocument& leftDocument, std::uint32_t leftNode, const JsonDocument& rightDocument,
                  std::uint32_t rightNode);

}  // namespace zt::json
