#include "json_diff/array_alignment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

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
// How much of an element's text memberTable asks for ahead, a cache line at a time.
constexpr std::uint64_t kPrefetchedTextBytes = 512;
constexpr std::uint64_t kCacheLineBytes = 64;
// A key's uniqueness test holds a table of up to four 16-byte slots and a hash per value.
constexpr std::size_t kKeyTestBytesPerValue = 72;
constexpr std::size_t kKeyTestBytes = std::size_t{192} << 20;
constexpr std::size_t kParallelKeyTests = 1'000'000;  // elements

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

// The elements' records lie apart in the store: a long array is read in ranges at once,
// each asking for its records ahead.
bool allObjects(const JsonDocument& document, const ElementList& elements) {
  std::atomic<bool> all{true};
  forEachChunk(elements.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t e = begin; e < end && all.load(std::memory_order_relaxed); ++e) {
      if (e + kPrefetchDistance < end) prefetchNode(document, elements[e + kPrefetchDistance]);
      if (document.nodes[elements[e]].kind != NodeKind::Object) all.store(false, std::memory_order_relaxed);
    }
  });
  return all.load();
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

// Whether the scalar values at these member nodes are pairwise different; kNoIndex (a
// missing member) makes the answer false. seen is the table used (reset here), so that the
// tests of several keys share its memory. The answer is the one of testing the values in
// order, stopping at the first equal pair or at the first two different values of one hash
// (then the canonical texts decide), but the values go in a table region at a time. That
// order keeps the values of one hash in position order, so the first such event of each
// kind is found at the same position.
bool uniqueMemberValues(const JsonDocument& document, const std::vector<std::uint32_t>& values, HashPositions& seen) {
  if (std::find(values.begin(), values.end(), kNoIndex) != values.end()) return false;
  std::uint32_t firstEqual = HashPositions::kNone;      // position of the first equal pair's later value
  std::uint32_t firstCollision = HashPositions::kNone;  // and of the first two different values of one hash
  const auto test = [&](HashPositions& table, std::uint64_t hash, std::uint32_t position) {
    bool equal = false;
    table.find(hash, [&](std::uint32_t other) {
      equal = scalarEqual(document, values[other], document, values[position]);
      if (!equal) firstCollision = std::min(firstCollision, position);
      return equal;
    });
    if (equal) {
      firstEqual = std::min(firstEqual, position);
    } else {
      table.insert(hash, position);
    }
  };
  const auto noEvent = [&] { return firstEqual == HashPositions::kNone && firstCollision == HashPositions::kNone; };
  // Keys that repeat mostly do so within their first values (flags, categories, scores):
  // those are tested alone before a table for all the values is filled.
  constexpr std::uint32_t kHeadValues = 4096;
  const std::uint32_t count = static_cast<std::uint32_t>(values.size());
  const std::uint32_t head = std::min(count, kHeadValues);
  HashPositions headTable(head);
  for (std::uint32_t position = 0; position < head && noEvent(); ++position) {
    test(headTable, combinedValueHash(document.nodes[values[position]]), position);
  }
  if (noEvent() && head < count) {
    seen.reset(count);  // combined hash -> position in values
    std::vector<std::uint64_t> hashes(count);
    for (std::uint32_t position = 0; position < count; ++position) {
      if (position + kPrefetchDistance < count) prefetchNode(document, values[position + kPrefetchDistance]);
      hashes[position] = combinedValueHash(document.nodes[values[position]]);
    }
    seen.addByRegion(hashes, [&](std::uint64_t hash, std::uint32_t position) { test(seen, hash, position); });
  }
  if (firstEqual != HashPositions::kNone && firstEqual <= firstCollision) return false;
  if (firstCollision == HashPositions::kNone) return true;
  // Two different values share a hash: decide on their canonical texts instead.
  std::unordered_set<std::string> texts;
  texts.reserve(values.size());
  for (std::uint32_t member : values) {
    if (!texts.insert(valueText(document, member)).second) return false;
  }
  return true;
}

// For every key and element, the element's first scalar member with that key (kNoIndex
// when none): one pass over the members however many keys there are. A column per key,
// members[k][e], handed on whole to the tests of that key.
std::vector<std::vector<std::uint32_t>> memberTable(const JsonDocument& document, const ElementList& elements,
                        const std::vector<std::string>& keys) {
  const std::size_t width = keys.size();
  std::vector<std::vector<std::uint32_t>> members(width, std::vector<std::uint32_t>(elements.size(), kNoIndex));
  std::unordered_map<std::string_view, std::size_t> keyIndex;
  for (std::size_t k = 0; k < width; ++k) keyIndex.emplace(keys[k], k);
  // Elements are independent: ranges of them are filled at once. The store is only read
  // here: the elements of an array in the store always have their members there.
  forEachChunk(elements.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t e = begin; e < end; ++e) {
      if (e + kPrefetchDistance < end) prefetchNode(document, elements[e + kPrefetchDistance]);
      // The keys are read from the element's text, which lies far from the last one's: its
      // first lines are asked for once its record has arrived.
      if (const std::size_t soon = e + kPrefetchDistance / 2; soon < end) {
        const JsonNode element = document.nodes[elements[soon]];
        const std::uint64_t last = std::min(element.valueEnd, element.valueStart + kPrefetchedTextBytes);
        for (std::uint64_t at = element.valueStart; at < last; at += kCacheLineBytes) prefetchText(document, at);
      }
      for (const std::uint32_t member : document.children(elements[e])) {
        const JsonNode& node = document.nodes[member];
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
        } else if (auto found = keyIndex.find(key); found != keyIndex.end()) {
          k = found->second;
        }
        if (k < width && members[k][e] == kNoIndex) members[k][e] = member;
      }
    }
  });
  return members;
}

}  // namespace

std::vector<std::string> keyCandidates(const JsonDocument& leftDocument, const ElementList& left,
                                       const JsonDocument& rightDocument, const ElementList& right,
                                       std::vector<KeyMembers>* members) {
  if (left.empty() && right.empty()) return {};
  const JsonDocument& firstDocument = left.empty() ? rightDocument : leftDocument;
  const std::uint32_t first = left.empty() ? right.front() : left.front();
  if (!isObjectWithMembers(firstDocument, first)) return {};
  bool leftObjects = false;
  bool rightObjects = false;
  forBothSides(
      std::max(left.size(), right.size()), [&] { leftObjects = allObjects(leftDocument, left); },
      [&] { rightObjects = allObjects(rightDocument, right); });
  if (!leftObjects || !rightObjects) return {};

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

  // Keys are tested a group at a time so that the member tables (4 bytes a cell) stay
  // within about 64 MB a side however many keys and elements there are; records with a
  // handful of keys are tested in one pass over their members.
  constexpr std::size_t kTableEntries = 16'000'000;
  const std::size_t longest = std::max<std::size_t>(1, std::max(left.size(), right.size()));
  const std::size_t groupSize = std::max<std::size_t>(1, kTableEntries / longest);
  std::vector<std::string> candidates;
  for (std::size_t groupStart = 0; groupStart < keys.size(); groupStart += groupSize) {
    const std::vector<std::string> group(keys.begin() + static_cast<std::ptrdiff_t>(groupStart),
                                         keys.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(keys.size(), groupStart + groupSize)));
    // Per side: the key's members and whether their values are unique there.
    struct SideColumns {
      std::vector<std::vector<std::uint32_t>> members;
      std::vector<char> unique;  // char, not bool: keys tested at once write their own
    };
    const auto testSide = [&](const JsonDocument& document, const ElementList& elements, SideColumns& side) {
      side.members = memberTable(document, elements, group);
      side.unique.assign(group.size(), 0);
      // The keys' tests are independent, and a key whose values are all different costs a
      // pass over them: on a long array several keys are tested at once, each worker with a
      // table of its own (the keys that repeat early cost nothing). The workers' tables stay
      // within kKeyTestBytes a side, far below what the rows made afterwards hold. Shorter
      // arrays test their keys here: memory a worker frees stays with its thread, which on
      // them would cost more resident memory than the time it saves is worth.
      const std::size_t byMemory = kKeyTestBytes / std::max<std::size_t>(1, elements.size() * kKeyTestBytesPerValue);
      const std::size_t workers = elements.size() < kParallelKeyTests
                                      ? 1
                                      : std::clamp<std::size_t>(byMemory, 1, std::min(group.size(), threadsPerSide()));
      std::atomic<std::size_t> nextKey{0};
      const auto testKeys = [&] {
        HashPositions seen;
        for (std::size_t k = nextKey++; k < group.size(); k = nextKey++) {
          side.unique[k] = uniqueMemberValues(document, side.members[k], seen) ? 1 : 0;
          if (side.unique[k] == 0) std::vector<std::uint32_t>().swap(side.members[k]);
        }
      };
      if (workers <= 1) {
        testKeys();
        return;
      }
      runTogether(std::vector<std::function<void()>>(workers, testKeys));
    };
    SideColumns leftSide;
    SideColumns rightSide;
    forBothSides(
        longest, [&] { testSide(leftDocument, left, leftSide); }, [&] { testSide(rightDocument, right, rightSide); });
    for (std::size_t k = 0; k < group.size(); ++k) {
      if (!leftSide.unique[k] || !rightSide.unique[k]) continue;
      candidates.push_back(group[k]);
      if (members != nullptr) {
        members->push_back({group[k], std::move(leftSide.members[k]), std::move(rightSide.members[k])});
      }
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
