/*
 * Checks that the parser turns JSON and newline-delimited text into a flat store of nodes with
 * exact byte offsets, flags and decoded strings, and that a failure or a cancel leaves that store
 * empty. Most tests hand a text to parseText, treat an empty message as success, and then either
 * compare the picture drawn by describe or inspect nodes directly. One simdjson parser serves many
 * parses in a row, so state left by one input would show up in the next. The cancel test calls
 * parseDocument itself, because it has to choose the store shape and pass a signal.
 */
#include "json_diff/document_parser.h"

#include <gtest/gtest.h>

#include "json_diff/json_hash.h"
#include "json_test_support.h"

namespace zt::json {
namespace {

using loading_testing::parseText;

// A compact picture of the tree: {key:value,...}, [..], "decoded", raw numbers, t, f, n;
// a stream root is written as stream[...].
std::string describe(const JsonDocument& document, std::uint32_t index) {
  // Nodes refer to each other by index, so the walk starts at one index and calls itself for each
  // child. Commas and keys are added by the parent, since only the parent knows whether it is an
  // object. `{"a":[1,true]}` becomes `{a:[1,t]}`.
  const JsonNode& node = document.nodes[index];
  std::string out;
  switch (node.kind) {
    case NodeKind::Object:
    case NodeKind::Array: {
      const bool object = node.kind == NodeKind::Object;
      // A stream root falls under the same two kinds as ordinary containers, so the flag must be
      // tested before the kind. Otherwise a stream would look like a plain array and the expected
      // trees could not tell the two apart.
      out = node.hasFlag(node_flag::kStreamRoot) ? "stream[" : (object ? "{" : "[");
      for (std::uint32_t i = 0; i < node.childCount; ++i) {
        const std::uint32_t child = document.childAt(node, i);
        if (i > 0) out += ",";
        if (object) out += std::string(document.keyText(document.nodes[child])) + ":";
        out += describe(document, child);
      }
      out += object ? "}" : "]";
      return out;
    }
    case NodeKind::String:
      // The decoded text is put between the quotes without escaping it again, so expected trees
      // hold real line feeds and UTF-8 bytes rather than escape sequences.
      return "\"" + std::string(document.stringText(index)) + "\"";
    case NodeKind::Number:
      // Numbers are shown in their source spelling, so `-0` and `1.5e+10` must survive unchanged;
      // comparing converted values would hide a lost sign or exponent form.
      return std::string(document.rawText(node));
    case NodeKind::Boolean:
      return node.hasFlag(node_flag::kTrue) ? "t" : "f";
    case NodeKind::Null:
      return "n";
  }
  return "?";
}

// Puts `depth` opening brackets before `inner` and as many closing ones after it: nested(2, "1")
// gives `[[1]]`.
std::string nested(int depth, const std::string& inner = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// Arrays holding nothing but arrays have no keys, strings or spaces, so their picture is the same
// as their source text.
std::string expectedNested(int depth) { return nested(depth); }

// Makes `kernel` simdjson's structural indexer for parsers made while this object lives.
class ActiveKernel {
 public:
  // The member initializer of `previous` runs before this body, so the old kernel is already saved
  // when the global setting is overwritten. Copying is deleted because a second object would
  // restore the setting a second time.
  explicit ActiveKernel(const simdjson::implementation* kernel) { simdjson::get_active_implementation() = kernel; }
  ~ActiveKernel() { simdjson::get_active_implementation() = previous; }
  ActiveKernel(const ActiveKernel&) = delete;
  ActiveKernel& operator=(const ActiveKernel&) = delete;

 private:
  const simdjson::implementation* previous = simdjson::get_active_implementation();
};

struct ParseCase {
  std::string name;
  std::string text;
  bool asStream;
  // "" = must parse to `tree`; a prefix = must fail with a message starting with it;
  // "either" = implementation-defined input: a correct tree or a failure, never a crash.
  std::string error;
  std::string tree;
};

TEST(DocumentParser, ValidInvalidAndImplementationDefinedInputs) {
  // Texts with a NUL byte are built with an explicit length, as a plain literal would stop at the
  // NUL: `["a\0b"]` is 7 bytes. At the depth limit, an object counts as a level like an array
  // does: 1023 arrays around one object make 1024 levels and must parse, while 1025 arrays must
  // fail.
  const std::vector<ParseCase> cases = {
      {"empty object", "{}", false, "", "{}"},
      {"empty array", "[]", false, "", "[]"},
      {"scalar root", "  5  ", false, "", "5"},
      {"string root", "\"x\"", false, "", "\"x\""},
      {"null root", "null", false, "", "n"},
      {"members", R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})", false, "", "{a:1,b:[t,f,n],c:{d:\"e\"}}"},
      {"escapes decoded", R"(["a\nb","\u00e9","\ud83d\ude00"])", false, "", "[\"a\nb\",\"\xC3\xA9\",\"\xF0\x9F\x98\x80\"]"},
      {"escaped key", R"({"k\"ey":1})", false, "", "{k\"ey:1}"},
      {"numbers", "[-0,1.5e+10,0.1,-12,18446744073709551615]", false, "", "[-0,1.5e+10,0.1,-12,18446744073709551615]"},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":[1]}", false, "", "{a:[1]}"},
      {"white space around", "\r\n\t [1] \n", false, "", "[1]"},
      {"two values become a stream", "{\"a\":1}\n{\"a\":2}\n", false, "", "stream[{a:1},{a:2}]"},
      {"two scalar lines become a stream", "1\n2", false, "", "stream[1,2]"},
      {"two scalars on one line", "1 2", false, "either", ""},
      {"deep nesting at the limit", nested(1024), false, "", expectedNested(1024)},
      {"deep objects at the limit", nested(1023, "{\"a\":1}"), false, "", nested(1023, "{a:1}")},
      {"long string of commas", "[\"" + std::string(200000, ',') + "\"]", false, "",
       "[\"" + std::string(200000, ',') + "\"]"},
      {"empty file", "", false, "JSON file is empty.", ""},
      {"only white space", " \r\n\t ", false, "JSON file is empty.", ""},
      {"bom then nothing", "\xEF\xBB\xBF  ", false, "JSON file is empty.", ""},
      {"trailing comma in array", "[1,]", false, "JSON parse error: ", ""},
      {"trailing comma in object", R"({"a":1,})", false, "JSON parse error: ", ""},
      {"missing colon", R"({"a" 1})", false, "JSON parse error: ", ""},
      {"number key", "{1:2}", false, "JSON parse error: ", ""},
      {"missing comma", "[1 2]", false, "JSON parse error: ", ""},
      {"unclosed array", "[1,2", false, "JSON parse error: ", ""},
      {"unclosed string", "[\"abc", false, "JSON parse error: ", ""},
      {"leading zero", "[01]", false, "JSON parse error: ", ""},
      {"lone minus", "[-]", false, "JSON parse error: ", ""},
      {"leading dot", "[.1]", false, "JSON parse error: ", ""},
      {"trailing dot", "[1.]", false, "JSON parse error: ", ""},
      {"bad literal", "[tru]", false, "JSON parse error: ", ""},
      {"bad null", "nul", false, "JSON parse error: ", ""},
      {"single quotes", "['a']", false, "JSON parse error: ", ""},
      {"raw control character in string", std::string("[\"a\x01" "b\"]"), false, "JSON parse error: ", ""},
      {"NUL byte inside a string", std::string("[\"a\0b\"]", 7), false, "JSON parse error: ", ""},
      {"NUL byte after the value", std::string("[1]\0", 4), false, "either", ""},
      {"invalid UTF-8", "[\"\xFF\"]", false, "JSON parse error: ", ""},
      {"overlong UTF-8", "[\"\xC0\xAF\"]", false, "JSON parse error: ", ""},
      {"extra closing bracket", "[1]]", false, "NDJSON ", ""},
      {"nesting beyond the limit", nested(1025), false, "JSON parse error: ", ""},
      {"very deep nesting", nested(100000), false, "JSON parse error: ", ""},
      {"comment", "[1 /* x */]", false, "JSON parse error: ", ""},
      {"lone high surrogate", R"(["\ud800"])", false, "either", ""},
      {"lone low surrogate", R"(["\udc00x"])", false, "either", ""},
      {"huge exponent", "[1e400]", false, "either", ""},
      {"huge integer", "[123456789012345678901234567890]", false, "either", ""},
      {"tiny number", "[1e-400]", false, "either", ""},
      {"UTF-16 text", std::string("\xFF\xFE[\0]\0", 6), false, "either", ""},
      {"stream: blank lines and CRLF", "\n\r\n{\"a\":1}\r\n\r\n[2]\r\n", true, "", "stream[{a:1},[2]]"},
      {"stream: last line without line feed", "{\"a\":1}\n{\"b\":2}", true, "", "stream[{a:1},{b:2}]"},
      {"stream: empty", "", true, "", "stream[]"},
      {"stream: only white space", "\n \r\n", true, "", "stream[]"},
      {"stream: scalars", "1\n\"x\"\nnull\ntrue\n-2.5e3\nfalse", true, "", "stream[1,\"x\",n,t,-2.5e3,f]"},
      {"stream: bad scalar", "1\ntru\n", true, "NDJSON ", ""},
      {"stream: byte-order mark", "\xEF\xBB\xBF{\"a\":1}\n", true, "", "stream[{a:1}]"},
      {"stream: bad record", "{\"a\":1}\n{\"b\":}\n", true, "NDJSON ", ""},
      {"stream: truncated last record", "{\"a\":1}\n{\"b\":", true, "NDJSON ", ""},
      {"stream: commas between records", "1,2\n", true, "NDJSON ", ""},
      {"stream: invalid UTF-8", "{\"a\":\"\xFF\"}\n", true, "NDJSON ", ""},
  };
  // simdjson picks its indexing kernel for the processor at run time: every kernel this
  // processor runs must read every case alike (mingw-w64's compiler aligns the stack to
  // 16 bytes only, which wider AVX values can trip over).
  for (const simdjson::implementation* kernel : simdjson::get_available_implementations()) {
    // Kernels are compiled in for several instruction sets; running one that the processor lacks
    // would end the process with an illegal instruction, so it is skipped.
    if (!kernel->supported_by_runtime_system()) continue;
    // This must come before the parser is declared, because the parser takes its kernel from the
    // active setting. Locals are destroyed in reverse order, so the parser is gone before the old
    // setting returns.
    const ActiveKernel chosen(kernel);
    // One parser reads every case for this kernel, so valid inputs that follow broken ones also
    // show that a failure leaves the parser usable.
    simdjson::ondemand::parser parser;
    for (const ParseCase& c : cases) {
      SCOPED_TRACE(kernel->name() + ": " + c.name);
      JsonDocument document;
      const std::string error = parseText(document, parser, c.text, c.asStream);
      // Either outcome is accepted, but message and store must agree: no message means there is a
      // root, and a message means there is none and starts with one of the two known prefixes.
      if (c.error == "either") {
        if (error.empty()) {
          EXPECT_TRUE(document.hasRoot());
        } else {
          EXPECT_TRUE(error.rfind("JSON parse error: ", 0) == 0 || error.rfind("NDJSON ", 0) == 0) << error;
          EXPECT_FALSE(document.hasRoot());
        }
        continue;
      }
      if (!c.error.empty()) {
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test; the rest of the message is left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_FALSE(document.hasRoot());
        EXPECT_TRUE(document.nodes.empty());
        continue;
      }
      EXPECT_EQ(error, "");
      // `root` is a usable index only when there is a root, so describe must not run without one.
      // ADD_FAILURE records the problem and lets the remaining cases go on.
      if (!document.hasRoot()) {
        ADD_FAILURE() << "no root";
        continue;
      }
      EXPECT_EQ(describe(document, document.root), c.tree);
      // The expected flag is read off the expected picture instead of the `asStream` argument,
      // because `1\n2` is passed without asking for a stream and must still become one.
      EXPECT_EQ(document.isNdjson, c.tree.rfind("stream[", 0) == 0);
    }
  }
}

// A failed parse names where the text stops being JSON, so that the page can point there;
// a failure the grammar cannot place (the nesting limit) names no position.
TEST(DocumentParser, FailuresNameTheFirstBadByte) {
  struct Case {
    std::string text;
    bool asStream;
    std::string start;  // the message's first words
    std::string place;  // "" = no position in the message
  };
  const std::vector<Case> cases = {
      {"{\n  \"a\": 1,,\n}\n", false, "JSON parse error: ", "The first bad byte is at line 2, column 10 (byte 11)."},
      {"[\"caf\xC3\xA9\", tru]", false, "JSON parse error: ", "at line 1, column 13 (byte 13)."},
      {"\xEF\xBB\xBF[1 2]", false, "JSON parse error: ", "at line 1, column 4 (byte 6)."},
      {"[\"abc", false, "JSON parse error: ", "at line 1, column 6 (byte 5)."},
      {"[\"a\xFF\"]", false, "JSON parse error: ", "at line 1, column 4 (byte 3)."},
      {"{\"a\":1}\n{\"b\":}\n", true, "NDJSON ", "error at line 2, column 6 (byte 13): "},
      {"1\ntru\n", true, "NDJSON ", "error at line 2, column 4 (byte 5): "},
      {"{\"a\":1}\n{\"b\":", true, "NDJSON ", "error at line 2, column 6 (byte 13): "},
      {nested(1025), false, "JSON parse error: ", ""},
  };
  simdjson::ondemand::parser parser;
  for (const Case& c : cases) {
    // The trace is cut short because the last case is over two thousand brackets long.
    SCOPED_TRACE(c.text.substr(0, 40));
    JsonDocument document;
    const std::string error = parseText(document, parser, c.text, c.asStream);
    EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
    if (c.place.empty()) {
      // Looking for "line " is enough to prove that no position was given, since each expected
      // place contains that word.
      EXPECT_EQ(error.find("line "), std::string::npos) << error;
    } else {
      EXPECT_NE(error.find(c.place), std::string::npos) << error;
    }
  }
}

// The number files of the JSON Test Suite (y_ valid, i_ valid but beyond common limits,
// n_ invalid), as roots, elements and records: every valid number opens with its own
// text, every invalid one still fails.
TEST(DocumentParser, EveryValidNumberOpensAndInvalidOnesFail) {
  // The exponent itself has 308 digits, so it fits no integer type; the number is still valid by
  // the grammar and has to open.
  const std::string hugeExponent = "0.4e" + std::string(300, '6') + "99999006";
  const std::vector<std::string> valid = {
      // y_number_*
      "123e65", "0e+1", "0e1", "-0.000000000000000000000000000000000000000000000000000000000000000000000000000001",
      "20e1", "-0", "-123", "-1", "1E22", "1E-2", "1E+2", "123e45", "123.456e78", "1e-2", "1e+2", "123",
      "123.456789", "0",
      // i_number_*
      "123.456e-789", hugeExponent, "-1e+9999", "1.5e+9999", "-123123e100000", "123123e100000", "123e-10000000",
      "-123123123123123123123123123123", "100000000000000000000",
      "-237462374673276894279832749832423479823246327846",
      // the edges of 64 bits and of doubles
      "9223372036854775807", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
      "18446744073709551616", "1.7976931348623157e308", "1.7976931348623159e308", "4.9e-324", "2e-324",
      std::string(2000, '9'), "-" + std::string(1200, '1') + ".5e-3",
  };
  const std::vector<std::string> invalid = {
      // n_number_*
      "++1234", "+1", "+Inf", "-01", "-1.0.", "-2.", "-NaN", ".-1", ".2e-3", "0.1.2", "0.3e+", "0.3e", "0.e1",
      "0E+", "0E", "0e+", "0e", "1.0e+", "1.0e-", "1.0e", "1 000.0", "1eE2", "2.e+3", "2.e-3", "2.e3", "9.e+",
      "Inf", "NaN", "\xEF\xBC\x91", "1+2", "0x1", "0x42", "Infinity", "0e+-1", "-123.123foo", "123\xE5",
      "1e1\xE5", "0\xE5", "-Infinity", "-foo", "- 1", "-012", "-.123", "-1x", "1ea", "1e\xE5", "1.", ".123",
      "1.2a-3", "1.8011670033376514H-308", "012",
      // beyond the library's ranges and still not numbers
      "0123456789012345678901", "-00000000000000000000001", "100000000000000000000x", "100000000000000000000.",
      "1e400.5", "1e400e1", "-" + std::string(30, '1') + "-", "1." + std::string(30, '0') + "e",
  };
  simdjson::ondemand::parser parser;
  for (const std::string& number : valid) {
    SCOPED_TRACE(number.substr(0, 60));
    // Each number is read as an array element, as the bare root and as an object member, since
    // what follows the digits differs each time: a bracket, the end of the text or a brace.
    for (const std::string& text : {"[" + number + "]", number, "{\"n\": " + number + "}"}) {
      JsonDocument document;
      ASSERT_EQ(parseText(document, parser, text), "") << text.substr(0, 60);
      // A bare number is the root itself; in the other two texts it is the root's only child.
      const std::uint32_t node = document.nodes[document.root].kind == NodeKind::Number
                                     ? document.root
                                     : document.childAt(document.nodes[document.root], 0);
      EXPECT_EQ(document.nodes[node].kind, NodeKind::Number);
      EXPECT_EQ(document.rawText(document.nodes[node]), number);
    }
    // The same number as a scalar line and inside a record, which covers the stream way of reading
    // as well.
    JsonDocument stream;
    ASSERT_EQ(parseText(stream, parser, number + "\n[" + number + "]\n", true), "");
    EXPECT_EQ(describe(stream, stream.root), "stream[" + number + ",[" + number + "]]");
  }
  for (const std::string& number : invalid) {
    SCOPED_TRACE(number);
    JsonDocument document;
    // All three parses reuse one document, so the final hasRoot check sees the state after the
    // last failure.
    EXPECT_EQ(parseText(document, parser, "[" + number + "]").rfind("JSON parse error: ", 0), 0u);
    // For a bare root only some message is required, not a certain prefix, as text with several
    // values may be taken for a stream and fail there.
    EXPECT_NE(parseText(document, parser, number), "");
    EXPECT_EQ(parseText(document, parser, "{\"n\":" + number + "}\n", true).rfind("NDJSON ", 0), 0u);
    EXPECT_FALSE(document.hasRoot());
  }
}

TEST(DocumentParser, OffsetsCountTheByteOrderMarkAndFollowPreOrder) {
  simdjson::ondemand::parser parser;
  JsonDocument document;
  const std::string text = "\xEF\xBB\xBF{\"k\": \"v\", \"a\\u0041\" : [10, {\"x\":null}] }";
  ASSERT_EQ(parseText(document, parser, text), "");
  // Nodes lie in pre-order, each parent before its children: object, "v", array, 10, inner object,
  // null. The list of expected nodes below relies on that order.
  ASSERT_EQ(document.nodes.size(), 6u);
  // `valueEnd` is one past the last byte: the array opens at 26, closes at 41 and ends at 42.
  // `entryStart` is the opening quote of the key for a member (14 for the second one) and equals
  // `valueStart` for a node without a key.
  struct Expected {
    NodeKind kind;
    std::uint64_t valueStart, valueEnd, entryStart;
    std::string key;
  };
  const std::vector<Expected> expected = {
      {NodeKind::Object, 3, text.size(), 3, ""},
      {NodeKind::String, 9, 12, 4, "k"},
      {NodeKind::Array, 26, 42, 14, "aA"},
      {NodeKind::Number, 27, 29, 27, ""},
      {NodeKind::Object, 31, 41, 31, ""},
      {NodeKind::Null, 36, 40, 32, "x"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const JsonNode& node = document.nodes[i];
    EXPECT_EQ(node.kind, expected[i].kind);
    EXPECT_EQ(node.valueStart, expected[i].valueStart);
    EXPECT_EQ(node.valueEnd, expected[i].valueEnd);
    EXPECT_EQ(node.entryStart, expected[i].entryStart);
    EXPECT_EQ(document.keyText(node), expected[i].key);
    // The value is not fixed here; the check only demands that every node, leaves included, has
    // been given a hash.
    EXPECT_NE(node.hash, 0u);
  }
  // A plain key is kept as a place in the text: the quote is byte 4, so the key's first letter is
  // byte 5. The escaped key in node 2 has length 0 and a flag instead, and keyText still returns
  // its decoded form `aA`.
  EXPECT_EQ(document.nodes[1].keyRef, 5);
  EXPECT_EQ(document.nodes[1].keyLength, 1u);
  EXPECT_TRUE(document.nodes[2].hasFlag(node_flag::kEscapedKey));
  EXPECT_EQ(document.nodes[2].keyLength, 0u);
  EXPECT_EQ(document.nodes[0].childCount, 2u);
  EXPECT_EQ(document.childAt(document.nodes[0], 1), 2u);
  // A leaf has -1 here rather than 0, which is a valid node index.
  EXPECT_EQ(document.nodes[3].firstChild, -1);
}

TEST(DocumentParser, StringEscapesAndNumberFlags) {
  struct FlagCase {
    std::string value;
    std::uint8_t flags;
    std::string stringText;  // for strings
  };
  // 9007199254740992 is 2^53, the edge up to which a double holds every integer: the edge itself
  // carries no flag, one further gives kBigInteger. Integers outside the signed and unsigned
  // 64-bit ranges add kRawNumber. A fraction or exponent rules out kBigInteger, and such numbers
  // get kRawNumber only when too large for a double, so `1e-400` has none.
  const std::vector<FlagCase> cases = {
      {"\"plain\"", 0, "plain"},
      {"\"tab\\there\"", node_flag::kEscapedString, "tab\there"},
      {"\"quote\\\\\"", node_flag::kEscapedString, "quote\\"},
      {"\"\"", 0, ""},
      {"true", node_flag::kTrue, ""},
      {"false", 0, ""},
      {"9007199254740992", 0, ""},
      {"9007199254740993", node_flag::kBigInteger, ""},
      {"-9007199254740993", node_flag::kBigInteger, ""},
      {"-9007199254740992", 0, ""},
      {"18446744073709551615", node_flag::kBigInteger, ""},
      {"9007199254740993.0", 0, ""},
      {"18446744073709551616", node_flag::kBigInteger | node_flag::kRawNumber, ""},
      {"-9223372036854775809", node_flag::kBigInteger | node_flag::kRawNumber, ""},
      {"-9223372036854775808", node_flag::kBigInteger, ""},
      {"1e400", node_flag::kRawNumber, ""},
      {"-2E308", node_flag::kRawNumber, ""},
      {"1.7976931348623157e308", 0, ""},
      {"1e-400", 0, ""},
      {"123456789012345678901234567890.5", 0, ""},
  };
  simdjson::ondemand::parser parser;
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.value);
    JsonDocument document;
    ASSERT_EQ(parseText(document, parser, "[" + c.value + "]"), "");
    const std::uint32_t element = document.childAt(document.nodes[0], 0);
    const JsonNode& node = document.nodes[element];
    // The whole flag byte is compared, so a flag set by mistake fails just like a missing one.
    EXPECT_EQ(node.flags, c.flags);
    EXPECT_EQ(document.rawText(node), c.value);
    if (node.kind == NodeKind::String) {
      EXPECT_EQ(document.stringText(element), c.stringText);
      // The same string as the value of an escaped key: both decoded texts are found, and
      // the string still has no children.
      ASSERT_EQ(parseText(document, parser, "{\"k\\u0041\":" + c.value + "}"), "");
      // Looked up afresh, because the second parse has replaced the nodes that `node` and
      // `element` were taken from.
      const std::uint32_t member = document.childAt(document.nodes[0], 0);
      EXPECT_EQ(document.keyText(document.nodes[member]), "kA");
      EXPECT_EQ(document.stringText(member), c.stringText);
      EXPECT_EQ(document.nodes[member].childCount, 0u);
      EXPECT_EQ(document.nodes[member].firstChild, -1);
    }
  }
}

TEST(DocumentParser, StreamRecordsAndWrapping) {
  simdjson::ondemand::parser parser;
  JsonDocument stream;
  const std::string text = "{\"a\":1}\n\n  [2]\n";
  ASSERT_EQ(parseText(stream, parser, text, true), "");
  const JsonNode& root = stream.nodes[stream.root];
  EXPECT_TRUE(root.hasFlag(node_flag::kStreamRoot));
  EXPECT_EQ(root.valueStart, 0u);
  // The stream root covers the whole text, blank lines and the last line feed included, not just
  // the span from first to last record.
  EXPECT_EQ(root.valueEnd, text.size());
  ASSERT_EQ(root.childCount, 2u);
  const JsonNode& second = stream.nodes[stream.childAt(root, 1)];
  // The first record takes bytes 0 to 6, two line feeds are 7 and 8 and two spaces 9 and 10, so
  // the second record starts at 11 and ends before 14.
  EXPECT_EQ(second.valueStart, 11u);
  EXPECT_EQ(second.entryStart, 11u);
  EXPECT_EQ(second.valueEnd, 14u);
  EXPECT_FALSE(second.hasKey());

  JsonDocument single;
  ASSERT_EQ(parseText(single, parser, "{\"a\":1}"), "");
  // Kept before wrapping, because wrapAsStream makes `root` point at the new stream node while the
  // old root stays at its index as the only child.
  const std::uint32_t documentRoot = single.root;
  wrapAsStream(single);
  EXPECT_TRUE(single.isNdjson);
  const JsonNode& wrapped = single.nodes[single.root];
  EXPECT_TRUE(wrapped.hasFlag(node_flag::kStreamRoot));
  EXPECT_EQ(wrapped.childCount, 1u);
  EXPECT_EQ(single.childAt(wrapped, 0), documentRoot);
  // The wrapper's hash must follow from the child's hash through the shared function.
  EXPECT_EQ(wrapped.hash, wrappedRootHash(single.nodes[documentRoot].hash));
}

TEST(DocumentParser, ReparsingReplacesTheStore) {
  simdjson::ondemand::parser parser;
  JsonDocument document;
  ASSERT_EQ(parseText(document, parser, R"({"a":"x\ny","b":[1,2,3]})"), "");
  // Only the value with an escape is stored decoded; the keys have no escapes and need no entry.
  EXPECT_EQ(document.decodedStrings.size(), 1u);
  ASSERT_EQ(parseText(document, parser, "[1]"), "");
  EXPECT_EQ(document.nodes.size(), 2u);
  EXPECT_TRUE(document.decodedStrings.empty());
  // Node 1 was the escaped string in the first parse and is a number now, so a flag left behind
  // would show here.
  for (std::uint32_t i = 0; i < document.nodes.size(); ++i) {
    EXPECT_FALSE(document.nodes[i].hasFlag(node_flag::kEscapedString)) << "node " << i;
  }
  // A failed parse must also clear what the earlier successful one left, or callers could read a
  // tree that does not match the text.
  EXPECT_NE(parseText(document, parser, "[1,"), "");
  EXPECT_TRUE(document.nodes.empty());
  EXPECT_FALSE(document.hasRoot());
}


// A raised cancel stops every way of reading (end to end, a big array and a stream in
// pieces, the whole-document fallback after pieces) with "Cancelled." and an empty store;
// a cancel raised by nobody changes nothing.
TEST(DocumentParser, ARaisedCancelStopsEveryReading) {
  std::string array = "[\n";
  std::string lines;
  for (int i = 0; i < 20000; ++i) {
    const std::string record = "{\"id\":" + std::to_string(i) + ",\"v\":[1,2,3]}";
    array += (i ? ",\n  " : "  ") + record;
    lines += record + "\n";
  }
  array += "\n]\n";
  struct Case {
    std::string name;
    // Only a reference, so the two large texts are not copied for each case; `array` and `lines`
    // outlive the list.
    const std::string& text;
    bool asStream;
    StoreShape shape;
  };
  const std::vector<Case> cases = {
      {"array end to end", array, false, StoreShape::whole()},
      {"array in pieces", array, false, StoreShape{0, 4096, 16384}},
      {"stream end to end", lines, true, StoreShape{0, 4096, 0}},
      {"stream in pieces", lines, true, StoreShape{0, 4096, 16384}},
  };
  simdjson::ondemand::parser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This signal has a running command but is not raised, so the parse has to succeed. It also
    // shows that the same shape and text work, which makes the cancel the only cause of the
    // failure below.
    CancelSignal idle;
    idle.commandStarted();
    JsonDocument parsed;
    parsed.text.assignOwned(c.text);
    EXPECT_EQ(parseDocument(parsed, parser, c.asStream, c.shape, &idle), std::nullopt);
    EXPECT_TRUE(parsed.hasRoot());

    CancelSignal raised;
    raised.commandStarted();
    // Asserted, since without a signal that was really raised the checks after it would prove
    // nothing.
    ASSERT_TRUE(raised.raise());
    JsonDocument cancelled;
    cancelled.text.assignOwned(c.text);
    EXPECT_EQ(parseDocument(cancelled, parser, c.asStream, c.shape, &raised), std::optional<std::string>("Cancelled."));
    EXPECT_FALSE(cancelled.hasRoot());
    EXPECT_EQ(cancelled.nodes.size(), 0u);
  }
}

}  // namespace
}  // namespace zt::json
