/*
 * Reads typed members out of a JSON request and turns the first mismatch into an error reply.
 * Every read looks its member up through one function that treats null as absent, then checks the
 * type. A mismatch fills the fault text, which later mismatches leave alone. A fault does not stop
 * later reads: they still look up and return their own members.
 */
#include "protocol/parameter_reader.h"

#include <cmath>
#include <limits>

namespace zt {

namespace {

// Static, so the reference requiredArray() returns on a fault stays valid and the caller can loop
// over it without a check.
const Json& emptyArray() {
  static const Json empty = Json::array();
  return empty;
}

}  // namespace

ParameterReader::ParameterReader(const Json& message, std::string_view name) : request(message), command(name) {}

// A request that is not an object has no members, so optional reads give their fallbacks and
// required ones a fault. The pointer leads into the request.
const Json* ParameterReader::member(std::string_view name) const {
  if (!request.is_object()) return nullptr;
  auto found = request.find(name);
  if (found == request.end() || found->is_null()) return nullptr;
  return &*found;
}

void ParameterReader::wrongType(std::string_view name, std::string_view expected) {
  if (fault.empty()) fault = command + " parameter '" + std::string(name) + "' must be " + std::string(expected) + ".";
}

// The fault lists every name, including those that were read correctly. The noun is appended as it
// is, so it must bring its own leading space.
void ParameterReader::requireStrings(std::initializer_list<std::string_view> names, std::string_view noun) {
  bool allPresent = true;
  for (std::string_view name : names) {
    const Json* value = member(name);
    if (!value || !value->is_string()) allPresent = false;
  }
  if (allPresent || !fault.empty()) return;
  std::string listed;
  for (std::string_view name : names) {
    if (!listed.empty()) listed += " and ";
    listed += "'" + std::string(name) + "'";
  }
  fault = command + " requires string " + listed + std::string(noun) + ".";
}

// A missing member and one of the wrong type give the same message.
const Json& ParameterReader::requiredArray(std::string_view name) {
  const Json* value = member(name);
  if (value && value->is_array()) return *value;
  if (fault.empty()) fault = command + " requires array '" + std::string(name) + "'.";
  return emptyArray();
}

std::string ParameterReader::string(std::string_view name, std::string fallback) {
  std::optional<std::string> value = optionalString(name);
  return value ? std::move(*value) : std::move(fallback);
}

std::optional<std::string> ParameterReader::optionalString(std::string_view name) {
  const Json* value = member(name);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    wrongType(name, "a string");
    return std::nullopt;
  }
  return value->get<std::string>();
}

// The view is valid only as long as the request, or the text behind the fallback when that is
// returned.
std::string_view ParameterReader::stringView(std::string_view name, std::string_view fallback) {
  const Json* value = member(name);
  if (!value) return fallback;
  if (!value->is_string()) {
    wrongType(name, "a string");
    return fallback;
  }
  return value->get_ref<const std::string&>();
}

bool ParameterReader::boolean(std::string_view name, bool fallback) {
  const Json* value = member(name);
  if (!value) return fallback;
  if (!value->is_boolean()) {
    wrongType(name, "a boolean");
    return fallback;
  }
  return value->get<bool>();
}

std::int64_t ParameterReader::integer(std::string_view name, std::int64_t fallback) {
  return optionalInteger(name).value_or(fallback);
}

std::optional<std::int64_t> ParameterReader::optionalInteger(std::string_view name) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();
  const Json* value = member(name);
  if (!value) return std::nullopt;
  // Must come before the is_number_integer() test, which is also true for unsigned values.
  // Anything above the signed maximum is clamped: 9223372036854775808 gives 9223372036854775807
  // instead of wrapping to a negative number.
  if (value->is_number_unsigned()) {
    auto number = value->get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(kLargest) ? kLargest : static_cast<std::int64_t>(number);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. The range tests must precede the cast,
    // which is undefined for a double outside the 64-bit range.
    double number = std::trunc(value->get<double>());
    // 2^63 as a double; the comparisons also send NaN nowhere but to 0.
    if (number >= 9223372036854775808.0) return kLargest;
    if (number <= -9223372036854775808.0) return kSmallest;
    // Only NaN differs from itself.
    return number == number ? static_cast<std::int64_t>(number) : 0;
  }
  wrongType(name, "an integer");
  return std::nullopt;
}

// Integers are accepted too; beyond 2^53 in magnitude they may be rounded to the nearest double.
double ParameterReader::number(std::string_view name, double fallback) {
  const Json* value = member(name);
  if (!value) return fallback;
  if (!value->is_number()) {
    wrongType(name, "a number");
    return fallback;
  }
  return value->get<double>();
}

// An array without strings gives an empty vector, while an absent member or one that is not an
// array gives nullopt, the latter with a fault.
std::optional<std::vector<std::string>> ParameterReader::optionalStrings(std::string_view name) {
  const Json* value = optionalArray(name);
  if (!value) return std::nullopt;
  std::vector<std::string> strings;
  for (const Json& element : *value)
    if (element.is_string()) strings.push_back(element.get<std::string>());
  return strings;
}

const Json* ParameterReader::optionalArray(std::string_view name) {
  const Json* value = member(name);
  if (!value) return nullptr;
  if (!value->is_array()) {
    wrongType(name, "an array");
    return nullptr;
  }
  return value;
}

const Json* ParameterReader::optionalObject(std::string_view name) {
  const Json* value = member(name);
  if (!value) return nullptr;
  if (!value->is_object()) {
    wrongType(name, "an object");
    return nullptr;
  }
  return value;
}

// Meant for when ok() is false; otherwise the message would be empty.
Json ParameterReader::errorReply(const Json& id) const { return makeErrorReply(id, "INVALID_PARAMS", fault); }

}  // namespace zt
