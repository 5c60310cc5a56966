// The one reader of a request's parameters, and the one policy for them: a required member
// that is missing or of the wrong JSON type, or an optional member of the wrong type, is a
// fault that fails the request with "INVALID_PARAMS" and a message naming the command and
// the member; a member whose value is null counts as absent. The first fault is kept and
// later reads give their fallbacks, so a handler reads what it needs, then checks ok()
// before it acts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/protocol.h"

namespace zt {

class ParameterReader {
 public:
  // `request` must outlive the reader; `command` names it in fault messages.
  ParameterReader(const Json& request, std::string_view command);

  // Each of `names` must be a string. The fault names them all, `noun` after them:
  // {"left", "right"} with " table names" gives
  // "table.compare requires string 'left' and 'right' table names."
  void requireStrings(std::initializer_list<std::string_view> names, std::string_view noun = "");
  // A required array: "json.copyNodes requires array 'nodeIds'."
  const Json& requiredArray(std::string_view name);

  std::string string(std::string_view name, std::string fallback = "");
  std::optional<std::string> optionalString(std::string_view name);
  // An optional string without a copy (large payloads): a view into the request.
  std::string_view stringView(std::string_view name, std::string_view fallback = "");
  bool boolean(std::string_view name, bool fallback);
  // Signed 64-bit; a floating-point number is truncated, and clamped to the range.
  std::int64_t integer(std::string_view name, std::int64_t fallback);
  std::optional<std::int64_t> optionalInteger(std::string_view name);
  double number(std::string_view name, double fallback);
  // The string elements of an optional array, in order; other elements are skipped.
  std::optional<std::vector<std::string>> optionalStrings(std::string_view name);
  // An optional array; null when absent.
  const Json* optionalArray(std::string_view name);
  // An optional object; null when absent.
  const Json* optionalObject(std::string_view name);

  // Records a fault for a value of the right type that the handler cannot take:
  // refuse("numericTolerance", "at least 0") gives "... parameter 'numericTolerance' must be at least 0."
  void refuse(std::string_view name, std::string_view expected) { wrongType(name, expected); }

  bool ok() const { return fault.empty(); }
  // The fault's message; empty while ok().
  const std::string& error() const { return fault; }
  // The INVALID_PARAMS ErrorReply of the fault.
  Json errorReply(const Json& id) const;

 private:
  // The member, or null when it is absent or null.
  const Json* member(std::string_view name) const;
  void wrongType(std::string_view name, std::string_view expected);

  const Json& request;
  std::string command;
  std::string fault;
};

}  // namespace zt
