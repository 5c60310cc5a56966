#include "json_diff/scalar_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "protocol/protocol.h"

namespace zt::json {

namespace {
constexpr double kTwoPow53 = 9007199254740992.0;
// A number's text read as a decimal double: 0 when it does not convert, -0 as 0.
double numberTextValue(std::string_view text) {
  double value = 0;
  // from_chars reads the general decimal form without depending on the process locale.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  (void)end;
  if (error != std::errc()) return 0;
  return value == 0.0 ? 0.0 : value;
}

// A JSON integer of at most 15 digits is below 2^53 and already written as its canonical
// text ("-0" aside, which reads as 0): key values are mostly such, and converting millions
// of them to doubles and back is most of what listing their texts costs.
bool isCanonicalInteger(std::string_view text) {
  const std::size_t digits = text.size() - (!text.empty() && text.front() == '-' ? 1 : 0);
  if (digits == 0 || digits > 15 || text == "-0") return false;
  return std::all_of(text.end() - static_cast<std::ptrdiff_t>(digits), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool scalarEqual(const JsonDocument& leftDocument, std::uint32_t leftNode, const JsonDocument& rightDocument,
                 std::uint32_t rightNode) {
  const JsonNode& a = leftDocument.nodes[leftNode];
  const JsonNode& b = rightDocument.nodes[rightNode];
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case NodeKind::Null:
      return true;
    case NodeKind::Boolean:
      return a.hasFlag(node_flag::kTrue) == b.hasFlag(node_flag::kTrue);
    case NodeKind::String:
      return a.hash == b.hash && leftDocument.stringText(leftNode) == rightDocument.stringText(rightNode);
    case NodeKind::Number: {
      if (a.hash != b.hash) return false;
      const std::string_view leftText = leftDocument.rawText(a);
      const std::string_view rightText = rightDocument.rawText(b);
      if (leftText == rightText) return true;
      // Big integers are exact only as texts; numbers beyond a double are held only as them.
      constexpr std::uint8_t kTextOnly = node_flag::kBigInteger | node_flag::kRawNumber;
      if (a.hasFlag(kTextOnly) || b.hasFlag(kTextOnly)) return false;
      const double x = numberTextValue(leftText);
      const double y = numberTextValue(rightText);
      return !(x < y) && !(y < x) && !std::isnan(x) && !std::isnan(y);
    }
    default:
      return false;
  }
}

std::string valueText(const JsonDocument& document, std::uint32_t node) {
  const JsonNode& value = document.nodes[node];
  switch (value.kind) {
    case NodeKind::String:
      if (value.hasFlag(node_flag::kEscapedString)) {
        return Json(std::string(document.stringText(node))).dump(-1, ' ', false, Json::error_handler_t::replace);
      }
      return std::string(document.rawText(value));
    case NodeKind::Number: {
      const std::string_view text = document.rawText(value);
      if (isCanonicalInteger(text)) return std::string(text);
      if (!value.hasFlag(node_flag::kBigInteger) && !value.hasFlag(node_flag::kRawNumber)) {
        const double number = numberTextValue(text);
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < kTwoPow53) {
          return std::to_string(static_cast<long long>(number));
        }
      }
      return std::string(text);
    }
    case NodeKind::Boolean:
      return value.hasFlag(node_flag::kTrue) ? "true" : "false";
    case NodeKind::Null:
      return "null";
    default:
      return {};
  }
}

}  // namespace zt::json
