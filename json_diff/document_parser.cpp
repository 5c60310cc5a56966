#include "json_diff/document_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "json_diff/deep_work.h"
#include "json_diff/json_hash.h"
#include "json_diff/number_text.h"
#include "json_diff/parallel_work.h"
#include "json_diff/store_estimate.h"
#include "json_diff/string_escapes.h"
#include "json_diff/syntax_position.h"
#include "protocol/cancel_signal.h"
#include "platform/heap_release.h"
#include "platform/memory_release.h"
#include "platform/memory_warmer.h"

namespace zt::json {

namespace ondemand = simdjson::ondemand;

namespace {

constexpr std::uint64_t kTwoPow53 = 9007199254740992ull;
// Longest significand the library converts to the nearest double (at 19 digits it gives
// 0 for most decimals).
constexpr std::size_t kExactSignificandDigits = 18;
// Deepest container nesting the library's default allows; enforced here as well, so that
// the recursion below can never outgrow the stack whatever the library does.
constexpr int kMaxDepth = 1024;
// Highest usable 32-bit index: 0xFFFFFFFF means "none".
constexpr std::uint64_t kMaxIndex = 0xFFFFFFFEull;

bool isJsonSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// The bytes that end a number, true, false or null.
constexpr std::array<bool, 256> kScalarDelimiters = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'\t', '\n', '\r', ' ', ',', '}', ']'}) table[c] = true;
  return table;
}();

// seededFnv over raw bytes that may still hold escapes: a backslash among them means the
// hash must be taken again over the decoded text. One pass, since the check runs beside
// the multiply chain that bounds the loop anyway.
std::uint64_t rawFnv(std::uint64_t seed, std::string_view bytes, bool& hasBackslash) {
  std::uint64_t x = seed;
  bool backslash = false;
  for (unsigned char byte : bytes) {
    x = (x ^ byte) * 0x100000001B3ull;
    backslash |= byte == '\\';
  }
  hasBackslash = backslash;
  return mix64(static_cast<std::uint64_t>(bytes.size()) ^ x);
}

// Key hashes of recently seen member keys without escapes. A document repeats the same
// few keys millions of times; comparing up to 16 bytes is cheaper than hashing them again.
// Reads 16 bytes from the key's first byte, which the text's padding always allows.
class KeyHashCache {
 public:
  static constexpr std::size_t kLongestKey = 16;

  // The objectKeyHash of the raw key, and whether the key has a backslash (then the hash is
  // of the raw bytes and must not be used).
  std::uint64_t hash(const char* key, std::size_t length, bool& hasBackslash) {
    if (length > kLongestKey) return rawFnv(kObjectKeySeed, std::string_view(key, length), hasBackslash);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, key, 8);
    std::memcpy(&high, key + 8, 8);
    if (length < 8) {
      low &= (std::uint64_t{1} << (8 * length)) - 1;
      high = 0;
    } else if (length < 16) {
      high &= (std::uint64_t{1} << (8 * (length - 8))) - 1;
    }
    // Two ways per set, the newer first, so that two frequent keys sharing a set do not
    // keep evicting each other.
    Entry* set = &entries[(((low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full) ^ length) >> 56) * 2];
    for (int way = 0; way < 2; ++way) {
      if (set[way].length == length && set[way].low == low && set[way].high == high) {
        hasBackslash = false;
        return set[way].hash;
      }
    }
    const std::uint64_t hashed = rawFnv(kObjectKeySeed, std::string_view(key, length), hasBackslash);
    if (!hasBackslash) {
      set[1] = set[0];
      set[0] = {low, high, hashed, length};
    }
    return hashed;
  }

 private:
  struct Entry {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t hash = 0;
    std::uint64_t length = ~std::uint64_t{0};  // no key has this length: an empty entry
  };
  std::array<Entry, 512> entries{};
};

// A failure while building: the library's code, or a limit of the node store (message set).
struct BuildFailure {
  simdjson::error_code code = simdjson::SUCCESS;
  std::string limitMessage;
  bool failed() const { return code != simdjson::SUCCESS || !limitMessage.empty(); }
  std::string message() const {
    return limitMessage.empty() ? std::string(simdjson::error_message(code)) : limitMessage;
  }
};

// Grows a store by half again (at least by `needed`) when an estimate fell short.
template <typename Store>
void growStore(Store& store, std::size_t needed = 1) {
  store.reserve(store.capacity() + std::max(needed, store.capacity() / 2 + 64));
}

// Stores smaller than this are filled before a warmer thread would have started.
constexpr std::size_t kWarmedStoreBytes = 8u << 20;
// How far the warmers run ahead of the builder, and how often the builder reports.
constexpr std::size_t kWarmerLead = 4u << 20;
constexpr std::uint32_t kWarmerReportEvery = 16384;

std::unique_ptr<platform::MemoryWarmer> warmerFor(void* data, std::size_t bytes) {
  if (bytes < kWarmedStoreBytes) return nullptr;
  return std::make_unique<platform::MemoryWarmer>(data, bytes, kWarmerLead);
}

// The key of the member whose value is being built, as the node records it.
struct MemberKey {
  std::uint64_t entryStart = 0;  // the key's opening quote
  std::uint32_t keyRef = 0;      // first byte of the key, or its decodedStrings index
  std::uint32_t keyLength = 0;   // 0 for an escaped key
  bool escaped = false;
};

class NodeBuilder {
 public:
  // Containers the shape collapses keep only their own record. With `warm`, the stores must
  // be reserved already: their memory is faulted in ahead from here on.
  // A raised `cancel` (may be null) stops the building as a failure with "Cancelled.".
  NodeBuilder(JsonDocument& document, const char* text, std::size_t length, const StoreShape& shape, bool warm,
              const CancelSignal* cancel = nullptr)
      : document(document),
        text(text),
        length(length),
        collapse(shape.collapses(length)),
        collapseUpTo(shape.collapseUpToBytes),
        cancel(cancel) {
    if (!warm) return;
    nodesWarmer = warmerFor(document.nodes.data(), document.nodes.capacity() * NodeStore::kRecordBytes);
    childIndexWarmer = warmerFor(document.childIndex.data(), document.childIndex.capacity() * sizeof(std::uint32_t));
  }

  // Builds one value (document root, stream record or member/element value) whose first
  // byte is at `start`; returns its node index through `built`. tokenLength: the length of
  // the parser's raw token for the value (up to the next structural byte), or 0 when not
  // known; it bounds the search for the end of a scalar. inArray: the value is an element
  // (or a record); key: the member's key, or null. The node as stored comes back in `node`.
  template <typename ValueLike>
  bool build(ValueLike& value, std::uint64_t start, std::size_t tokenLength, int depth, bool inArray,
             const MemberKey* key, std::uint32_t& built, JsonNode& node) {
    if (depth > kMaxDepth) return fail(simdjson::DEPTH_ERROR);
    if (start >= length) return fail(simdjson::INCORRECT_TYPE);
    // Looked at every few thousand values: often enough to stop a parse of gigabytes at
    // once, rarely enough to cost nothing.
    if ((++builtSinceCheck & 0xFFF) == 0 && CancelSignal::raised(cancel)) return failLimit(kCancelledMessage);
    if (document.nodes.size() > kMaxIndex - 1) {
      return failLimit("Document too large: more than 4294967294 values.");
    }
    const std::uint32_t index = static_cast<std::uint32_t>(document.nodes.size());
    if (document.nodes.size() == document.nodes.capacity()) {
      nodesWarmer.reset();  // the store moves: its old memory is no longer to be warmed
      growStore(document.nodes);
    }
    if (index % kWarmerReportEvery == 0) reportProgress();
    const char first = text[start];
    // A container's record is kept in place before its members' (pre-order); a scalar's is
    // written once, when done.
    const bool container = first == '[' || first == '{';
    if (container) document.nodes.append();
    node = JsonNode();
    node.valueStart = start;
    node.entryStart = start;
    if (key != nullptr) {
      node.entryStart = key->entryStart;
      node.keyRef = static_cast<std::int32_t>(key->keyRef);
      node.keyLength = key->keyLength;
      if (key->escaped) node.flags |= node_flag::kEscapedKey;
    }
    bool ok = true;
    std::uint32_t decodedIndex = 0;  // of a String with escapes
    switch (first) {
      case '"':
        ok = buildString(value, tokenLength, node, decodedIndex);
        break;
      case '[':
      case '{': {
        if (depth >= kMaxDepth) return fail(simdjson::DEPTH_ERROR);
        const Marks marks = currentMarks();
        ok = first == '[' ? buildArray(value, depth, node) : buildObject(value, depth, node);
        if (ok && collapses(node, depth, inArray)) {
          // Only the container's own record stays: its subtree is read again from the text
          // if it is ever opened. Its memory is written again by the next values.
          dropSince(marks, index + 1);
          node.firstChild = -1;
          document.nodes.store(index, node);
          document.nodes.setCollapsed(index, true);
          built = index;
          return true;
        }
        break;
      }
      case 't':
      case 'f': {
        bool truth = false;
        if (auto error = value.get_bool().get(truth)) return fail(error);
        node.kind = NodeKind::Boolean;
        if (truth) node.flags |= node_flag::kTrue;
        node.hash = truth ? kTrueHash : kFalseHash;
        node.valueEnd = scalarEnd(start, tokenLength);
        break;
      }
      case 'n': {
        bool isNull = false;
        if (auto error = value.is_null().get(isNull)) return fail(error);
        if (!isNull) return fail(simdjson::N_ATOM_ERROR);
        node.kind = NodeKind::Null;
        node.hash = kNullHash;
        node.valueEnd = scalarEnd(start, tokenLength);
        break;
      }
      default:
        if (first == '-' || (first >= '0' && first <= '9')) {
          ok = buildNumber(value, tokenLength, node);
        } else {
          return fail(simdjson::INCORRECT_TYPE);
        }
    }
    if (!ok) return false;
    if (container) {
      document.nodes.store(index, node);
    } else {
      document.nodes.push(node, decodedIndex);
    }
    built = index;
    return true;
  }

  // Builds the children of a collapsed container whose record is `node` (read again from
  // its text); sets node.firstChild. The store keeps the whole subtree.
  template <typename ValueLike>
  bool buildChildren(ValueLike& value, JsonNode& node) {
    return node.kind == NodeKind::Array ? buildArray(value, 0, node) : buildObject(value, 0, node);
  }

  // The stores are complete: the warmers stop and hand back what they faulted in beyond
  // the used part. Only while the stores are still allocated.
  void finish() { stopWarmers(); }

  BuildFailure failure;

 private:
  // Sizes of the stores before a container's subtree, to drop it again.
  struct Marks {
    std::size_t childIndex;
    std::size_t decoded;
  };
  Marks currentMarks() const { return {document.childIndex.size(), document.decodedStrings.size()}; }
  void dropSince(const Marks& marks, std::size_t nodeCount) {
    document.nodes.truncate(nodeCount);
    document.childIndex.resize(marks.childIndex);
    document.decodedStrings.truncate(marks.decoded);
  }

  // Whether a finished container keeps only its own record. Never the root, nor an object
  // that is an element: matching arrays by key reads the members of their elements.
  bool collapses(const JsonNode& node, int depth, bool inArray) const {
    if (!collapse || depth == 0 || node.childCount == 0) return false;
    if (inArray && node.kind == NodeKind::Object) return false;
    return node.valueEnd - node.valueStart <= collapseUpTo;
  }

  void stopWarmers() {
    if (nodesWarmer) nodesWarmer->finish(document.nodes.size() * NodeStore::kRecordBytes);
    if (childIndexWarmer) childIndexWarmer->finish(document.childIndex.size() * sizeof(std::uint32_t));
    nodesWarmer.reset();
    childIndexWarmer.reset();
  }

  bool fail(simdjson::error_code code) {
    failure.code = code;
    return false;
  }
  void reportProgress() {
    if (nodesWarmer) nodesWarmer->advance(document.nodes.size() * NodeStore::kRecordBytes);
    if (childIndexWarmer) childIndexWarmer->advance(document.childIndex.size() * sizeof(std::uint32_t));
  }
  bool failLimit(std::string message) {
    failure.limitMessage = std::move(message);
    return false;
  }

  // The first delimiter at or after start. A known token ends where the next structural
  // byte starts, and white space inside a token can only run to its end (anything after
  // white space starts a token of its own): the end is the token without its trailing
  // white space, found from the back in a byte or two.
  std::uint64_t scalarEnd(std::uint64_t start, std::size_t tokenLength) const {
    if (tokenLength != 0 && start + tokenLength <= length) {
      std::uint64_t end = start + tokenLength;
      while (end > start && isJsonSpace(text[end - 1])) --end;
      return end;
    }
    for (std::uint64_t at = start; at < length; ++at) {
      if (kScalarDelimiters[static_cast<unsigned char>(text[at])]) return at;
    }
    return length;
  }

  // The last byte of a token before the white space that may follow it, when it is
  // `expected`; kNoEnd otherwise (the caller then scans).
  static constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
  std::uint64_t tokenLast(std::uint64_t start, std::size_t tokenLength, char expected) const {
    if (tokenLength < 2 || start + tokenLength > length) return kNoEnd;
    std::uint64_t last = start + tokenLength - 1;
    while (last > start && isJsonSpace(text[last])) --last;
    return last > start && text[last] == expected ? last : kNoEnd;
  }

  // The closing quote of the key of the member whose value starts at valueStart: the key
  // ends just before the colon, white space allowed around it. kNoEnd when the bytes do
  // not look like that.
  std::uint64_t keyCloseBefore(std::uint64_t valueStart, std::uint64_t keyStart) const {
    std::uint64_t at = valueStart;
    while (at > keyStart && isJsonSpace(text[at - 1])) --at;
    if (at <= keyStart || text[at - 1] != ':') return kNoEnd;
    --at;
    while (at > keyStart && isJsonSpace(text[at - 1])) --at;
    if (at <= keyStart || text[at - 1] != '"') return kNoEnd;
    return at - 1;
  }

  // One past the closing quote of the string whose opening quote is at `quote`.
  std::uint64_t stringEnd(std::uint64_t quote) const {
    std::uint64_t at = quote + 1;
    while (at < length) {
      const char* found = static_cast<const char*>(std::memchr(text + at, '"', length - at));
      if (found == nullptr) return length;
      const std::uint64_t quoteAt = static_cast<std::uint64_t>(found - text);
      const void* backslash = std::memchr(text + at, '\\', quoteAt - at);
      if (backslash == nullptr) return quoteAt + 1;
      // Skip the escaped byte and look again from just after it.
      at = static_cast<std::uint64_t>(static_cast<const char*>(backslash) - text) + 2;
    }
    return length;
  }

  std::uint64_t closingBracket(std::uint64_t from, char bracket) const {
    if (from >= length) return length;
    const void* found = std::memchr(text + from, bracket, length - from);
    if (found == nullptr) return length;
    return static_cast<std::uint64_t>(static_cast<const char*>(found) - text) + 1;
  }

  // Text offset of a byte the parser points at: in the text itself, or in a copy of part of
  // it being parsed (see parseFrom).
  std::uint64_t offsetOf(const char* pointer) const {
    return static_cast<std::uint64_t>(pointer - parseBase) + parseOffset;
  }

 public:
  // The parser reads a copy of the text from here on: its byte at `base` is the text's byte
  // at `offset`. The builder still reads the text itself for everything else.
  void parseFrom(const char* base, std::uint64_t offset) {
    parseBase = base;
    parseOffset = offset;
  }

 private:

  // Decodes the escapes of raw text into `decoded`; false (the library's string error)
  // when one is invalid.
  bool decode(std::string_view raw) {
    if (decodeEscapes(raw, decoded)) return true;
    return fail(simdjson::STRING_ERROR);
  }

  bool storeDecoded(std::uint32_t& decodedIndex) {
    if (document.decodedStrings.size() > kMaxIndex) {
      return failLimit("Document too large: more than 4294967295 escaped texts.");
    }
    decodedIndex = static_cast<std::uint32_t>(document.decodedStrings.append(decoded));
    return true;
  }

  // decodedIndex: where the decoded text went, when it differs from the raw bytes.
  template <typename ValueLike>
  bool buildString(ValueLike&, std::size_t tokenLength, JsonNode& node, std::uint32_t& decodedIndex) {
    node.kind = NodeKind::String;
    // The parser's token ends at the structural byte after the closing quote, so the quote
    // is its last byte before white space; scanning is left for roots and odd bytes.
    const std::uint64_t closing = tokenLast(node.valueStart, tokenLength, '"');
    node.valueEnd = closing != kNoEnd ? closing + 1 : stringEnd(node.valueStart);
    const std::uint64_t rawLength = node.valueEnd >= node.valueStart + 2 ? node.valueEnd - node.valueStart - 2 : 0;
    const std::string_view raw(text + node.valueStart + 1, rawLength);
    bool escaped = false;
    node.hash = rawFnv(kStringSeed, raw, escaped);
    if (!escaped) {
      // Without escapes the raw bytes are the decoded text; the parser's indexing pass has
      // already checked their encoding and control characters, so nothing needs copying.
      return true;
    }
    if (!decode(raw)) return false;
    if (decoded.size() != rawLength) {
      if (!storeDecoded(decodedIndex)) return false;
      node.flags |= node_flag::kEscapedString;
    }
    node.hash = stringHash(decoded);
    return true;
  }

  template <typename ValueLike>
  bool buildNumber(ValueLike& value, std::size_t tokenLength, JsonNode& node) {
    ondemand::number number;
    const simdjson::error_code error = value.get_number().get(number);
    node.kind = NodeKind::Number;
    node.valueEnd = scalarEnd(node.valueStart, tokenLength);
    const std::string_view numberText(text + node.valueStart, node.valueEnd - node.valueStart);
    // The library refuses valid numbers beyond 64-bit integers (BIGINT_ERROR) and doubles
    // (NUMBER_ERROR), and converts significands of more than 19 digits wrongly; all are read
    // here from the text.
    if (error == simdjson::NUMBER_ERROR || error == simdjson::BIGINT_ERROR) return buildNumberFromText(numberText, node);
    if (error) return fail(error);
    double asDouble = 0;
    bool bigInteger = false;
    std::uint64_t integerBits = 0;
    switch (number.get_number_type()) {
      case ondemand::number_type::signed_integer: {
        const std::int64_t integer = number.get_int64();
        asDouble = static_cast<double>(integer);
        integerBits = static_cast<std::uint64_t>(integer);
        bigInteger = integer > static_cast<std::int64_t>(kTwoPow53) || integer < -static_cast<std::int64_t>(kTwoPow53);
        break;
      }
      case ondemand::number_type::unsigned_integer: {
        const std::uint64_t integer = number.get_uint64();
        asDouble = static_cast<double>(integer);
        integerBits = integer;
        bigInteger = integer > kTwoPow53;
        break;
      }
      default:
        if (numberText.size() > kExactSignificandDigits && significandDigits(numberText) > kExactSignificandDigits) {
          return buildNumberFromText(numberText, node);
        }
        asDouble = number.get_double();
        break;
    }
    if (bigInteger) node.flags |= node_flag::kBigInteger;
    node.hash = numberHash(asDouble, bigInteger, integerBits);
    return true;
  }

  // A number the library could not read, or not exactly: a valid integer beyond 64 bits or
  // decimal beyond a double's range is kept as its text; other decimals hash by their value.
  bool buildNumberFromText(std::string_view numberText, JsonNode& node) {
    const NumberTextKind kind = classifyNumberText(numberText);
    if (kind == NumberTextKind::Invalid) return fail(simdjson::NUMBER_ERROR);
    bool overflows = false;
    const double value = kind == NumberTextKind::Decimal ? decimalTextValue(numberText, overflows) : 0;
    if (kind == NumberTextKind::Integer || overflows) {
      node.flags |= node_flag::kRawNumber;
      if (kind == NumberTextKind::Integer) node.flags |= node_flag::kBigInteger;
      node.hash = rawNumberHash(numberText);
      return true;
    }
    node.hash = numberHash(value, false, 0);
    return true;
  }

  // Appends the children collected since `mark` as the container's run of childIndex.
  bool closeChildren(std::size_t mark, JsonNode& node) {
    const std::size_t count = pending.size() - mark;
    node.childCount = static_cast<std::uint32_t>(count);
    if (count == 0) {
      node.firstChild = -1;
      return true;
    }
    if (document.childIndex.size() + count > kMaxIndex) {
      return failLimit("Document too large: more than 4294967294 child entries.");
    }
    const std::size_t at = document.childIndex.size();
    node.firstChild = static_cast<std::int32_t>(static_cast<std::uint32_t>(at));
    if (document.childIndex.capacity() - at < count) {
      childIndexWarmer.reset();
      growStore(document.childIndex, count);
    }
    document.childIndex.resize(at + count);
    std::memcpy(document.childIndex.data() + at, pending.data() + mark, count * sizeof(std::uint32_t));
    pending.resize(mark);
    return true;
  }

  template <typename ValueLike>
  bool buildArray(ValueLike& value, int depth, JsonNode& node) {
    ondemand::array array;
    if (auto error = value.get_array().get(array)) return fail(error);
    node.kind = NodeKind::Array;
    const std::size_t mark = pending.size();
    ArrayHasher hasher;
    std::uint64_t lastEnd = node.valueStart + 1;
    for (auto elementResult : array) {
      if (auto error = elementResult.error()) return fail(error);
      ondemand::value& element = elementResult.value_unsafe();
      const std::string_view token = element.raw_json_token();
      std::uint32_t child = 0;
      JsonNode built;
      if (!build(element, offsetOf(token.data()), token.size(), depth + 1, true, nullptr, child, built)) return false;
      if (pending.size() - mark >= std::numeric_limits<std::uint32_t>::max()) {
        return failLimit("Document too large: an array has more than 4294967295 elements.");
      }
      pending.push_back(child);
      hasher.add(built.hash);
      lastEnd = built.valueEnd;
    }
    node.valueEnd = closingBracket(lastEnd, ']');
    node.hash = hasher.finish();
    return closeChildren(mark, node);
  }

  template <typename ValueLike>
  bool buildObject(ValueLike& value, int depth, JsonNode& node) {
    ondemand::object object;
    if (auto error = value.get_object().get(object)) return fail(error);
    node.kind = NodeKind::Object;
    const std::size_t mark = pending.size();
    ObjectHasher hasher;
    std::uint64_t lastEnd = node.valueStart + 1;
    for (auto fieldResult : object) {
      // Used in place: copying the result out stalls on its halves written just before.
      if (auto error = fieldResult.error()) return fail(error);
      ondemand::field& field = fieldResult.value_unsafe();
      const char* keyFirst = field.key().raw();
      const std::uint64_t keyStart = offsetOf(keyFirst);
      ondemand::value& memberValue = field.value();
      const std::string_view token = memberValue.raw_json_token();
      const std::uint64_t valueStart = offsetOf(token.data());
      std::uint64_t keyEnd = keyCloseBefore(valueStart, keyStart);  // the closing quote
      if (keyEnd == kNoEnd) keyEnd = stringEnd(keyStart - 1) - 1;
      const std::string_view rawKey(keyFirst, keyEnd - keyStart);
      MemberKey key;
      key.entryStart = keyStart - 1;
      std::uint64_t keyHash = keyHashes.hash(rawKey.data(), rawKey.size(), key.escaped);
      if (key.escaped) {
        if (!decode(rawKey)) return false;
        if (!storeDecoded(key.keyRef)) return false;
        keyHash = objectKeyHash(decoded);
      } else {
        // Key offsets are 32-bit: a key beyond the first 4 GiB cannot be recorded.
        if (keyStart > kMaxIndex || rawKey.size() > kMaxIndex) {
          return failLimit("Document too large: a key starts beyond the first 4 GiB, at byte " +
                           std::to_string(keyStart) + ".");
        }
        key.keyRef = static_cast<std::uint32_t>(keyStart);
        key.keyLength = static_cast<std::uint32_t>(rawKey.size());
      }
      std::uint32_t child = 0;
      JsonNode member;
      if (!build(memberValue, valueStart, token.size(), depth + 1, false, &key, child, member)) return false;
      if (pending.size() - mark >= std::numeric_limits<std::uint32_t>::max()) {
        return failLimit("Document too large: an object has more than 4294967295 members.");
      }
      pending.push_back(child);
      hasher.addKeyHash(keyHash, member.hash);
      lastEnd = member.valueEnd;
    }
    node.valueEnd = closingBracket(lastEnd, '}');
    node.hash = hasher.finish();
    return closeChildren(mark, node);
  }

  JsonDocument& document;
  const char* text;
  std::size_t length;
  const char* parseBase = text;
  std::uint64_t parseOffset = 0;
  const bool collapse;
  const std::uint64_t collapseUpTo;
  const CancelSignal* cancel;
  std::uint32_t builtSinceCheck = 0;
  std::vector<std::uint32_t> pending;  // children of the open containers, innermost last
  std::string decoded;  // the last text decoded
  KeyHashCache keyHashes;
  std::unique_ptr<platform::MemoryWarmer> nodesWarmer;
  std::unique_ptr<platform::MemoryWarmer> childIndexWarmer;
};

void reserveStore(JsonDocument& document, std::string_view parsedText, bool asStream) {
  const StoreEstimate estimate = estimateStore(parsedText, asStream);
  // Every value takes at least two bytes ("1,"), which bounds an estimate misled by commas
  // inside long strings.
  const std::size_t entries =
      std::min<std::size_t>({estimate.values, parsedText.size() / 2 + 64, static_cast<std::size_t>(kMaxIndex)});
  try {
    document.nodes.reserve(entries);
    document.childIndex.reserve(entries);
  } catch (const std::bad_alloc&) {
    // A reservation the system refuses is no reason to fail: start smaller and grow.
    const std::size_t modest = std::min<std::size_t>(std::max<std::size_t>(64, parsedText.size() / 36), 16'000'000);
    document.nodes.reserve(std::min(entries, modest));
    document.childIndex.reserve(std::min(entries, modest));
  }
  document.decodedStrings.reserve(std::min<std::size_t>({estimate.escapes, entries / 2, 4'000'000}));
}

void makeEmptyStream(JsonDocument& document, std::size_t textLength) {
  JsonNode root;
  root.kind = NodeKind::Array;
  root.flags = node_flag::kStreamRoot;
  root.valueEnd = textLength;
  root.hash = kEmptyStreamHash;
  document.nodes.store(document.nodes.append(), root);
  document.root = 0;
  document.isNdjson = true;
}

// Gives a root read in pieces its children, appended as one run as a parse from end to end
// appends them; false at the store's limit.
bool attachRootChildren(JsonDocument& document, JsonNode& root, const std::vector<std::uint32_t>& children) {
  root.childCount = static_cast<std::uint32_t>(children.size());
  if (children.empty()) return true;
  if (document.childIndex.size() + children.size() > kMaxIndex) return false;
  root.firstChild = static_cast<std::int32_t>(static_cast<std::uint32_t>(document.childIndex.size()));
  document.childIndex.insert(document.childIndex.end(), children.begin(), children.end());
  return true;
}

// The batch size the stream reader is given: room for the longest line.
std::size_t longestLine(std::string_view text) {
  std::size_t longest = 0;
  std::size_t lineStart = 0;
  for (;;) {
    const void* feed = std::memchr(text.data() + lineStart, '\n', text.size() - lineStart);
    if (feed == nullptr) return std::max(longest, text.size() - lineStart);
    const std::size_t feedAt = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data());
    longest = std::max(longest, feedAt + 1 - lineStart);
    lineStart = feedAt + 1;
  }
}

// The records of a stream, or of a piece of one, read into a store.
struct StreamRecords {
  std::vector<std::uint32_t> nodes;   // record node indices, in order
  std::vector<std::uint64_t> hashes;  // their hashes
};

// Why reading records stopped: what failed ("record", "value", ...) and the library's
// message, with the failing record's offset after the byte-order mark; or a limit's message.
struct RecordFailure {
  std::string what;
  std::size_t recordOffset = 0;
  std::string detail;
  std::string limitMessage;
};

// The message of a failure of the records in text[bom + from, end): at the first bad byte
// from the failing record on (the records before it were read), or at the record's start
// when the grammar allows its bytes. Worded only for the reading whose failure is shown,
// since finding the byte reads on to the end.
std::string recordFailureMessage(std::string_view all, std::size_t bom, std::size_t end,
                                 const RecordFailure& failure) {
  if (!failure.limitMessage.empty()) return failure.limitMessage;
  const std::optional<std::string> bad =
      describeFirstBadByte(all.substr(0, end), bom + failure.recordOffset, true, bom);
  return "NDJSON " + failure.what + " error " + (bad ? "at " + *bad : "at byte " + std::to_string(failure.recordOffset)) +
         ": " + failure.detail;
}

// Reads the records of text[from, from + count) (offsets after the byte-order mark) with
// the builder into its store; returns why it stopped, if it did.
std::optional<RecordFailure> readRecords(NodeBuilder& builder, ondemand::parser& parser, std::string_view all,
                                         std::size_t bom, std::size_t from, std::size_t count, std::size_t batchSize,
                                         StreamRecords& records) {
  const char* text = all.data();
  const std::size_t length = all.size();
  const auto failed = [](const char* what, std::size_t offset, std::string detail) {
    return RecordFailure{what, offset, std::move(detail), {}};
  };
  std::optional<ondemand::parser> scalarParser;
  ondemand::document_stream stream;
  if (auto error = parser.iterate_many(text + bom + from, count, batchSize).get(stream)) {
    return failed("stream", from, simdjson::error_message(error));
  }
  for (auto record = stream.begin(); record != stream.end(); ++record) {
    const std::size_t offset = from + record.current_index();
    ondemand::document_reference reference;
    if (auto error = (*record).get(reference)) return failed("record", offset, simdjson::error_message(error));
    ondemand::document& recordDocument = reference;
    std::uint32_t built = 0;
    JsonNode builtNode;
    std::uint64_t start = bom + offset;
    while (start < length && isJsonSpace(text[start])) ++start;
    bool builtOk = false;
    const char first = start < length ? text[start] : '\0';
    if (first == '{' || first == '[' || first == '"') {
      builtOk = builder.build(recordDocument, start, 0, 1, true, nullptr, built, builtNode);
    } else {
      // The stream reader misreads number, true, false and null records; such a record
      // is read again on its own.
      std::uint64_t end = start;
      while (end < length && !isJsonSpace(text[end]) && text[end] != ',') ++end;
      if (!scalarParser) scalarParser.emplace();
      const simdjson::padded_string scalarText(text + start, end - start);
      ondemand::document scalarDocument;
      if (auto error = scalarParser->iterate(scalarText).get(scalarDocument)) {
        return failed("value", offset, simdjson::error_message(error));
      }
      builtOk = builder.build(scalarDocument, start, 0, 1, true, nullptr, built, builtNode);
    }
    if (!builtOk) {
      // A cancel is no syntax error: the bad byte is not looked for.
      if (builder.failure.limitMessage == kCancelledMessage) return RecordFailure{{}, offset, {}, kCancelledMessage};
      return failed("value", offset, builder.failure.message());
    }
    if (records.nodes.size() >= kMaxIndex) {
      return RecordFailure{{}, offset, {}, "Document too large: more than 4294967294 records."};
    }
    records.nodes.push_back(built);
    records.hashes.push_back(builtNode.hash);
  }
  if (stream.truncated_bytes() != 0) {
    return failed("trailing", from, simdjson::error_message(simdjson::INCOMPLETE_ARRAY_OR_OBJECT));
  }
  return std::nullopt;
}

// Finishes the stream root (node 0) over its records; the message when a limit is reached.
std::optional<std::string> finishStreamRoot(JsonDocument& document, const StreamRecords& records) {
  JsonNode root = document.nodes[0];
  if (!attachRootChildren(document, root, records.nodes)) {
    return std::string("Document too large: more than 4294967294 child entries.");
  }
  StreamHasher hasher;
  for (const std::uint64_t hash : records.hashes) hasher.add(hash);
  root.hash = hasher.finish();
  document.nodes.store(0, root);
  document.root = 0;
  document.isNdjson = true;
  return std::nullopt;
}

void startStreamRoot(JsonDocument& document, std::size_t textLength) {
  JsonNode rootNode;
  rootNode.kind = NodeKind::Array;
  rootNode.flags = node_flag::kStreamRoot;
  rootNode.valueEnd = textLength;
  document.nodes.store(document.nodes.append(), rootNode);
}

std::optional<std::string> readStream(JsonDocument& document, ondemand::parser& parser, const StoreShape& shape,
                                      const CancelSignal* cancel) {
  const std::string_view all = document.bytes();
  const std::size_t bom = document.text.bomLength();
  const std::size_t parsedLength = all.size() - bom;
  const std::size_t batchSize = std::max<std::size_t>(
      1'048'576, std::min(std::max<std::size_t>(longestLine(all.substr(bom)) + 65'536, 4'194'304), all.size()));
  startStreamRoot(document, all.size());
  NodeBuilder builder(document, all.data(), all.size(), shape, true, cancel);
  StreamRecords records;
  std::optional<std::string> error;
  if (const std::optional<RecordFailure> failure = readRecords(builder, parser, all, bom, 0, parsedLength, batchSize,
                                                               records)) {
    error = recordFailureMessage(all, bom, all.size(), *failure);
  }
  if (!error) error = finishStreamRoot(document, records);
  if (error) {
    document.clearNodeStore();
    return error;
  }
  builder.finish();
  return std::nullopt;
}

// The store of one piece of a stream read on a thread of its own, merged afterwards.
struct StreamPiece {
  std::size_t from = 0;  // offsets after the byte-order mark
  std::size_t count = 0;
  JsonDocument store;  // only the node store members are used
  StreamRecords records;
  bool ok = false;
};

// Appends the pieces' stores to the document's, in order, each with its node, child and
// text indices moved past the ones before it; the pieces' stores are emptied. The copies
// run at once, a thread a piece. False at the store's limits, before anything changed.
bool mergePieces(JsonDocument& document, std::vector<StreamPiece*>& pieces, StreamRecords& records) {
  struct Bases {
    std::uint32_t node;
    std::uint32_t child;
    std::uint32_t decoded;
  };
  std::vector<Bases> bases;
  std::uint64_t nodeCount = document.nodes.size();
  std::uint64_t childCount = document.childIndex.size();
  std::uint64_t decodedCount = document.decodedStrings.size();
  std::size_t recordCount = records.nodes.size();
  std::vector<NodeStore::ShiftedPart> parts;
  for (StreamPiece* piece : pieces) {
    bases.push_back({static_cast<std::uint32_t>(nodeCount), static_cast<std::uint32_t>(childCount),
                     static_cast<std::uint32_t>(decodedCount)});
    parts.push_back({&piece->store.nodes, bases.back().child, bases.back().decoded});
    nodeCount += piece->store.nodes.size();
    childCount += piece->store.childIndex.size();
    decodedCount += piece->store.decodedStrings.size();
    recordCount += piece->records.nodes.size();
    if (nodeCount > kMaxIndex || childCount > kMaxIndex || decodedCount > kMaxIndex) return false;
  }
  records.nodes.reserve(recordCount);
  records.hashes.reserve(recordCount);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    StreamPiece& piece = *pieces[p];
    document.decodedStrings.appendAll(std::move(piece.store.decodedStrings));
    for (const std::uint32_t record : piece.records.nodes) records.nodes.push_back(record + bases[p].node);
    records.hashes.insert(records.hashes.end(), piece.records.hashes.begin(), piece.records.hashes.end());
    piece.records = {};
  }
  document.childIndex.resize(childCount);
  std::vector<std::function<void()>> work;
  work.emplace_back([&] { document.nodes.appendShifted(parts); });
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    work.emplace_back([&, p] {
      // Copied a block at a time, each block's pages handed back once it is copied.
      std::vector<std::uint32_t>& from = pieces[p]->store.childIndex;
      std::uint32_t* to = document.childIndex.data() + bases[p].child;
      const std::uint32_t shift = bases[p].node;
      constexpr std::size_t kBlock = 262144;
      for (std::size_t block = 0; block < from.size(); block += kBlock) {
        const std::size_t blockEnd = std::min(from.size(), block + kBlock);
        for (std::size_t i = block; i < blockEnd; ++i) to[i] = from[i] + shift;
        platform::releasePages(from.data() + block, (blockEnd - block) * sizeof(std::uint32_t));
      }
      std::vector<std::uint32_t>().swap(from);
    });
  }
  runTogether(work);
  for (StreamPiece* piece : pieces) piece->store.clearNodeStore();
  return true;
}

// Reads a long stream in pieces split at line feeds, each on a thread of its own. A piece
// boundary that falls inside a record (a record over several lines) or any failure makes
// it give up, store cleared: the caller reads the stream whole, which also words the
// failure exactly. Returns whether the store is complete.
bool readStreamInPieces(JsonDocument& document, ondemand::parser& parser, const StoreShape& shape,
                        const CancelSignal* cancel) {
  const std::string_view all = document.bytes();
  const std::size_t bom = document.text.bomLength();
  const std::string_view parsed = all.substr(bom);
  if (shape.pieceBytes == 0) return false;
  const std::size_t pieceCount =
      std::min<std::size_t>(parsed.size() / shape.pieceBytes, streamThreadsPerSide() * (shape.alone ? 2 : 1));
  if (pieceCount < 2) return false;
  std::vector<StreamPiece> pieces(pieceCount);
  std::size_t from = 0;
  for (std::size_t p = 0; p < pieceCount; ++p) {
    std::size_t to = parsed.size();
    if (p + 1 < pieceCount) {
      const std::size_t target = std::max(from, parsed.size() * (p + 1) / pieceCount);
      const std::size_t feed = parsed.find('\n', target);
      to = feed == std::string_view::npos ? parsed.size() : feed + 1;
    }
    pieces[p].from = from;
    pieces[p].count = to - from;
    from = to;
  }
  startStreamRoot(document, all.size());
  std::vector<std::function<void()>> work;
  for (std::size_t p = 0; p < pieceCount; ++p) {
    work.emplace_back([&, p] {
      StreamPiece& piece = pieces[p];
      if (piece.count == 0) {
        piece.ok = true;
        return;
      }
      runDeepWork([&] {
        // The first piece is read into the document's own store, the others beside it.
        JsonDocument& target = p == 0 ? document : piece.store;
        if (p != 0) reserveStore(target, parsed.substr(piece.from, piece.count), true);
        NodeBuilder builder(target, all.data(), all.size(), shape, true, cancel);
        std::optional<ondemand::parser> ownParser;
        if (p != 0) ownParser.emplace();
        ondemand::parser& pieceParser = p == 0 ? parser : *ownParser;
        // Each piece has a thread already; the reader's own look-ahead thread would only
        // crowd the processors.
        const bool threaded = pieceParser.threaded;
        pieceParser.threaded = false;
        // Room for the piece's longest line, found here: on a side of gigabytes the search
        // alone takes a noticeable part of the reading.
        const std::size_t batchSize =
            std::max<std::size_t>(1'048'576, longestLine(parsed.substr(piece.from, piece.count)) + 65'536);
        piece.ok = !readRecords(builder, pieceParser, all, bom, piece.from, piece.count, batchSize, piece.records);
        pieceParser.threaded = threaded;
        builder.finish();
      });
    });
  }
  runTogether(work);
  bool complete = std::all_of(pieces.begin(), pieces.end(), [](const StreamPiece& piece) { return piece.ok; });
  StreamRecords records = std::move(pieces[0].records);
  if (complete) {
    std::vector<StreamPiece*> later;
    for (std::size_t p = 1; p < pieceCount; ++p) later.push_back(&pieces[p]);
    complete = mergePieces(document, later, records);
  }
  if (complete) complete = !finishStreamRoot(document, records);
  if (!complete) {
    document.clearNodeStore();
    return false;
  }
  document.readPieces = pieceCount;
  return true;
}

// Where the elements of a big root array start, guessed from the first one so that pieces
// of the array can be read at once: the first element's line start (its indentation and
// first bytes, up to its first key) or, on one line, a comma and those bytes. A guess is
// only a place to start: the piece before it must end on the comma before it.
class ElementStarts {
 public:
  ElementStarts(std::string_view text, std::size_t firstElement) : text(text) {
    std::size_t prefixEnd = firstElement + 1;
    if (text[firstElement] == '{') {
      // Up to the first key's colon: records mostly start with the same key.
      const std::size_t colon = text.find(':', firstElement);
      if (colon != std::string_view::npos && colon - firstElement <= 64) prefixEnd = colon + 1;
    }
    std::size_t lineStart = firstElement;
    while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t')) --lineStart;
    onOwnLine = lineStart > 0 && text[lineStart - 1] == '\n';
    needle = std::string(onOwnLine ? "\n" : ",") + std::string(text.substr(onOwnLine ? lineStart : firstElement,
                                                                            prefixEnd - (onOwnLine ? lineStart : firstElement)));
    skip = onOwnLine ? 1 + (firstElement - lineStart) : 1;
  }

  // The first likely element start at or after `from` and before `limit`, or npos.
  std::size_t after(std::size_t from, std::size_t limit) const {
    for (std::size_t at = text.find(needle, from); at != std::string_view::npos && at < limit;
         at = text.find(needle, at + 1)) {
      if (commaBefore(at + skip) != std::string_view::npos) return at + skip;
    }
    return std::string_view::npos;
  }

  // The comma before an element start, past white space only; npos when there is none.
  std::size_t commaBefore(std::size_t start) const {
    std::size_t at = start;
    while (at > 0 && isJsonSpace(text[at - 1])) --at;
    return at > 0 && text[at - 1] == ',' ? at - 1 : std::string_view::npos;
  }

 private:
  std::string_view text;
  std::string needle;
  std::size_t skip = 1;  // from the needle's start to the element's first byte
  bool onOwnLine = false;
};

// Bytes of the array read by one parse, as a share of a piece: a copy of them goes to the
// parser between brackets, so that the memory the parser needs stays small however long
// the array is. A window that cannot be cut that small (no likely element start in it)
// may grow to this many times its size before the array is parsed whole instead.
constexpr std::size_t kWindowsPerPiece = 8;
constexpr std::size_t kLongestWindows = 16;

// One piece of a big root array, read window by window into a store of its own (the first
// piece into the document's).
struct ArrayPiece {
  std::size_t from = 0;  // the first element's first byte
  std::size_t to = 0;    // the next piece's first element, or the text's end for the last
  JsonDocument store;
  StreamRecords elements;
  std::uint64_t rootEnd = 0;  // the last piece: one past the root's closing bracket
  bool ok = false;
};

// Reads a piece's elements. Each window holds whole elements: it ends at the comma before a
// likely element start, and it only parses as an array when that start was a real one.
bool readArrayPiece(NodeBuilder& builder, ondemand::parser& parser, std::string_view all, const ElementStarts& starts,
                    std::size_t windowBytes, ArrayPiece& piece, bool last) {
  std::string window;
  std::size_t at = piece.from;
  while (at < piece.to) {
    std::size_t next = piece.to;
    if (piece.to - at > windowBytes + windowBytes / 2) {
      const std::size_t guess = starts.after(at + windowBytes, piece.to);
      if (guess != std::string_view::npos) next = guess;
    }
    if (next - at > kLongestWindows * windowBytes) return false;
    const bool closesRoot = last && next == piece.to;
    std::size_t end = all.size();
    if (!closesRoot) {
      end = starts.commaBefore(next);
      if (end == std::string_view::npos || end < at) return false;
    }
    window.assign(1, '[');
    window.append(all.substr(at, end - at));
    if (!closesRoot) window.push_back(']');
    const std::size_t windowLength = window.size();
    window.append(simdjson::SIMDJSON_PADDING, ' ');
    ondemand::document document;
    if (parser.iterate(window.data(), windowLength, window.size()).get(document)) return false;
    ondemand::array array;
    if (document.get_array().get(array)) return false;
    builder.parseFrom(window.data(), at - 1);
    std::uint64_t lastEnd = at;
    for (auto elementResult : array) {
      if (elementResult.error()) return false;
      ondemand::value& element = elementResult.value_unsafe();
      const std::string_view token = element.raw_json_token();
      const std::uint64_t start = static_cast<std::uint64_t>(token.data() - window.data()) + at - 1;
      std::uint32_t built = 0;
      JsonNode node;
      if (!builder.build(element, start, token.size(), 1, true, nullptr, built, node)) return false;
      if (piece.elements.nodes.size() >= kMaxIndex) return false;
      piece.elements.nodes.push_back(built);
      piece.elements.hashes.push_back(node.hash);
      lastEnd = node.valueEnd;
    }
    if (closesRoot) {
      // Only white space may follow the root: anything else is a stream, read as one.
      const void* bracket = std::memchr(all.data() + lastEnd, ']', all.size() - lastEnd);
      if (bracket == nullptr) return false;
      piece.rootEnd = static_cast<std::uint64_t>(static_cast<const char*>(bracket) - all.data()) + 1;
      for (std::size_t after = piece.rootEnd; after < all.size(); ++after) {
        if (!isJsonSpace(all[after])) return false;
      }
    }
    at = next;
  }
  return true;
}

// Reads a big document whose root is an array (its bracket at rootStart) in windows, in a
// few pieces at once when there are threads for them. Gives up, store cleared, on anything
// unusual (a failure, a guess that was not an element start, content after the root): the
// caller then parses the document whole, which also words a failure exactly. Returns
// whether the store is complete; the store is then the one a whole parse makes.
bool readArrayInPieces(JsonDocument& document, std::size_t rootStart, const StoreShape& shape,
                       const CancelSignal* cancel) {
  const std::string_view all = document.bytes();
  std::size_t firstElement = rootStart + 1;
  while (firstElement < all.size() && isJsonSpace(all[firstElement])) ++firstElement;
  if (firstElement >= all.size() || all[firstElement] == ']') return false;
  const ElementStarts starts(all, firstElement);
  const std::size_t windowBytes = std::max<std::size_t>(1, shape.pieceBytes / kWindowsPerPiece);
  const std::size_t wanted = std::clamp<std::size_t>(
      all.size() / std::max<std::uint64_t>(1, shape.pieceBytes), 1, threadsPerSide() * (shape.alone ? 2 : 1));
  std::vector<std::size_t> bounds = {firstElement};
  for (std::size_t p = 1; p < wanted; ++p) {
    const std::size_t guess = starts.after(std::max(bounds.back() + 1, all.size() * p / wanted), all.size());
    if (guess == std::string_view::npos) break;
    bounds.push_back(guess);
  }
  bounds.push_back(all.size());
  std::vector<ArrayPiece> pieces(bounds.size() - 1);
  JsonNode root;
  root.kind = NodeKind::Array;
  root.valueStart = root.entryStart = rootStart;
  document.nodes.append();
  std::vector<std::function<void()>> work;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    pieces[p].from = bounds[p];
    pieces[p].to = bounds[p + 1];
    work.emplace_back([&, p] {
      runDeepWork([&] {
        ArrayPiece& piece = pieces[p];
        JsonDocument& target = p == 0 ? document : piece.store;
        if (p != 0) reserveStore(target, all.substr(piece.from, piece.to - piece.from), false);
        ondemand::parser parser;
        NodeBuilder builder(target, all.data(), all.size(), shape, true, cancel);
        piece.ok = readArrayPiece(builder, parser, all, starts, windowBytes, piece, p + 1 == pieces.size());
        builder.finish();
      });
    });
  }
  runTogether(work);
  bool complete = std::all_of(pieces.begin(), pieces.end(), [](const ArrayPiece& piece) { return piece.ok; });
  StreamRecords elements = std::move(pieces[0].elements);
  if (complete) {
    std::vector<StreamPiece> merged(pieces.size() - 1);
    std::vector<StreamPiece*> later;
    for (std::size_t p = 1; p < pieces.size(); ++p) {
      merged[p - 1].store = std::move(pieces[p].store);
      merged[p - 1].records = std::move(pieces[p].elements);
      later.push_back(&merged[p - 1]);
    }
    complete = mergePieces(document, later, elements);
  }
  if (complete) complete = attachRootChildren(document, root, elements.nodes);
  if (!complete) {
    document.clearNodeStore();
    return false;
  }
  root.valueEnd = pieces.back().rootEnd;
  ArrayHasher hasher;
  for (const std::uint64_t hash : elements.hashes) hasher.add(hash);
  root.hash = hasher.finish();
  document.nodes.store(0, root);
  document.root = 0;
  document.isNdjson = false;
  document.readPieces = pieces.size();
  return true;
}

}  // namespace

namespace {

// " The first bad byte is at line L, column C (byte B)." for a document that failed to
// parse, or nothing when no byte breaks the grammar (a limit of the parser).
std::string badBytePlace(const JsonDocument& document) {
  const std::size_t bom = document.text.bomLength();
  const std::optional<std::string> place = describeFirstBadByte(document.bytes(), bom, false, bom);
  return place ? " The first bad byte is at " + *place + "." : std::string();
}

std::optional<std::string> parseOnThisStack(JsonDocument& document, ondemand::parser& parser, bool asStream,
                                            const StoreShape& shape, const CancelSignal* cancel) {
  document.clearNodeStore();
  const std::string_view all = document.bytes();
  const std::size_t bom = document.text.bomLength();
  const std::size_t parsedLength = all.size() - bom;
  std::size_t first = bom;
  while (first < all.size() && isJsonSpace(all[first])) ++first;
  if (first == all.size()) {
    if (!asStream) return std::string("JSON file is empty.");
    makeEmptyStream(document, all.size());
    return std::nullopt;
  }
  reserveStore(document, all.substr(bom), asStream);
  if (asStream) {
    if (readStreamInPieces(document, parser, shape, cancel)) return std::nullopt;
    reserveStore(document, all.substr(bom), true);
    return readStream(document, parser, shape, cancel);
  }
  if (all[first] == '[' && shape.collapses(all.size()) && shape.pieceBytes != 0) {
    if (readArrayInPieces(document, first, shape, cancel)) return std::nullopt;
    reserveStore(document, all.substr(bom), false);
  }

  const std::size_t capacity = document.text.paddedCapacity() - bom;
  bool fallBack = false;
  {
    ondemand::document root;
    const simdjson::padded_string_view input(all.data() + bom, parsedLength, capacity);
    auto error = parser.iterate(input).get(root);
    if (error == simdjson::SUCCESS) {
      NodeBuilder builder(document, all.data(), all.size(), shape, true, cancel);
      std::uint32_t built = 0;
      JsonNode builtNode;
      if (!builder.build(root, first, 0, 0, false, nullptr, built, builtNode)) {
        if (builder.failure.code != simdjson::TRAILING_CONTENT) {
          std::string message = builder.failure.limitMessage.empty()
                                    ? "JSON parse error: " + builder.failure.message() + badBytePlace(document)
                                    : builder.failure.message();
          document.clearNodeStore();
          return message;
        }
        fallBack = true;
      } else {
        builder.finish();
        std::uint64_t after = builtNode.valueEnd;
        while (after < all.size() && isJsonSpace(all[after])) ++after;
        fallBack = after < all.size();
      }
    } else if (error == simdjson::TRAILING_CONTENT) {
      fallBack = true;
    } else {
      document.clearNodeStore();
      return "JSON parse error: " + std::string(simdjson::error_message(error)) + badBytePlace(document);
    }
  }
  if (fallBack) {
    document.clearNodeStore();
    reserveStore(document, all.substr(bom), true);
    if (readStreamInPieces(document, parser, shape, cancel)) return std::nullopt;
    reserveStore(document, all.substr(bom), true);
    return readStream(document, parser, shape, cancel);
  }
  document.root = 0;
  document.isNdjson = false;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parseDocument(JsonDocument& document, ondemand::parser& parser, bool asStream,
                                         const StoreShape& shape, const CancelSignal* cancel) {
  std::optional<std::string> result;
  runDeepWork([&] { result = parseOnThisStack(document, parser, asStream, shape, cancel); });
  // The node store holds everything later work needs; the buffers would only stay resident.
  [[maybe_unused]] const simdjson::error_code released = parser.allocate(0);
  // So are those of the parsers that read pieces on threads of their own, freed by now but
  // kept by the allocator for those threads, which are gone.
  platform::releaseFreedHeap();
  return result;
}

void wrapAsStream(JsonDocument& document) {
  if (document.isNdjson || !document.hasRoot()) return;
  const std::uint32_t oldRoot = document.root;
  JsonNode root;
  root.kind = NodeKind::Array;
  root.flags = node_flag::kStreamRoot;
  root.valueEnd = document.bytes().size();
  root.firstChild = static_cast<std::int32_t>(static_cast<std::uint32_t>(document.childIndex.size()));
  root.childCount = 1;
  root.hash = wrappedRootHash(document.nodes[oldRoot].hash);
  document.childIndex.push_back(oldRoot);
  document.root = document.nodes.append();
  document.nodes.store(document.root, root);
  document.isNdjson = true;
}

void materializeChildren(JsonDocument& document, std::uint32_t container) {
  if (!document.nodes.isCollapsed(container)) return;
  runDeepWork([&] {
    JsonNode node = document.nodes[container];
    const std::string_view all = document.bytes();
    if (!document.subtreeParser) document.subtreeParser = std::make_unique<ondemand::parser>();
    // The container's bytes are read in place: the rest of the text and its padding follow.
    const simdjson::padded_string_view input(all.data() + node.valueStart, node.valueEnd - node.valueStart,
                                             document.text.paddedCapacity() - node.valueStart);
    ondemand::document value;
    const std::uint64_t storedHash = node.hash;
    const std::uint32_t storedCount = node.childCount;
    NodeBuilder builder(document, all.data(), all.size(), StoreShape::whole(), false);
    const bool built = document.subtreeParser->iterate(input).get(value) == simdjson::SUCCESS &&
                       builder.buildChildren(value, node);
    // The same bytes were read once already; anything else means the text is not the one
    // the store was built from.
    if (!built || node.hash != storedHash || node.childCount != storedCount) {
      throw std::runtime_error("the text of a stored value no longer reads as it did (node " +
                               std::to_string(container) + ")");
    }
    builder.finish();
    document.nodes.setFirstChild(container, node.firstChild);
    document.nodes.setCollapsed(container, false);
  });
}

}  // namespace zt::json
