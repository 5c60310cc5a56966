/*
 * Checks how typed values are read from a JSON request: a null or mistyped value gives the
 * caller's fallback, and a fault is kept in the reader rather than thrown. A caller can thus read
 * its parameters in a row, test ok() once and send errorReply().
 */
#include "protocol/parameter_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zt {
namespace {

TEST(ParameterReader, IntegersAreSigned64BitTruncatedAndClamped) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::string value;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {"7", 7},         {"-7", -7},          {"1.9", 1},       {"-1.9", -1},
      {"1e30", kLargest}, {"-1e30", kSmallest}, {"18446744073709551615", kLargest},
      {"null", 42},  // null counts as absent: the fallback
  };
  for (const Case& c : cases) {
    // The value is pasted in as JSON text so that the parser picks its number type.
    // 18446744073709551615 is 2^64-1, which a plain cast to signed would turn into -1 instead of
    // the largest value.
    Json request = Json::parse(R"({"n":)" + c.value + "}");
    ParameterReader parameters(request, "t");
    EXPECT_EQ(parameters.integer("n", 42), c.expected) << c.value;
    EXPECT_TRUE(parameters.ok()) << c.value;
  }
}

TEST(ParameterReader, TheFirstFaultIsKeptAndLaterReadsGiveFallbacks) {
  Json request = Json::parse(R"({"a":"x","b":true,"c":[1,"two"]})");
  ParameterReader parameters(request, "demo.command");
  EXPECT_EQ(parameters.integer("a", 3), 3);
  // b has the wrong type too, but error() must go on naming a.
  EXPECT_EQ(parameters.string("b", "fallback"), "fallback");
  EXPECT_EQ(parameters.optionalStrings("c"), (std::vector<std::string>{"two"}));  // other elements skipped
  EXPECT_FALSE(parameters.ok());
  EXPECT_EQ(parameters.error(), "demo.command parameter 'a' must be an integer.");
  EXPECT_EQ(parameters.errorReply(9), (Json{{"type", "error"},
                                            {"id", 9},
                                            {"code", "INVALID_PARAMS"},
                                            {"message", "demo.command parameter 'a' must be an integer."}}));
}

}  // namespace
}  // namespace zt
