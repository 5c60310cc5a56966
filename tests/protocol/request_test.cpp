#include "protocol/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt {
namespace {

std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(ReadRequest, EnvelopeFaultsAndWhatIsTakenOut) {
  struct Case {
    std::string text;
    std::string code;  // "" when the request is read
    Json id;
    std::string type;
  };
  const std::string deepId = R"({"type":"ping","id":)" + nested(kMaxRequestDepth) + "}";
  const std::vector<Case> cases = {
      {R"({"type":"ping","id":7})", "", 7, "ping"},
      {R"({"type":"x","id":)" + nested(kMaxRequestDepth - 1) + "}", "", Json::parse(nested(kMaxRequestDepth - 1)), "x"},
      {"", "INVALID_JSON", nullptr, ""},
      {R"({"type":"ping"} x)", "INVALID_JSON", nullptr, ""},
      {R"({"id":7})", "INVALID_REQUEST", 7, ""},
      {"[1]", "INVALID_REQUEST", nullptr, ""},
      // Too deep is refused before parsing, and such an id is never echoed.
      {deepId, "INVALID_REQUEST", nullptr, ""},
      {nested(100000), "INVALID_REQUEST", nullptr, ""},
      {R"({"type":"ping","id":)" + std::string(100000, '{'), "INVALID_REQUEST", nullptr, ""},
      // Brackets inside strings are text, however many.
      {R"({"type":"ping","id":")" + std::string(1000, '[') + R"(\"[[["})", "", std::string(1000, '[') + "\"[[[", "ping"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    Json error;
    std::optional<Request> request = readRequest(c.text, error);
    if (c.code.empty()) {
      ASSERT_TRUE(request.has_value()) << error;
      EXPECT_EQ(request->id, c.id);
      EXPECT_EQ(request->type, c.type);
      continue;
    }
    EXPECT_FALSE(request.has_value());
    EXPECT_EQ(error["type"], "error");
    EXPECT_EQ(error["code"], c.code);
    EXPECT_EQ(error["id"], c.id);
  }
}

TEST(ReadRequest, NestingIsMeasuredOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t limit;
    bool deeper;
  };
  const std::vector<Case> cases = {
      {"[[1]]", 2, false},
      {"[[[1]]]", 2, true},
      {R"({"a":{"b":[]}})", 3, false},
      {R"({"a":{"b":[{}]}})", 3, true},
      {"[[]][[]][[]]", 2, false},                 // depth returns to 0 between values
      {R"(["[[[[", "\"[[[["])", 1, false},        // escaped quotes do not end the string
      {R"(["\\", [[1]]])", 2, true},              // an escaped backslash does
      {"]]]]][[", 2, false},                      // stray closers do not go below 0
  };
  for (const Case& c : cases) EXPECT_EQ(nestsDeeperThan(c.text, c.limit), c.deeper) << c.text;
}

}  // namespace
}  // namespace zt
