#include "json_diff/tree_matcher.h"

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>

#include "json_diff/array_alignment.h"
#include "json_diff/deep_work.h"
#include "json_diff/fresh_memory.h"
#include "json_diff/hash_positions.h"
#include "json_diff/node_prefetch.h"
#include "json_diff/parallel_work.h"
#include "json_diff/row_labels.h"
#include "json_diff/scalar_values.h"

namespace zt::json {

namespace {

constexpr std::size_t kMinReserve = 256;
constexpr std::size_t kMaxReserve = 8'000'000;

// A child row to create: its two nodes. A big array's plans are held all at once, at the
// peak of the open's memory, so that is all they hold.
struct ChildPlan {
  std::uint32_t leftNode;
  std::uint32_t rightNode;
};

// The children of a row to create, and beside them the hashes of their ids: ids are not
// kept, so each is hashed while its parts are at hand.
struct ChildPlans {
  std::vector<ChildPlan> nodes;
  std::vector<std::uint64_t> idHashes;  // RowIdIndex::idHash of each child's id

  std::size_t size() const { return nodes.size(); }
  void add(std::uint32_t leftNode, std::uint32_t rightNode, std::uint64_t idHash) {
    nodes.push_back({leftNode, rightNode});
    idHashes.push_back(idHash);
  }
  // Room for `more` plans, faulted in.
  void reserve(std::size_t more) {
    reserveFaulted(nodes, more);
    reserveFaulted(idHashes, more);
  }
};

// The ids of one row's children, each built in one reused buffer (the parent's id, then
// the child's tail: see row_names) to be hashed.
class ChildIds {
 public:
  explicit ChildIds(std::string_view parentId) : id(parentId), parentLength(parentId.size()) {}
  template <typename AppendTail>
  std::uint64_t hash(AppendTail&& appendTail) {
    id.resize(parentLength);
    appendTail(id);
    return RowIdIndex::idHash(id);
  }

 private:
  std::string id;
  std::size_t parentLength;
};

ElementList elementsOf(const JsonDocument& document, std::uint32_t node) {
  if (node == kNoIndex) return {};
  const std::span<const std::uint32_t> children = document.children(node);
  return ElementList(children.begin(), children.end());
}

// The canonical texts of one side's key values (see valueText), one per element. Most are
// the key members' own bytes, seen in place in the document; only texts made anew (escaped
// strings, numbers written another way) are kept here, in storage of each range of
// elements, where they do not move.
struct KeyTexts {
  std::vector<std::string_view> values;

  // Storage for one range's texts; called once per range, from any thread.
  std::deque<std::string>* storage() {
    const std::lock_guard<std::mutex> hold(mutex);
    return &made.emplace_back();
  }

 private:
  std::mutex mutex;
  std::list<std::deque<std::string>> made;
};

// What the two nodes decide of a row, in one byte: its status (bits 0-2), its kind (3-5),
// whether its child rows are all there or none exist (kExpanded) and whether they are to be
// built when it is made (kBuildNow). Reached from the nodes alone, so that the verdicts of a
// big run can be reached on several threads before its rows are appended in order.
using Verdict = std::uint8_t;
constexpr Verdict kExpanded = 64;
constexpr Verdict kBuildNow = 128;

Verdict makeVerdict(RowStatus status, NodeKind kind, bool expanded) {
  return static_cast<Verdict>(static_cast<unsigned>(status) | (static_cast<unsigned>(kind) << 3) |
                              (expanded ? kExpanded : 0));
}

class TreeMatcher {
 public:
  explicit TreeMatcher(JsonSession& session) : session(session) {}

  // Makes the root row and registers its id.
  std::uint32_t makeRoot() {
    id.clear();
    const std::uint32_t root = makeRow(session.left.root, session.right.root, kNoIndex);
    session.rowById.insert(RowIdIndex::idHash(row_names::kRootId), root,
                           [&](std::uint32_t other) { return rowId(session, other) == row_names::kRootId; });
    return root;
  }

  // Builds the child rows of a row made earlier.
  void expand(std::uint32_t rowIndex) {
    id = rowId(session, rowIndex);
    expandRow(rowIndex);
    noteFilter(rowIndex);
  }

 private:
  // Makes a row below parent (kNoIndex for the root) and, when it differs, its child rows;
  // id holds the parent's id and is left so.
  std::uint32_t makeRow(std::uint32_t leftNode, std::uint32_t rightNode, std::uint32_t parent) {
    return makeJudgedRow(judge(leftNode, rightNode, parent != kNoIndex), leftNode, rightNode, parent);
  }

  // makeRow with the verdict on the row's nodes already reached.
  std::uint32_t makeJudgedRow(Verdict verdict, std::uint32_t leftNode, std::uint32_t rightNode, std::uint32_t parent) {
    const auto index = static_cast<std::uint32_t>(session.rows.size());
    appendRow(verdict, leftNode, rightNode, parent);
    if ((verdict & kBuildNow) != 0) {
      const std::size_t parentLength = id.size();
      appendIdTail(session, index, id);
      expandRow(index);
      id.resize(parentLength);
    }
    noteFilter(index);
    return index;
  }

  // Records the row's filter bits once its status and counts are final.
  void noteFilter(std::uint32_t rowIndex) {
    if (session.rowFilter.size() < session.rows.size()) session.rowFilter.resize(session.rows.size(), 0);
    session.rowFilter[rowIndex] = rowFilterBits(session.rows[rowIndex]);
  }

  // Only reads the documents. underParent: the row is not the root, whose children are
  // always built.
  Verdict judge(std::uint32_t leftNode, std::uint32_t rightNode, bool underParent) const {
    const bool hasLeft = leftNode != kNoIndex;
    const bool hasRight = rightNode != kNoIndex;
    const JsonNode left = hasLeft ? session.left.nodes[leftNode] : JsonNode();
    const JsonNode right = hasRight ? session.right.nodes[rightNode] : JsonNode();
    if (!hasLeft || !hasRight) {
      const JsonNode& present = hasLeft ? left : right;
      return makeVerdict(hasLeft ? RowStatus::LeftOnly : RowStatus::RightOnly, present.kind, present.childCount == 0);
    }
    if (left.kind != right.kind) return makeVerdict(RowStatus::Type, left.kind, true);
    if (!left.isContainer()) {
      const bool equal = scalarEqual(session.left, leftNode, session.right, rightNode);
      return makeVerdict(equal ? RowStatus::Same : RowStatus::Changed, left.kind, true);
    }
    if (underParent && left.hash == right.hash && left.childCount == right.childCount) {
      // Equal hash is trusted: the subtree is only built when someone opens it.
      return makeVerdict(RowStatus::Same, left.kind, left.childCount == 0);
    }
    return static_cast<Verdict>(makeVerdict(RowStatus::Same, left.kind, false) | kBuildNow);
  }

  // Appends the row the verdict describes; a row to build now gets its status and counts
  // from its children (expandRow).
  void appendRow(Verdict verdict, std::uint32_t leftNode, std::uint32_t rightNode, std::uint32_t parent) {
    DiffRow& row = session.rows.emplace_back();
    row.parentRow = parent;
    row.leftNode = leftNode;
    row.rightNode = rightNode;
    row.status = static_cast<RowStatus>(verdict & 7);
    row.kind = static_cast<NodeKind>((verdict >> 3) & 7);
    row.expanded = (verdict & kExpanded) != 0;
    row.changed = row.status == RowStatus::Changed || row.status == RowStatus::Type ? 1 : 0;
    row.added = row.status == RowStatus::RightOnly ? 1 : 0;
    row.removed = row.status == RowStatus::LeftOnly ? 1 : 0;
  }

  // Builds the child rows of the row whose id `id` holds, and leaves id so.
  void expandRow(std::uint32_t rowIndex) {
    session.rows[rowIndex].expanded = true;
    const DiffRow snapshot = session.rows[rowIndex];
    ChildPlans plans;
    std::uint32_t arrayMatch = kNoIndex;
    if (snapshot.hasLeft() && snapshot.hasRight()) {
      if (snapshot.kind == NodeKind::Object) {
        objectChildren(snapshot, plans);
      } else {
        arrayMatch = arrayChildren(snapshot, plans);
      }
    } else {
      oneSidedChildren(snapshot, plans);
    }
    // The children's labels depend on how the array was matched, and rows made below are
    // named from theirs.
    session.rows[rowIndex].arrayMatch = arrayMatch;

    std::vector<std::uint32_t> children;
    children.reserve(plans.size());
    // A big run's rows go into fresh memory, faulted in from several threads first.
    reserveFaulted(session.rows, plans.size());
    reserveFaulted(session.rowFilter, plans.size());
    const std::vector<ChildPlan>& nodes = plans.nodes;
    // The verdicts read two node records a row, far apart in big stores: a big run's are
    // reached on several threads first, and its rows then appended in order.
    std::vector<Verdict> verdicts;
    if (chunkCount(nodes.size()) > 1) {
      verdicts.resize(nodes.size());
      forEachChunk(nodes.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
          if (p + kPrefetchDistance < end) {
            prefetchNode(session.left, nodes[p + kPrefetchDistance].leftNode);
            prefetchNode(session.right, nodes[p + kPrefetchDistance].rightNode);
          }
          verdicts[p] = judge(nodes[p].leftNode, nodes[p].rightNode, true);
        }
      });
    }
    for (std::size_t p = 0; p < nodes.size(); ++p) {
      if (!verdicts.empty()) {
        children.push_back(makeJudgedRow(verdicts[p], nodes[p].leftNode, nodes[p].rightNode, rowIndex));
        continue;
      }
      if (p + kPrefetchDistance < nodes.size()) {
        // The row compares the two nodes' hashes: ask for both ahead.
        prefetchNode(session.left, nodes[p + kPrefetchDistance].leftNode);
        prefetchNode(session.right, nodes[p + kPrefetchDistance].rightNode);
      }
      children.push_back(makeRow(nodes[p].leftNode, nodes[p].rightNode, rowIndex));
    }
    std::vector<ChildPlan>().swap(plans.nodes);
    // The ids of a run go in together, once its rows exist (rows opened on the way, below
    // some children, went in already: the table keeps the first row of an id either way).
    // Only rows under one hash have their ids derived, to tell them apart.
    session.rowById.insertAll(plans.idHashes, children, [&](std::uint32_t i, std::uint32_t other) {
      return rowId(session, other) == rowId(session, children[i]);
    });
    DiffRow& row = session.rows[rowIndex];
    row.childRowCount = static_cast<std::uint32_t>(children.size());
    row.firstChildRow = children.empty() ? kNoIndex : static_cast<std::uint32_t>(session.childRows.size());
    session.childRows.insert(session.childRows.end(), children.begin(), children.end());
    if (row.hasLeft() && row.hasRight()) {
      std::uint64_t changed = 0;
      std::uint64_t added = 0;
      std::uint64_t removed = 0;
      for (std::uint32_t child : children) {
        const DiffRow& childRow = session.rows[child];
        changed += childRow.changed;
        added += childRow.added;
        removed += childRow.removed;
      }
      row.changed = saturate(changed);
      row.added = saturate(added);
      row.removed = saturate(removed);
      row.status = changed + added + removed != 0 ? RowStatus::Changed : RowStatus::Same;
    }
  }

 private:
  static std::uint32_t saturate(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFull));
  }

  void oneSidedChildren(const DiffRow& row, ChildPlans& plans) {
    const bool isLeft = row.hasLeft();
    const JsonDocument& document = isLeft ? session.left : session.right;
    const std::uint32_t node = isLeft ? row.leftNode : row.rightNode;
    const bool array = document.nodes[node].kind == NodeKind::Array;
    const std::span<const std::uint32_t> children = document.children(node);
    plans.reserve(children.size());
    ChildIds ids(id);
    for (std::uint32_t i = 0; i < children.size(); ++i) {
      const std::uint32_t child = children[i];
      const std::uint64_t hash = ids.hash([&](std::string& out) {
        if (array) {
          row_names::indexTail(out, i);
        } else {
          row_names::memberTail(out, document.keyText(document.nodes[child]));
        }
      });
      plans.add(isLeft ? child : kNoIndex, isLeft ? kNoIndex : child, hash);
    }
  }

  void objectChildren(const DiffRow& row, ChildPlans& plans) {
    const JsonDocument& left = session.left;
    const JsonDocument& right = session.right;
    const std::span<const std::uint32_t> rightMembers = right.children(row.rightNode);
    const std::span<const std::uint32_t> leftMembers = left.children(row.leftNode);
    std::unordered_map<std::string_view, std::uint32_t> rightByKey;
    rightByKey.reserve(rightMembers.size());
    for (const std::uint32_t member : rightMembers) {
      rightByKey[right.keyText(right.nodes[member])] = member;  // a repeated key: the last one wins
    }
    std::unordered_map<std::string_view, bool> leftKeys;
    leftKeys.reserve(leftMembers.size());
    plans.reserve(std::max(leftMembers.size(), rightMembers.size()));
    ChildIds ids(id);
    const auto memberHash = [&](std::string_view key) {
      return ids.hash([&](std::string& out) { row_names::memberTail(out, key); });
    };
    for (const std::uint32_t member : leftMembers) {
      const std::string_view key = left.keyText(left.nodes[member]);
      leftKeys.emplace(key, true);
      auto found = rightByKey.find(key);
      plans.add(member, found == rightByKey.end() ? kNoIndex : found->second, memberHash(key));
    }
    for (const std::uint32_t member : rightMembers) {
      const std::string_view key = right.keyText(right.nodes[member]);
      if (leftKeys.count(key) != 0) continue;
      plans.add(kNoIndex, member, memberHash(key));
    }
  }

  std::uint32_t arrayChildren(const DiffRow& row, ChildPlans& plans) {
    const JsonDocument& leftDocument = session.left;
    const JsonDocument& rightDocument = session.right;
    const ElementList left = elementsOf(leftDocument, row.leftNode);
    const ElementList right = elementsOf(rightDocument, row.rightNode);

    ArrayMatch match;
    std::vector<KeyMembers> candidateMembers;
    match.candidates = keyCandidates(leftDocument, left, rightDocument, right, &candidateMembers);
    std::string chosen;
    if (auto found = session.overrides.find(id); found != session.overrides.end()) chosen = found->second;
    match.automatic = chosen.empty();
    const auto isCandidate = [&](const std::string& field) {
      return std::find(match.candidates.begin(), match.candidates.end(), field) != match.candidates.end();
    };
    if (chosen == "position") {
      match.mode = ArrayMode::Position;
    } else if (chosen == "order") {
      match.mode = ArrayMode::Order;
    } else if (!chosen.empty() && isCandidate(chosen)) {
      match.mode = ArrayMode::Key;
      match.field = chosen;
    } else {
      match.mode = ArrayMode::Order;
      auto preferred = std::find_if(match.candidates.begin(), match.candidates.end(),
                                    [](const std::string& field) { return isPreferredKeyName(field); });
      if (preferred != match.candidates.end()) {
        match.mode = ArrayMode::Key;
        match.field = *preferred;
      } else {
        for (const std::string& field : match.candidates) {
          if (keysOverlap(leftDocument, left, rightDocument, right, field)) {
            match.mode = ArrayMode::Key;
            match.field = field;
            break;
          }
        }
      }
    }

    switch (match.mode) {
      case ArrayMode::Key:
        match.orderDiffers = keyModeChildren(left, right, match.field, candidateMembers, plans);
        break;
      case ArrayMode::Order:
        orderModeChildren(row, left, right, plans);
        break;
      case ArrayMode::Position: {
        const std::size_t count = std::max(left.size(), right.size());
        plans.reserve(count);
        ChildIds ids(id);
        for (std::size_t i = 0; i < count; ++i) {
          plans.add(i < left.size() ? left[i] : kNoIndex, i < right.size() ? right[i] : kNoIndex,
                    ids.hash([&](std::string& out) { row_names::indexTail(out, i); }));
        }
        break;
      }
    }
    session.arrayMatches.push_back(std::move(match));
    return static_cast<std::uint32_t>(session.arrayMatches.size() - 1);
  }

  // Returns whether the matched elements appear in another order on the right. known: the
  // key members found while choosing the candidates, released once read.
  bool keyModeChildren(const ElementList& left, const ElementList& right, const std::string& field,
                       std::vector<KeyMembers>& known, ChildPlans& plans) {
    const JsonDocument& leftDocument = session.left;
    const JsonDocument& rightDocument = session.right;
    const auto knownMembers = std::find_if(known.begin(), known.end(),
                                           [&](const KeyMembers& members) { return members.field == field; });
    // The canonical texts of the key values and their textHash, one per element.
    auto keyValues = [&](const JsonDocument& document, const ElementList& elements,
                         const std::vector<std::uint32_t>* members, KeyTexts& texts,
                         std::vector<std::uint64_t>& hashes) {
      std::vector<std::string_view>& values = texts.values;
      reserveFaulted(values, elements.size());
      values.resize(elements.size());
      reserveFaulted(hashes, elements.size());
      hashes.resize(elements.size());
      // Each element's text is its own: ranges of elements are done at once.
      forEachChunk(elements.size(), [&](std::size_t begin, std::size_t end) {
        std::deque<std::string>* made = nullptr;
        for (std::size_t e = begin; e < end; ++e) {
          std::uint32_t member = kNoIndex;
          if (members != nullptr) {
            // The members lie a record apart in the node store and their texts in the
            // document: both are asked for ahead of use.
            if (e + kPrefetchDistance < end) prefetchNode(document, (*members)[e + kPrefetchDistance]);
            if (const std::size_t soon = e + kPrefetchDistance / 2; soon < end && (*members)[soon] != kNoIndex) {
              prefetchText(document, document.nodes[(*members)[soon]].valueStart);
            }
            member = (*members)[e];
          } else {
            member = scalarMember(document, elements[e], field);
          }
          if (member != kNoIndex) {
            std::string text = valueText(document, member);
            const std::string_view own = document.rawText(document.nodes[member]);
            if (text == own) {
              values[e] = own;
            } else {
              if (made == nullptr) made = texts.storage();
              values[e] = made->emplace_back(std::move(text));
            }
          }
          hashes[e] = textHash(values[e]);
        }
      });
    };
    const bool haveMembers = knownMembers != known.end();
    KeyTexts leftTexts;
    KeyTexts rightTexts;
    const std::vector<std::string_view>& leftValues = leftTexts.values;
    const std::vector<std::string_view>& rightValues = rightTexts.values;
    HashPositions leftIndex(left.size());
    std::vector<std::uint64_t> rightHashes;
    forBothSides(
        std::max(left.size(), right.size()),
        [&] {
          std::vector<std::uint64_t> hashes;
          keyValues(leftDocument, left, haveMembers ? &knownMembers->left : nullptr, leftTexts, hashes);
          leftIndex.addByRegion(hashes, [&](std::uint64_t hash, std::uint32_t i) { leftIndex.insert(hash, i); });
        },
        [&] {
          keyValues(rightDocument, right, haveMembers ? &knownMembers->right : nullptr, rightTexts, rightHashes);
        });
    // What is only needed on the way goes as soon as it is used: the key values, their table
    // and the plans made from them are held together at the peak of a big open's memory.
    std::vector<KeyMembers>().swap(known);
    // Key values are unique on each side, so the first equal text is the one, and one lookup
    // per right element pairs both ways. The lookups only read, so ranges of them run at
    // once; each right element's hash is replaced by its left position (kNone: none).
    std::vector<std::uint64_t>& leftPositions = rightHashes;
    forEachChunk(right.size(), [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j) {
        if (j + kPrefetchDistance < end) leftIndex.prefetch(rightHashes[j + kPrefetchDistance]);
        leftPositions[j] =
            leftIndex.find(rightHashes[j], [&](std::uint32_t i) { return leftValues[i] == rightValues[j]; });
      }
    });
    const auto leftPositionOf = [&](std::size_t j) -> std::size_t {
      return leftPositions[j] == HashPositions::kNone ? SIZE_MAX : static_cast<std::size_t>(leftPositions[j]);
    };
    std::vector<std::uint32_t> rightOfLeft(left.size(), kNoIndex);
    std::vector<std::size_t> leading;
    // (left position, right position) of each right-only element that follows a matched one;
    // sorted by left position, right order kept within each.
    std::vector<std::pair<std::size_t, std::size_t>> attached;
    std::size_t lastLeft = SIZE_MAX;
    for (std::size_t j = 0; j < right.size(); ++j) {
      const std::size_t found = leftPositionOf(j);
      if (found != SIZE_MAX) {
        rightOfLeft[found] = static_cast<std::uint32_t>(j);
        lastLeft = found;
      } else if (lastLeft == SIZE_MAX) {
        leading.push_back(j);
      } else {
        attached.emplace_back(lastLeft, j);
      }
    }
    leftIndex.release();
    std::vector<std::uint64_t>().swap(leftPositions);
    std::stable_sort(attached.begin(), attached.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    bool orderDiffers = false;
    std::size_t previousMatched = SIZE_MAX;
    for (const std::uint32_t found : rightOfLeft) {
      if (found == kNoIndex) continue;
      if (previousMatched != SIZE_MAX && found < previousMatched) orderDiffers = true;
      previousMatched = found;
    }
    // The plans: the leading right-only elements, then each left element followed by the
    // right-only elements attached to it. Each plan's place is known from the counts before
    // it, so ranges of left elements write theirs at once.
    const std::size_t base = plans.size();
    plans.reserve(left.size() + leading.size() + attached.size());
    plans.nodes.resize(base + left.size() + leading.size() + attached.size());
    plans.idHashes.resize(plans.nodes.size());
    const auto planFor = [&](std::size_t at, ChildIds& ids, std::uint32_t leftNode, std::uint32_t rightNode,
                             std::string_view value) {
      plans.nodes[at] = {leftNode, rightNode};
      plans.idHashes[at] = ids.hash([&](std::string& out) { row_names::keyTail(out, field, value); });
    };
    ChildIds leadingIds(id);
    for (std::size_t k = 0; k < leading.size(); ++k) {
      planFor(base + k, leadingIds, kNoIndex, right[leading[k]], rightValues[leading[k]]);
    }
    forEachChunk(left.size(), [&](std::size_t begin, std::size_t end) {
      std::size_t nextAttached = static_cast<std::size_t>(
          std::lower_bound(attached.begin(), attached.end(), begin,
                           [](const auto& entry, std::size_t i) { return entry.first < i; }) -
          attached.begin());
      std::size_t at = base + leading.size() + begin + nextAttached;
      ChildIds ids(id);
      for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t found = rightOfLeft[i];
        planFor(at++, ids, left[i], found == kNoIndex ? kNoIndex : right[found], leftValues[i]);
        for (; nextAttached < attached.size() && attached[nextAttached].first == i; ++nextAttached) {
          const std::size_t j = attached[nextAttached].second;
          planFor(at++, ids, kNoIndex, right[j], rightValues[j]);
        }
      }
    });
    return orderDiffers;
  }

  void orderModeChildren(const DiffRow& row, const ElementList& left, const ElementList& right, ChildPlans& plans) {
    const JsonNode leftArray = session.left.nodes[row.leftNode];
    const JsonNode rightArray = session.right.nodes[row.rightNode];
    ChildIds ids(id);
    if (left.size() == right.size() && leftArray.hash == rightArray.hash) {
      plans.reserve(left.size());
      for (std::size_t i = 0; i < left.size(); ++i) {
        plans.add(left[i], right[i], ids.hash([&](std::string& out) { row_names::indexTail(out, i); }));
      }
      return;
    }
    const std::vector<AlignedPair> pairs = alignArrays(session.left, left, session.right, right);
    plans.reserve(pairs.size());
    for (const auto& [i, j] : pairs) {
      plans.add(i == kNoIndex ? kNoIndex : left[i], j == kNoIndex ? kNoIndex : right[j],
                ids.hash([&](std::string& out) { row_names::orderTail(out, i, j); }));
    }
  }

  JsonSession& session;
  // The id of the row being expanded (see expandRow), a buffer the rows below reuse.
  std::string id;
};

void computeMatchOnThisStack(JsonSession& session) {
  session.rows.clear();
  session.childRows.clear();
  session.arrayMatches.clear();
  session.rowById.clear();
  session.rowFilter.clear();
  session.rootRow = kNoIndex;
  const std::size_t reserve = std::clamp<std::size_t>(
      (session.left.nodes.size() + session.right.nodes.size()) / 4, kMinReserve, kMaxReserve);
  session.rows.reserve(reserve);
  session.childRows.reserve(reserve);
  // The id table is not reserved from the node counts: it is zero-filled when reserved and
  // most of a big comparison stays unexpanded. It grows with the rows made, once per big
  // run of children (expandRow).
  session.rowFilter.reserve(reserve);
  if (!session.left.hasRoot() && !session.right.hasRoot()) return;
  session.rootRow = TreeMatcher(session).makeRoot();
}

}  // namespace

void computeMatch(JsonSession& session) {
  runDeepWork([&] { computeMatchOnThisStack(session); });
}

void ensureExpanded(JsonSession& session, std::uint32_t row) {
  if (row >= session.rows.size() || session.rows[row].expanded) return;
  TreeMatcher(session).expand(row);
}

bool hasChildren(const JsonSession& session, const DiffRow& row, bool onlyDiff) {
  if (!isContainer(row.kind)) return false;
  if (onlyDiff && row.status == RowStatus::Same) return false;
  if (!row.expanded) {
    const bool leftHas = row.hasLeft() && session.left.nodes[row.leftNode].childCount > 0;
    const bool rightHas = row.hasRight() && session.right.nodes[row.rightNode].childCount > 0;
    return leftHas || rightHas;
  }
  if (!onlyDiff || row.status == RowStatus::LeftOnly || row.status == RowStatus::RightOnly) {
    return row.childRowCount != 0;
  }
  return row.childRowCount != 0 && row.diffLeaves() != 0;
}

}  // namespace zt::json
