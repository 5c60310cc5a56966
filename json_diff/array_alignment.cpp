#include "json_diff/array_alignment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "json_diff/first_repeats.h"
#include "json_diff/fresh_memory.h"
#include "json_diff/hash_positions.h"
#include "json_diff/json_hash.h"
#include "json_diff/node_prefetch.h"
#include "json_diff/parallel_work.h"
#include "json_diff/scalar_values.h"
#include "text/ascii_case.h"

namespace zt::json {

namespace {

constexpr std::size_t kLcsSideLimit = 2000;
constexpr std::uint64_t kLcsProductLimit = 4'000'000;
constexpr std::uint64_t kSimilarityProductLimit = 2501;
constexpr double kSimilarityThreshold = 0.4;
constexpr double kTolerance = 1e-12;
constexpr std::uint32_t kSimilarityChildren = 64;
// How much of an element's text the key columns ask for ahead, a cache line at a time.
constexpr std::uint64_t kPrefetchedTextBytes = 128;
constexpr std::uint64_t kCacheLineBytes = 64;
// Keys that repeat mostly do so within their first values (flags, categories, scores):
// every key is tested on the first values alone, and only the others on all.
constexpr std::size_t kHeadValues = 4096;
// Key columns tested at once hold a member (4 bytes), a hash (8) and its sorted copy (12)
// a cell: about 190 MB a side at most, however many keys and elements there are.
constexpr std::size_t kKeyCells = 8'000'000;

int keyRank(std::string_view key) {
  const std::string lower = text::lowerAscii(key);
  if (lower == "id") return 0;
  if (lower == "key") return 1;
  if (lower == "name") return 2;
  if (lower == "uuid") return 3;
  if (lower == "code") return 4;
  return 5;
}

bool isObjectWithMembers(const JsonDocument& document, std::uint32_t node) {
  const JsonNode& value = document.nodes[node];
  return value.kind == NodeKind::Object && value.childCount > 0;
}

bool same(const JsonDocument& leftDocument, std::uint32_t leftNode, const JsonDocument& rightDocument,
          std::uint32_t rightNode) {
  const JsonNode& a = leftDocument.nodes[leftNode];
  const JsonNode& b = rightDocument.nodes[rightNode];
  if (a.kind != b.kind || a.hash != b.hash) return false;
  if (a.isContainer()) return a.childCount == b.childCount;
  return scalarEqual(leftDocument, leftNode, rightDocument, rightNode);
}

// Longest chain of candidate pairs with increasing right positions (patience method).
std::vector<AlignedPair> longestIncreasingChain(const std::vector<AlignedPair>& candidates) {
  std::vector<std::size_t> tails;  // candidate index ending the best chain of each length
  std::vector<std::size_t> previous(candidates.size(), SIZE_MAX);
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const std::uint32_t right = candidates[c].second;
    auto at = std::lower_bound(tails.begin(), tails.end(), right,
                               [&](std::size_t tail, std::uint32_t value) { return candidates[tail].second < value; });
    if (at != tails.begin()) previous[c] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(c);
    } else {
      *at = c;
    }
  }
  std::vector<AlignedPair> chain;
  if (tails.empty()) return chain;
  for (std::size_t c = tails.back(); c != SIZE_MAX; c = previous[c]) chain.push_back(candidates[c]);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

class Aligner {
 public:
  Aligner(const JsonDocument& leftDocument, const ElementList& left, const JsonDocument& rightDocument,
          const ElementList& right)
      : leftDocument(leftDocument), left(left), rightDocument(rightDocument), right(right) {}

  std::vector<AlignedPair> run() {
    const std::size_t n = left.size();
    const std::size_t m = right.size();
    std::size_t prefix = 0;
    while (prefix < n && prefix < m && sameAt(prefix, prefix)) {
      out.emplace_back(index(prefix), index(prefix));
      ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && sameAt(n - 1 - suffix, m - 1 - suffix)) ++suffix;
    const std::size_t leftSuffix = n - suffix;
    const std::size_t rightSuffix = m - suffix;

    std::vector<AlignedPair> anchors;
    if (leftSuffix > prefix && rightSuffix > prefix) {
      const std::size_t x = leftSuffix - prefix;
      const std::size_t y = rightSuffix - prefix;
      if (x > kLcsSideLimit || y > kLcsSideLimit || std::uint64_t{x} * y > kLcsProductLimit) {
        anchors = uniqueHashAnchors(prefix, leftSuffix, rightSuffix);
      } else {
        anchors = lcsAnchors(prefix, leftSuffix, rightSuffix);
      }
    }
    anchors.emplace_back(index(leftSuffix), index(rightSuffix));

    std::size_t leftAt = prefix;
    std::size_t rightAt = prefix;
    for (std::size_t a = 0; a < anchors.size(); ++a) {
      const std::size_t anchorLeft = anchors[a].first;
      const std::size_t anchorRight = anchors[a].second;
      fillGap(leftAt, anchorLeft, rightAt, anchorRight);
      if (a + 1 < anchors.size()) out.push_back(anchors[a]);
      leftAt = anchorLeft + 1;
      rightAt = anchorRight + 1;
    }
    for (std::size_t t = 0; t < suffix; ++t) out.emplace_back(index(leftSuffix + t), index(rightSuffix + t));
    return std::move(out);
  }

 private:
  static std::uint32_t index(std::size_t position) { return static_cast<std::uint32_t>(position); }

  bool sameAt(std::size_t i, std::size_t j) const { return same(leftDocument, left[i], rightDocument, right[j]); }

  std::vector<AlignedPair> uniqueHashAnchors(std::size_t start, std::size_t leftEnd, std::size_t rightEnd) const {
    std::unordered_map<std::uint64_t, std::uint32_t> leftCounts;
    std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::size_t>> rightCounts;  // count, position
    for (std::size_t i = start; i < leftEnd; ++i) ++leftCounts[leftDocument.nodes[left[i]].hash];
    for (std::size_t j = start; j < rightEnd; ++j) {
      auto& entry = rightCounts[rightDocument.nodes[right[j]].hash];
      ++entry.first;
      entry.second = j;
    }
    std::vector<AlignedPair> candidates;
    for (std::size_t i = start; i < leftEnd; ++i) {
      const std::uint64_t hash = leftDocument.nodes[left[i]].hash;
      if (leftCounts[hash] != 1) continue;
      auto found = rightCounts.find(hash);
      if (found == rightCounts.end() || found->second.first != 1) continue;
      if (sameAt(i, found->second.second)) candidates.emplace_back(index(i), index(found->second.second));
    }
    return longestIncreasingChain(candidates);
  }

  std::vector<AlignedPair> lcsAnchors(std::size_t start, std::size_t leftEnd, std::size_t rightEnd) const {
    const std::size_t x = leftEnd - start;
    const std::size_t y = rightEnd - start;
    const std::size_t width = y + 1;
    std::vector<std::uint16_t> table((x + 1) * width, 0);
    std::vector<std::uint8_t> equal(x * y, 0);
    for (std::size_t i = x; i-- > 0;) {
      for (std::size_t j = y; j-- > 0;) {
        const bool match = sameAt(start + i, start + j);
        equal[i * y + j] = match ? 1 : 0;
        table[i * width + j] = match ? static_cast<std::uint16_t>(table[(i + 1) * width + j + 1] + 1)
                                     : std::max(table[(i + 1) * width + j], table[i * width + j + 1]);
      }
    }
    std::vector<AlignedPair> anchors;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < x && j < y) {
      if (equal[i * y + j] && table[i * width + j] == table[(i + 1) * width + j + 1] + 1) {
        anchors.emplace_back(index(start + i), index(start + j));
        ++i;
        ++j;
      } else if (table[(i + 1) * width + j] < table[i * width + j + 1]) {
        ++j;
      } else {
        ++i;
      }
    }
    return anchors;
  }

  void fillGap(std::size_t leftStart, std::size_t leftEnd, std::size_t rightStart, std::size_t rightEnd) {
    const std::size_t x = leftEnd - leftStart;
    const std::size_t y = rightEnd - rightStart;
    if (x > 0 && y > 0 && std::uint64_t{x} * y < kSimilarityProductLimit) {
      similarityGap(leftStart, x, rightStart, y);
    } else if (x > 0 && y > 0) {
      for (std::size_t t = 0; t < std::max(x, y); ++t) {
        out.emplace_back(t < x ? index(leftStart + t) : kNoIndex, t < y ? index(rightStart + t) : kNoIndex);
      }
    } else {
      for (std::size_t t = 0; t < x; ++t) out.emplace_back(index(leftStart + t), kNoIndex);
      for (std::size_t t = 0; t < y; ++t) out.emplace_back(kNoIndex, index(rightStart + t));
    }
  }

  void similarityGap(std::size_t leftStart, std::size_t x, std::size_t rightStart, std::size_t y) {
    const std::size_t width = y + 1;
    std::vector<double> score(x * y, 0);
    std::vector<double> best((x + 1) * width, 0);
    for (std::size_t k = 0; k < x; ++k) {
      for (std::size_t j = 0; j < y; ++j) {
        score[k * y + j] = similarity(leftDocument, left[leftStart + k], rightDocument, right[rightStart + j]);
      }
    }
    for (std::size_t k = x; k-- > 0;) {
      for (std::size_t j = y; j-- > 0;) {
        const double s = score[k * y + j];
        const double pair = s >= kSimilarityThreshold ? s + best[(k + 1) * width + j + 1] : 0;
        best[k * width + j] = std::max({best[(k + 1) * width + j], best[k * width + j + 1], pair});
      }
    }
    std::size_t k = 0;
    std::size_t j = 0;
    while (k < x) {
      if (j < y && score[k * y + j] >= kSimilarityThreshold &&
          std::fabs(best[k * width + j] - (score[k * y + j] + best[(k + 1) * width + j + 1])) <= kTolerance) {
        out.emplace_back(index(leftStart + k), index(rightStart + j));
        ++k;
        ++j;
      } else if (j == y || std::fabs(best[k * width + j] - best[(k + 1) * width + j]) <= kTolerance) {
        out.emplace_back(index(leftStart + k), kNoIndex);
        ++k;
      } else {
        out.emplace_back(kNoIndex, index(rightStart + j));
        ++j;
      }
    }
    for (; j < y; ++j) out.emplace_back(kNoIndex, index(rightStart + j));
  }

  const JsonDocument& leftDocument;
  const ElementList& left;
  const JsonDocument& rightDocument;
  const ElementList& right;
  std::vector<AlignedPair> out;
};

}  // namespace

std::uint64_t textHash(std::string_view text) { return seededFnv(kEntrySeed, text); }

std::uint32_t scalarMember(const JsonDocument& document, std::uint32_t element, std::string_view field) {
  if (document.nodes[element].kind != NodeKind::Object) return kNoIndex;
  for (const std::uint32_t member : document.children(element)) {
    const JsonNode& node = document.nodes[member];
    if (!node.isContainer() && document.keyText(node) == field) return member;
  }
  return kNoIndex;
}

bool isPreferredKeyName(std::string_view field) {
  const std::string lower = text::lowerAscii(field);
  if (lower == "id" || lower == "key" || lower == "name" || lower == "uuid" || lower == "code") return true;
  return lower.size() >= 2 && lower.compare(lower.size() - 2, 2, "id") == 0;
}

namespace {

// The hash under which a scalar member's value is looked for among the others.
std::uint64_t combinedValueHash(const JsonNode& node) {
  return mix64((static_cast<std::uint64_t>(node.kind) << 56) ^ node.hash);
}

// For a group of keys over the first `count` elements of one side: per key and element, the
// element's first scalar member with that key (kNoIndex when none) and its value's hash.
struct KeyColumns {
  std::vector<std::vector<std::uint32_t>> members;  // [key][element]
  std::vector<std::uint64_t> hashes;                // [key * count + element]
  std::vector<char> complete;                       // per key: no element lacks it
  bool allObjects = true;                           // false: a non-object element stopped the reading
};

// One pass over the elements' members for all keys, ranges of elements at once. An element's
// members are read until every key has been found: the first ones when the keys lead the
// records. The store is only read: the elements of an array in it have their members there.
KeyColumns keyColumns(const JsonDocument& document, const ElementList& elements, std::size_t count,
                      const std::vector<std::string>& keys) {
  const std::size_t width = keys.size();
  KeyColumns columns;
  // Fresh memory: faulted in from several threads before it is written.
  columns.members.resize(width);
  for (std::vector<std::uint32_t>& column : columns.members) {
    reserveFaulted(column, count);
    column.assign(count, kNoIndex);
  }
  reserveFaulted(columns.hashes, width * count);
  columns.hashes.resize(width * count);
  std::unordered_map<std::string_view, std::size_t> keyIndex;
  if (width > 8) {
    for (std::size_t k = 0; k < width; ++k) keyIndex.emplace(keys[k], k);
  }
  std::atomic<bool> allObjects{true};
  std::vector<std::atomic<bool>> lacking(width);
  forEachChunk(count, [&](std::size_t begin, std::size_t end) {
    for (std::size_t e = begin; e < end && allObjects.load(std::memory_order_relaxed); ++e) {
      // An element's first members' records follow its own, on the next cache line too.
      if (e + kPrefetchDistance < end) {
        prefetchNode(document, elements[e + kPrefetchDistance]);
        prefetchNode(document, elements[e + kPrefetchDistance] + 2);
      }
      // The keys are read from the element's text, which lies far from the last one's: its
      // first lines are asked for once its record has arrived.
      if (const std::size_t soon = e + kPrefetchDistance / 2; soon < end) {
        const JsonNode element = document.nodes[elements[soon]];
        const std::uint64_t last = std::min(element.valueEnd, element.valueStart + kPrefetchedTextBytes);
        for (std::uint64_t at = element.valueStart; at < last; at += kCacheLineBytes) prefetchText(document, at);
        // And where its list of members lies, which is read before any member.
        if (element.firstChild >= 0 && element.firstChildPosition() < document.childIndex.size()) {
          __builtin_prefetch(document.childIndex.data() + element.firstChildPosition());
        }
      }
      if (document.nodes[elements[e]].kind != NodeKind::Object) {
        allObjects.store(false, std::memory_order_relaxed);
        break;
      }
      std::size_t found = 0;
      for (const std::uint32_t member : document.children(elements[e])) {
        const JsonNode node = document.nodes[member];
        if (node.isContainer()) continue;
        const std::string_view key = document.keyText(node);
        std::size_t k = width;
        if (width <= 8) {
          for (std::size_t c = 0; c < width; ++c) {
            if (keys[c] == key) {
              k = c;
              break;
            }
          }
        } else if (auto at = keyIndex.find(key); at != keyIndex.end()) {
          k = at->second;
        }
        if (k == width || columns.members[k][e] != kNoIndex) continue;
        columns.members[k][e] = member;
        columns.hashes[k * count + e] = combinedValueHash(node);
        if (++found == width) break;
      }
      if (found == width) continue;
      for (std::size_t k = 0; k < width; ++k) {
        if (columns.members[k][e] == kNoIndex) lacking[k].store(true, std::memory_order_relaxed);
      }
    }
  });
  columns.allObjects = allObjects.load();
  columns.complete.resize(width);
  for (std::size_t k = 0; k < width; ++k) columns.complete[k] = lacking[k].load() ? 0 : 1;
  return columns;
}

// Whether a complete column's values are pairwise different by their canonical texts: the
// answer when two different values share a hash.
bool textsUnique(const JsonDocument& document, const std::vector<std::uint32_t>& members) {
  std::unordered_set<std::string> texts;
  texts.reserve(members.size());
  for (const std::uint32_t member : members) {
    if (!texts.insert(valueText(document, member)).second) return false;
  }
  return true;
}

// The first repeats of every complete column of the group (the others' stay kNone): the
// blocks of hashes of those columns are moved together first.
std::vector<ColumnRepeats> columnRepeats(const JsonDocument& document, KeyColumns& columns, std::size_t count) {
  std::vector<std::size_t> tested;
  for (std::size_t k = 0; k < columns.members.size(); ++k) {
    if (!columns.complete[k]) continue;
    if (tested.size() != k) {
      const auto block = columns.hashes.begin() + static_cast<std::ptrdiff_t>(k * count);
      std::copy(block, block + static_cast<std::ptrdiff_t>(count),
                columns.hashes.begin() + static_cast<std::ptrdiff_t>(tested.size() * count));
    }
    tested.push_back(k);
  }
  const std::vector<ColumnRepeats> repeats =
      firstRepeats(columns.hashes, tested.size(), count, [&](std::size_t column, std::uint32_t earlier, std::uint32_t later) {
        const std::vector<std::uint32_t>& members = columns.members[tested[column]];
        return scalarEqual(document, members[earlier], document, members[later]);
      });
  std::vector<ColumnRepeats> all(columns.members.size());
  for (std::size_t t = 0; t < tested.size(); ++t) all[tested[t]] = repeats[t];
  return all;
}

// Where a key stands on one side after a test of its first values.
enum class KeyTest : std::uint8_t {
  Repeats,    // a value repeats, or an element lacks the key: no candidate
  Unique,     // every value differs
  Untested,   // the first values differ: all of them are tested next
  ByText,     // two different values share a hash: the canonical texts of all decide
};

// A side's key test: the state of each key after its first values, and the columns of
// every element for the keys still open when those were all of them.
struct SideKeys {
  std::vector<KeyTest> state;
  std::vector<std::vector<std::uint32_t>> members;  // of whole columns read with the first values
  bool allObjects = true;
};

// Tests every key on a side's first values, a group of keys at a time.
SideKeys testFirstValues(const JsonDocument& document, const ElementList& elements,
                         const std::vector<std::string>& keys) {
  SideKeys side;
  side.state.assign(keys.size(), KeyTest::Repeats);
  side.members.resize(keys.size());
  const std::size_t count = std::min(elements.size(), kHeadValues);
  const bool whole = count == elements.size();
  const std::size_t groupSize = std::max<std::size_t>(1, kKeyCells / std::max<std::size_t>(1, count));
  for (std::size_t groupStart = 0; groupStart < keys.size(); groupStart += groupSize) {
    const std::size_t groupEnd = std::min(keys.size(), groupStart + groupSize);
    const std::vector<std::string> group(keys.begin() + static_cast<std::ptrdiff_t>(groupStart),
                                         keys.begin() + static_cast<std::ptrdiff_t>(groupEnd));
    KeyColumns columns = keyColumns(document, elements, count, group);
    if (!columns.allObjects) {
      side.allObjects = false;
      return side;
    }
    const std::vector<ColumnRepeats> repeats = columnRepeats(document, columns, count);
    for (std::size_t k = 0; k < group.size(); ++k) {
      const ColumnRepeats& events = repeats[k];
      KeyTest& state = side.state[groupStart + k];
      if (!columns.complete[k] || (events.firstEqual != ColumnRepeats::kNone && events.firstEqual <= events.firstCollision)) {
        state = KeyTest::Repeats;
      } else if (events.firstCollision != ColumnRepeats::kNone) {
        state = KeyTest::ByText;
      } else {
        state = whole ? KeyTest::Unique : KeyTest::Untested;
      }
      if (whole && state != KeyTest::Repeats) side.members[groupStart + k] = std::move(columns.members[k]);
    }
  }
  return side;
}

// Finishes a side's test of the keys open on both sides (open: their indices in keys):
// per open key whether its values are unique, with its column in members when they are.
std::vector<char> testAllValues(const JsonDocument& document, const ElementList& elements,
                                const std::vector<std::string>& keys, const std::vector<std::size_t>& open,
                                SideKeys& side) {
  std::vector<char> unique(open.size(), 0);
  const std::size_t count = elements.size();
  // Columns not read in whole with the first values are read now, a group at a time.
  std::vector<std::size_t> toRead;
  for (std::size_t o = 0; o < open.size(); ++o) {
    if (side.state[open[o]] == KeyTest::Unique) unique[o] = 1;
    if (side.state[open[o]] == KeyTest::ByText && count <= kHeadValues) {
      unique[o] = textsUnique(document, side.members[open[o]]) ? 1 : 0;
    }
    if (count > kHeadValues) toRead.push_back(o);
  }
  const std::size_t groupSize = std::max<std::size_t>(1, kKeyCells / std::max<std::size_t>(1, count));
  for (std::size_t groupStart = 0; groupStart < toRead.size(); groupStart += groupSize) {
    const std::size_t groupEnd = std::min(toRead.size(), groupStart + groupSize);
    std::vector<std::string> group;
    for (std::size_t g = groupStart; g < groupEnd; ++g) group.push_back(keys[open[toRead[g]]]);
    KeyColumns columns = keyColumns(document, elements, count, group);
    if (!columns.allObjects) {
      side.allObjects = false;
      return unique;
    }
    // The keys whose first values only collided are decided by their texts; the hashes of
    // the others are tested at once.
    const std::vector<ColumnRepeats> repeats = columnRepeats(document, columns, count);
    std::vector<std::uint64_t>().swap(columns.hashes);
    for (std::size_t g = groupStart; g < groupEnd; ++g) {
      const std::size_t k = g - groupStart;
      const std::size_t o = toRead[g];
      const ColumnRepeats& events = repeats[k];
      bool isUnique = false;
      if (!columns.complete[k]) {
        isUnique = false;
      } else if (side.state[open[o]] == KeyTest::ByText ||
                 (events.firstCollision != ColumnRepeats::kNone &&
                  (events.firstEqual == ColumnRepeats::kNone || events.firstCollision < events.firstEqual))) {
        isUnique = textsUnique(document, columns.members[k]);
      } else {
        isUnique = events.firstEqual == ColumnRepeats::kNone;
      }
      unique[o] = isUnique ? 1 : 0;
      if (isUnique) side.members[open[o]] = std::move(columns.members[k]);
    }
  }
  return unique;
}

}  // namespace

std::vector<std::string> keyCandidates(const JsonDocument& leftDocument, const ElementList& left,
                                       const JsonDocument& rightDocument, const ElementList& right,
                                       std::vector<KeyMembers>* members) {
  if (left.empty() && right.empty()) return {};
  const JsonDocument& firstDocument = left.empty() ? rightDocument : leftDocument;
  const std::uint32_t first = left.empty() ? right.front() : left.front();
  if (!isObjectWithMembers(firstDocument, first)) return {};

  std::vector<std::string> keys;
  for (const std::uint32_t memberIndex : firstDocument.children(first)) {
    const JsonNode& member = firstDocument.nodes[memberIndex];
    std::string_view key = firstDocument.keyText(member);
    if (member.isContainer() || key.empty()) continue;
    keys.emplace_back(key);
  }
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    const int rankA = keyRank(a);
    const int rankB = keyRank(b);
    return rankA != rankB ? rankA < rankB : a < b;
  });
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  // A key is a candidate when its values are unique on both sides, and every element of
  // both is an object. The keys that repeat within either side's first values are
  // dropped before any side reads all of its elements.
  SideKeys leftKeys;
  SideKeys rightKeys;
  forBothSides(
      std::min(kHeadValues, std::max(left.size(), right.size())),
      [&] { leftKeys = testFirstValues(leftDocument, left, keys); },
      [&] { rightKeys = testFirstValues(rightDocument, right, keys); });
  if (!leftKeys.allObjects || !rightKeys.allObjects) return {};
  std::vector<std::size_t> open;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (leftKeys.state[k] != KeyTest::Repeats && rightKeys.state[k] != KeyTest::Repeats) open.push_back(k);
  }
  if (open.empty()) return {};
  std::vector<char> leftUnique;
  std::vector<char> rightUnique;
  forBothSides(
      std::max(left.size(), right.size()),
      [&] { leftUnique = testAllValues(leftDocument, left, keys, open, leftKeys); },
      [&] { rightUnique = testAllValues(rightDocument, right, keys, open, rightKeys); });
  if (!leftKeys.allObjects || !rightKeys.allObjects) return {};
  std::vector<std::string> candidates;
  for (std::size_t o = 0; o < open.size(); ++o) {
    if (!leftUnique[o] || !rightUnique[o]) continue;
    const std::size_t k = open[o];
    candidates.push_back(keys[k]);
    if (members != nullptr) {
      members->push_back({keys[k], std::move(leftKeys.members[k]), std::move(rightKeys.members[k])});
    }
  }
  return candidates;
}

bool keysOverlap(const JsonDocument& leftDocument, const ElementList& left, const JsonDocument& rightDocument,
                 const ElementList& right, std::string_view field) {
  if (left.size() < 2 || right.size() < 2) return false;
  std::vector<std::string> rightValues;
  rightValues.reserve(right.size());
  for (std::uint32_t element : right) {
    const std::uint32_t member = scalarMember(rightDocument, element, field);
    if (member != kNoIndex) rightValues.push_back(valueText(rightDocument, member));
  }
  HashPositions rightIndex(rightValues.size());
  for (std::uint32_t i = 0; i < rightValues.size(); ++i) rightIndex.insert(textHash(rightValues[i]), i);
  std::size_t count = 0;
  for (std::uint32_t element : left) {
    const std::uint32_t member = scalarMember(leftDocument, element, field);
    if (member == kNoIndex) continue;
    const std::string text = valueText(leftDocument, member);
    const auto same = [&](std::uint32_t i) { return rightValues[i] == text; };
    if (rightIndex.find(textHash(text), same) != HashPositions::kNone) ++count;
  }
  return 2 * count >= std::min(left.size(), right.size());
}

std::vector<AlignedPair> alignArrays(const JsonDocument& leftDocument, const ElementList& left,
                                     const JsonDocument& rightDocument, const ElementList& right) {
  return Aligner(leftDocument, left, rightDocument, right).run();
}

double similarity(const JsonDocument& leftDocument, std::uint32_t leftNode, const JsonDocument& rightDocument,
                  std::uint32_t rightNode) {
  const JsonNode& a = leftDocument.nodes[leftNode];
  const JsonNode& b = rightDocument.nodes[rightNode];
  if (a.kind != b.kind) return 0;
  if (!a.isContainer()) return scalarEqual(leftDocument, leftNode, rightDocument, rightNode) ? 1.0 : 0.4;
  if (a.hash == b.hash && a.childCount == b.childCount) return 1.0;
  if ((a.childCount == 0) != (b.childCount == 0)) return 0;
  if (a.childCount == 0) return 1.0;

  const std::uint32_t leftTaken = std::min(kSimilarityChildren, a.childCount);
  const std::uint32_t rightTaken = std::min(kSimilarityChildren, b.childCount);
  auto entryHash = [](const JsonDocument& document, NodeKind kind, std::uint32_t childIndex) {
    const JsonNode& child = document.nodes[childIndex];
    if (kind == NodeKind::Array) return child.hash;
    return mix64(seededFnv(kEntrySeed, document.keyText(child)) ^ child.hash);
  };
  std::unordered_set<std::uint64_t> leftHashes;
  const std::span<const std::uint32_t> leftChildren = leftDocument.children(leftNode);
  for (std::uint32_t i = 0; i < leftTaken; ++i) leftHashes.insert(entryHash(leftDocument, a.kind, leftChildren[i]));
  std::uint32_t hits = 0;
  const std::span<const std::uint32_t> rightChildren = rightDocument.children(rightNode);
  for (std::uint32_t i = 0; i < rightTaken; ++i) {
    hits += leftHashes.count(entryHash(rightDocument, b.kind, rightChildren[i])) ? 1 : 0;
  }
  return 2.0 * hits / static_cast<double>(leftTaken + rightTaken);
}

}  // namespace zt::json
