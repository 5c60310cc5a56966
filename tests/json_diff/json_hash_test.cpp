/*
 * Checks the 64-bit hashes by which JSON values are compared, from the single mixing step up to
 * whole parsed documents. Fixed numbers pin the basic functions first, and the reference namespace
 * rebuilds the definitions from plain loops. Texts are then parsed, and the hash stored in their
 * nodes must equal what the reference gives for the same value. The remaining tests cover repeated
 * keys, a very large array, and pairs of texts that must or must not hash alike. A change to a
 * hash definition therefore has to be made in the reference and in the fixed numbers too.
 */
#include "json_diff/json_hash.h"

#include <cstring>

#include <gtest/gtest.h>

#include "json_test_support.h"

namespace zt::json {
namespace {

// The hash definitions written out again, independently of the engine's code.
namespace reference {
// Each shift and multiplication maps 0 to 0, so 0 is turned into 1 at the end and no mixed hash is
// ever 0.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x = x ^ (x >> 31);
  return x != 0 ? x : 1;
}
// The cast matters where char is signed: the byte C3 would otherwise be widened with its upper
// bits set and spoil the whole hash. The length goes in last, before the final mixing.
std::uint64_t fnv(std::uint64_t seed, const std::string& bytes) {
  std::uint64_t x = seed;
  for (char c : bytes) x = (x ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return mix(x ^ bytes.size());
}
std::uint64_t str(const std::string& decoded) { return fnv(0xBB67AE8584CAA73Bull, decoded); }
// The bits of 0 and -0 differ in the sign, yet both compare equal to 0; leaving bits at zero for
// them gives both the same hash.
std::uint64_t num(double value) {
  std::uint64_t bits = 0;
  if (value != 0) std::memcpy(&bits, &value, sizeof bits);
  return mix(bits ^ 0x6A09E667F3BCC908ull);
}
// Meant for integers a double cannot hold exactly: 9007199254740993 rounds to 9007199254740992, so
// the rounded value alone would make the two hash alike. Mixing in the integer itself keeps them
// apart.
std::uint64_t bigInt(std::uint64_t integer) { return mix(integer ^ num(static_cast<double>(integer))); }
// Numbers beyond 64-bit integers and finite doubles hash by their text alone.
std::uint64_t rawNumber(const std::string& text) { return fnv(0x5BE0CD19137E2179ull, text); }
// The position is added to each element and every step builds on the one before, so [1,2] and
// [2,1] come out different.
std::uint64_t array(const std::vector<std::uint64_t>& elements) {
  std::uint64_t h = 0x3C6EF372FE94F82Bull;
  for (std::size_t i = 0; i < elements.size(); ++i) h = mix(h ^ mix(i + elements[i] + 1));
  return mix(h ^ elements.size());
}
// A sum and an exclusive or do not depend on the order of their terms, which lets members come in
// any order. The key is hashed together with its value, so swapping the values of two keys changes
// the result.
std::uint64_t object(const std::vector<std::pair<std::string, std::uint64_t>>& members) {
  std::uint64_t sum = 0xA54FF53A5F1D36F1ull;
  std::uint64_t acc = 0x510E527FADE682D1ull;
  for (const auto& [key, value] : members) {
    const std::uint64_t m = mix(fnv(0x1F83D9ABFB41BD6Bull, key) ^ mix(value));
    sum += m;
    acc ^= mix(m + 0x9E3779B97F4A7C15ull);
  }
  return mix(sum ^ members.size() ^ mix(acc));
}
// Same steps as for an array from another starting value, so a stream and an array of the same
// records do not hash alike.
std::uint64_t stream(const std::vector<std::uint64_t>& records) {
  std::uint64_t f = 0x243F6A8885A308D3ull;
  for (std::size_t i = 0; i < records.size(); ++i) f = mix(f ^ mix(records[i] + i + 1));
  return mix(f ^ records.size());
}
constexpr std::uint64_t kTrue = 0xBF58476D1CE4E5B9ull;
constexpr std::uint64_t kFalse = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kNull = 0x517CC1B727220A95ull;
}  // namespace reference

TEST(JsonHash, MixingMatchesKnownValues) {
  // Values computed separately from the definitions (not by this code base).
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> mixCases = {
      {0, 1}, {1, 0x5692161D100B05E5ull}, {0x123456789ull, 0x5189F682B434CAF2ull}};
  for (const auto& [input, expected] : mixCases) EXPECT_EQ(mix64(input), expected) << input;
  EXPECT_EQ(stringHash(""), 0x86FA59FA943FE6F8ull);
  EXPECT_EQ(stringHash("a"), 0xCCCD80C527F89F1Bull);
  // The bytes above 7F show a sign-extension mistake that plain ASCII strings would not.
  EXPECT_EQ(stringHash("\xC3\xA9\n"), 0x4F17C23C4029A2FBull);
  EXPECT_EQ(numberHash(1, false, 0), 0x00C7E1AADD7EFBEDull);
  EXPECT_EQ(numberHash(0, false, 0), 0x492B8D6066C09227ull);
  EXPECT_EQ(numberHash(2.5, false, 0), 0x59405C1C95230D27ull);
  // The double is already rounded here; the exact integer passed beside it must have its say in
  // the hash.
  EXPECT_EQ(numberHash(9007199254740992.0, true, 9007199254740993ull), 0xB103DE8D6232A8ADull);
  StreamHasher empty;
  EXPECT_EQ(empty.finish(), 0xE9E0033E3BADAF36ull);
  EXPECT_EQ(wrappedRootHash(numberHash(1, false, 0)), 0x927885318C620DC0ull);
  EXPECT_EQ(seededFnv(0xCBF29CE484222325ull, "k"), reference::fnv(0xCBF29CE484222325ull, "k"));
}

struct HashCase {
  std::string text;
  bool asStream;
  std::uint64_t expected;
};

TEST(JsonHash, ParsedNodesHashAsDefined) {
  using namespace reference;
  // The number rows sit on the borders between the rules. 9007199254740992 is 2 to the 53rd and
  // still exact as a double, one more needs the integer rule. 18446744073709551615 is the largest
  // unsigned 64-bit value, and one more is hashed by its text, as is one below the smallest signed
  // value. 1e400 is too large for a double and keeps its text, while 123e-10000000 becomes 0.
  const std::vector<HashCase> cases = {
      {"1", false, num(1)},
      {"1.0", false, num(1)},
      {"1e0", false, num(1)},
      {"-0", false, num(0)},
      {"0.0", false, num(0)},
      {"-2.5", false, num(-2.5)},
      {"9007199254740992", false, num(9007199254740992.0)},
      {"9007199254740993", false, bigInt(9007199254740993ull)},
      {"18446744073709551615", false, bigInt(18446744073709551615ull)},
      {"-9007199254740993", false,
       mix(static_cast<std::uint64_t>(-9007199254740993ll) ^ num(-9007199254740992.0))},
      {"18446744073709551616", false, rawNumber("18446744073709551616")},
      {"-9223372036854775809", false, rawNumber("-9223372036854775809")},
      {"1e400", false, rawNumber("1e400")},
      {"-1.5E+9999", false, rawNumber("-1.5E+9999")},
      {"123e-10000000", false, num(0)},
      {"3.14159265358979323846264338327950288", false, num(3.141592653589793)},
      {"0.1000000000000000000000001", false, num(0.1)},
      {"100000000000000000000.5", false, num(1e20)},
      {"69268.14612173509121", false, num(69268.14612173509121)},
      {"7.806044015012992312e74", false, num(7.806044015012992312e74)},
      {"-1234567890.123456789e-300", false, num(-1234567890.123456789e-300)},
      {"true", false, kTrue},
      {"false", false, kFalse},
      {"null", false, kNull},
      {"\"a\\nb\"", false, str("a\nb")},
      {"\"\\u00e9\"", false, str("\xC3\xA9")},
      {"[]", false, array({})},
      {"[1,\"a\",true,null]", false, array({num(1), str("a"), kTrue, kNull})},
      {"[[false]]", false, array({array({kFalse})})},
      {"{}", false, object({})},
      {"{\"a\":1,\"b\":[false]}", false, object({{"a", num(1)}, {"b", array({kFalse})}})},
      {"{\"b\":[false],\"a\":1}", false, object({{"a", num(1)}, {"b", array({kFalse})}})},
      {"{\"k\\u0065y\":null}", false, object({{"key", kNull}})},
      {"{}\n1\n", true, stream({object({}), num(1)})},
      {"", true, stream({})},
  };
  simdjson::ondemand::parser parser;
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.text);
    JsonDocument document;
    ASSERT_EQ(loading_testing::parseText(document, parser, c.text, c.asStream), "");
    EXPECT_EQ(document.nodes[document.root].hash, c.expected);
  }
}

// Keys repeat millions of times in real documents and the parser reuses the hashes of keys
// it has seen; every object below must still hash as defined: keys of every length around
// the 8- and 16-byte boundaries, keys that differ only in their last byte, more distinct
// keys than any reuse table holds, escaped keys equal to raw ones, and white space or
// escaped quotes and colons around the member separator.
TEST(JsonHash, RepeatedAndUnusualKeysHashAsDefined) {
  using namespace reference;
  std::vector<std::string> keys;
  for (std::size_t length = 0; length <= 20; ++length) {
    // Length 0 gives the empty key, which is a valid member name; it has no last byte to change,
    // so the variant ending in z starts at length 1.
    keys.push_back(std::string(length, 'k'));
    if (length > 0) keys.push_back(std::string(length - 1, 'k') + "z");
  }
  for (int i = 0; i < 1500; ++i) keys.push_back("key" + std::to_string(i));
  std::string object = "{";
  std::vector<std::pair<std::string, std::uint64_t>> members;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The value is the member's index, so a hash reused for the wrong key or paired with the wrong
    // value changes the object's hash.
    object += (i == 0 ? "" : ",") + ("\"" + keys[i] + "\":" + std::to_string(i));
    members.emplace_back(keys[i], num(static_cast<double>(i)));
  }
  // In a raw string the backslashes reach the parser as they stand, and the tab and line break
  // around the last colon are part of the JSON text.
  object += R"(,"k\u0065y" : "v\\", "q\":" :"x\"", "tab"	:
 true})";
  members.emplace_back("key", str("v\\"));
  members.emplace_back("q\":", str("x\""));
  members.emplace_back("tab", kTrue);
  // The qualifier is needed because the local string named object hides the function.
  const std::uint64_t expected = reference::object(members);

  // The first object introduces the keys; the second and third meet them again, after 1544
  // distinct ones have gone by.
  const std::string text = "[" + object + ",\n" + object + ",\n" + object + "]";
  simdjson::ondemand::parser parser;
  JsonDocument document;
  ASSERT_EQ(loading_testing::parseText(document, parser, text), "");
  const JsonNode& root = document.nodes[document.root];
  ASSERT_EQ(root.childCount, 3u);
  for (std::uint32_t i = 0; i < root.childCount; ++i) {
    const JsonNode& element = document.nodes[document.childAt(root, i)];
    EXPECT_EQ(element.hash, expected) << "element " << i;
    ASSERT_EQ(element.childCount, members.size());
    for (std::uint32_t m = 0; m < element.childCount; ++m) {
      // Children keep the order of the text, and their keys come back with escapes resolved.
      EXPECT_EQ(document.keyText(document.nodes[document.childAt(element, m)]), members[m].first);
    }
  }
  EXPECT_EQ(root.hash, array({expected, expected, expected}));
}

// A store this big is filled while its pages are faulted in ahead on another thread; every
// value must still come out as written.
TEST(JsonHash, BigStoresHoldEveryValue) {
  using namespace reference;
  std::string text = "[";
  std::vector<std::uint64_t> elements;
  for (int i = 0; i < 400000; ++i) {
    text += (i == 0 ? "" : ",") + std::to_string(i);
    elements.push_back(num(i));
  }
  text += "]";
  simdjson::ondemand::parser parser;
  JsonDocument document;
  ASSERT_EQ(loading_testing::parseText(document, parser, text), "");
  ASSERT_EQ(document.nodes.size(), elements.size() + 1);
  EXPECT_EQ(document.nodes[document.root].hash, array(elements));
  // The elements fill the places from 1 on, in order, beside the root's one node. ASSERT stops at
  // the first wrong value instead of printing up to 400000 failures.
  for (std::size_t i = 0; i < elements.size(); ++i) ASSERT_EQ(document.nodes[i + 1].hash, elements[i]) << i;
}

// Compares parsed texts only with each other, so these promises must hold whatever the hash
// definitions are. The two large integers are the same double, and [[]] against [{}] checks that
// the kind of an empty container counts.
TEST(JsonHash, EqualValuesHashAlikeAndOrderMattersOnlyForArrays) {
  struct PairCase {
    std::string left, right;
    bool equal;
  };
  const std::vector<PairCase> cases = {
      {"1", "1.0", true},
      {"1", "1e0", true},
      {"0", "-0", true},
      {"9007199254740992", "9007199254740993", false},
      {"{\"a\":1,\"b\":2}", "{\"b\":2,\"a\":1}", true},
      {"[1,2]", "[2,1]", false},
      {"\"x\"", "\"\\u0078\"", true},
      {"[0]", "[false]", false},
      {"[[]]", "[{}]", false},
  };
  simdjson::ondemand::parser parser;
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.left + " vs " + c.right);
    JsonDocument left;
    JsonDocument right;
    ASSERT_EQ(loading_testing::parseText(left, parser, c.left), "");
    ASSERT_EQ(loading_testing::parseText(right, parser, c.right), "");
    EXPECT_EQ(left.nodes[left.root].hash == right.nodes[right.root].hash, c.equal);
  }
}

}  // namespace
}  // namespace zt::json
