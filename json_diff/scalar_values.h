// Comparison and display text of scalar nodes, shared by matching, listing and slicing.
// Pure reads of the documents.
#pragma once

#include <cstdint>
#include <string>

#include "json_diff/json_document.h"

namespace zt::json {

// Same kind and same value (numbers by numeric value, strings byte for byte decoded).
bool scalarEqual(const JsonDocument& leftDocument, std::uint32_t leftNode, const JsonDocument& rightDocument,
                 std::uint32_t rightNode);
// Canonical text: strings as JSON strings, integral numbers below 2^53 in plain decimal,
// booleans and null by name, containers empty.
std::string valueText(const JsonDocument& document, std::uint32_t node);

}  // namespace zt::json
