/*
 * Turns selected diff rows into text edits that bring the source side's content into the target
 * document; nothing is applied here, and the edit offsets refer to the target's unchanged text.
 * planCopy drops rows lying under a selected ancestor, groups the rest by parent row and passes
 * the groups to one GroupPlanner, which appends to a shared plan. A group of pure replacements
 * rewrites values in place. Once a group holds an insertion or deletion, planStructural works out
 * positions among the target's children, then planStream edits whole lines or planContainer edits
 * entries together with their commas.
 */
#include "json_diff/copy_plan.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "json_diff/text_layout.h"

namespace zt::json {

namespace {

// Stands for "no anchor seen yet" among positions in targetList, where 0 is a real position.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Signed on purpose: callers subtract two of these lengths, and the difference is negative when
// the source sits deeper than the target.
std::int64_t indentLength(std::string_view text, std::uint64_t offset) {
  return static_cast<std::int64_t>(lineIndent(text, offset).size());
}

// Everything one group of selected rows (children of one parent row) needs.
class GroupPlanner {
 public:
  // The initialisers build on each other: texts come from the documents, lineBreak from the texts,
  // convertBreaks from lineBreak. Members are initialised in declaration order, so the fields at
  // the end of the class must keep that order.
  GroupPlanner(const JsonSession& session, Side source, CopyPlan& plan)
      : session(session),
        sourceDocument(session.document(source)),
        targetDocument(session.document(source == Side::Left ? Side::Right : Side::Left)),
        sourceIsLeft(source == Side::Left),
        sourceText(sourceDocument.bytes()),
        targetText(targetDocument.bytes()),
        plan(plan),
        lineBreak(lineBreakOf(targetText, sourceText)),
        convertBreaks(lineBreak != lineBreakOf(sourceText, targetText)) {}

  void planGroup(std::uint32_t parentRow, const std::vector<std::uint32_t>& rows) {
    // Without a parent row the selection is the root itself, so the first row stands for the
    // group.
    if (parentRow == kNoIndex) {
      planRoot(rows.front());
      return;
    }
    const DiffRow& parent = session.rows[parentRow];
    const std::uint32_t sourceParent = sourceNodeOf(parent);
    const std::uint32_t targetParent = targetNodeOf(parent);
    // Edits need a container on both sides: one to read the entries from and one to put them in.
    // When either is absent the whole group is dropped with a reason.
    if (sourceParent == kNoIndex || targetParent == kNoIndex) {
      skip("parentMissing");
      return;
    }
    std::vector<std::uint32_t> remaining;
    for (std::uint32_t row : rows) {
      if (session.rows[row].status == RowStatus::Same) {
        skip("same");
      } else {
        remaining.push_back(row);
      }
    }
    if (remaining.empty()) return;
    // One side being a stream root is enough to plan by lines rather than by commas and brackets.
    const bool streamMode = sourceDocument.nodes[sourceParent].hasFlag(node_flag::kStreamRoot) ||
                            targetDocument.nodes[targetParent].hasFlag(node_flag::kStreamRoot);
    // With a node on both sides of each remaining row, no entry appears or vanishes. Separators
    // and sibling positions then stay as they are, and only value ranges need rewriting.
    const bool replacementsOnly = std::all_of(remaining.begin(), remaining.end(), [this](std::uint32_t row) {
      return sourceNodeOf(session.rows[row]) != kNoIndex && targetNodeOf(session.rows[row]) != kNoIndex;
    });
    if (replacementsOnly) {
      for (std::uint32_t row : remaining) {
        const JsonNode& sourceNode = sourceDocument.nodes[sourceNodeOf(session.rows[row])];
        const JsonNode& targetNode = targetDocument.nodes[targetNodeOf(session.rows[row])];
        addEdit(targetNode.valueStart, targetNode.valueEnd, replacementValue(sourceNode, targetNode, streamMode));
      }
      return;
    }
    planStructural(parentRow, sourceParent, targetParent, remaining, streamMode);
  }

  // Keeps the first reason only. A reason can stand next to edits, for instance when one selected
  // row was equal and another was not, so it does not mean that the plan is empty.
  void skip(const char* reason) {
    if (plan.skipReason.empty()) plan.skipReason = reason;
  }

 private:
  std::uint32_t sourceNodeOf(const DiffRow& row) const { return sourceIsLeft ? row.leftNode : row.rightNode; }
  std::uint32_t targetNodeOf(const DiffRow& row) const { return sourceIsLeft ? row.rightNode : row.leftNode; }

  // Edits are stored in planning order, which is not always ascending: planStream adds the leading
  // insertion before deletions of earlier lines, and groups follow the selection order. Whoever
  // applies them must not assume sorted offsets.
  void addEdit(std::uint64_t start, std::uint64_t end, std::string replacement) {
    plan.edits.push_back(TextEdit{start, end, std::move(replacement)});
  }

  // Clamps both ends, since substr throws when the start lies past the text; an end before the
  // start yields an empty slice.
  std::string_view sourceSlice(std::uint64_t start, std::uint64_t end) const {
    start = std::min<std::uint64_t>(start, sourceText.size());
    end = std::min<std::uint64_t>(std::max(start, end), sourceText.size());
    return sourceText.substr(start, end - start);
  }
  // Copied text takes the target's line breaks, so a "\r\n" file stays "\r\n" throughout.
  std::string withTargetBreaks(std::string text) const {
    return convertBreaks ? convertLineBreaks(text, lineBreak) : text;
  }
  // Starts at entryStart rather than valueStart, so whatever the entry has before its value is
  // copied along. Replacements use the value range alone and leave that part of the target
  // untouched.
  std::string entryText(const JsonNode& node) const {
    return withTargetBreaks(std::string(sourceSlice(node.entryStart, node.valueEnd)));
  }

  // The shift is the indent of the target value's line minus that of the source value's line: 4
  // against 2 gives +2, 2 against 4 gives -2. Stream records skip the shift.
  std::string replacementValue(const JsonNode& sourceNode, const JsonNode& targetNode, bool streamMode) const {
    const std::string_view value = sourceSlice(sourceNode.valueStart, sourceNode.valueEnd);
    if (streamMode) return withTargetBreaks(std::string(value));
    return withTargetBreaks(reindent(value, indentLength(targetText, targetNode.valueStart) -
                                                indentLength(sourceText, sourceNode.valueStart)));
  }

  // Replaces the whole text behind the byte order mark. The source's mark is cut off as well, so
  // the target keeps its own mark, or its lack of one.
  void planRoot(std::uint32_t rootRow) {
    if (session.rows[rootRow].status == RowStatus::Same) {
      skip("same");
      return;
    }
    const std::size_t sourceStart = sourceDocument.text.bomLength();
    addEdit(targetDocument.text.bomLength(), targetText.size(), std::string(sourceText.substr(sourceStart)));
  }

  // Start of the line holding `offset`.
  std::uint64_t lineStart(std::uint64_t offset) const {
    if (offset == 0) return 0;
    // Searches from the byte before the offset, so an offset that sits on a line feed belongs to
    // the line it ends. In "a\nbc", offset 3 finds the feed at 1 and returns 2. The zero case
    // returns earlier because the subtraction would wrap.
    const std::size_t lineFeed = targetText.rfind('\n', std::min<std::uint64_t>(offset, targetText.size()) - 1);
    return lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
  }
  // Offset of the first line feed at or after `offset`; the text length when none follows.
  std::uint64_t lineFeedAtOrAfter(std::uint64_t offset) const {
    const std::size_t lineFeed = targetText.find('\n', std::min<std::uint64_t>(offset, targetText.size()));
    return lineFeed == std::string_view::npos ? targetText.size() : lineFeed;
  }

  void planStructural(std::uint32_t parentRow, std::uint32_t sourceParent, std::uint32_t targetParent,
                      const std::vector<std::uint32_t>& selected, bool streamMode) {
    std::unordered_set<std::uint32_t> insertSet;
    std::unordered_set<std::uint32_t> deleteSet;
    std::unordered_map<std::uint32_t, std::uint32_t> replaceMap;  // target node -> source node
    for (std::uint32_t row : selected) {
      const std::uint32_t sourceNode = sourceNodeOf(session.rows[row]);
      const std::uint32_t targetNode = targetNodeOf(session.rows[row]);
      if (targetNode == kNoIndex) {
        insertSet.insert(sourceNode);
      } else if (sourceNode == kNoIndex) {
        deleteSet.insert(targetNode);
      } else {
        replaceMap.emplace(targetNode, sourceNode);
      }
    }
    // Built from all child rows of the parent, not just the selected ones, because unselected
    // pairs also fix where an insertion belongs. Deleted targets are left out, so nothing gets
    // anchored to an entry that is about to go.
    std::unordered_map<std::uint32_t, std::uint32_t> anchorMap;  // source node -> target node
    const DiffRow& parent = session.rows[parentRow];
    for (std::uint32_t i = 0; i < parent.childRowCount; ++i) {
      const DiffRow& child = session.rows[session.childRows[parent.firstChildRow + i]];
      const std::uint32_t sourceNode = sourceNodeOf(child);
      const std::uint32_t targetNode = targetNodeOf(child);
      if (sourceNode != kNoIndex && targetNode != kNoIndex && !deleteSet.count(targetNode)) {
        anchorMap.emplace(sourceNode, targetNode);
      }
    }

    const std::span<const std::uint32_t> targetChildren = targetDocument.children(targetParent);
    targetList.assign(targetChildren.begin(), targetChildren.end());
    // Both planners treat a smaller position as earlier in the text and take ranges between
    // neighbours, so the list must be in text order.
    std::stable_sort(targetList.begin(), targetList.end(), [this](std::uint32_t left, std::uint32_t right) {
      return targetDocument.nodes[left].entryStart < targetDocument.nodes[right].entryStart;
    });
    std::unordered_map<std::uint32_t, std::size_t> positionOf;
    for (std::size_t k = 0; k < targetList.size(); ++k) positionOf.emplace(targetList[k], k);

    std::vector<std::uint32_t> leading;
    std::map<std::size_t, std::vector<std::uint32_t>> insertsAfter;
    std::size_t lastAnchor = kNone;
    // Files each insertion behind the nearest preceding source sibling that has an anchor. With
    // source X, a, Y and target a, X goes to leading and Y to insertsAfter[0]. Anchors are never
    // deleted entries, so the keys of insertsAfter are always kept positions, and with nothing
    // kept all insertions are in leading.
    for (const std::uint32_t child : sourceDocument.children(sourceParent)) {
      if (auto anchor = anchorMap.find(child); anchor != anchorMap.end()) {
        if (auto position = positionOf.find(anchor->second); position != positionOf.end()) lastAnchor = position->second;
      }
      if (insertSet.count(child)) {
        (lastAnchor == kNone ? leading : insertsAfter[lastAnchor]).push_back(child);
      }
    }
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < targetList.size(); ++k) {
      if (!deleteSet.count(targetList[k])) kept.push_back(k);
    }

    if (streamMode) {
      planStream(leading, insertsAfter, kept, deleteSet, replaceMap);
    } else {
      planContainer(sourceDocument.nodes[sourceParent], targetDocument.nodes[targetParent], leading, insertsAfter, kept,
                    replaceMap);
    }
  }

  void planStream(const std::vector<std::uint32_t>& leading,
                  std::map<std::size_t, std::vector<std::uint32_t>>& insertsAfter, const std::vector<std::size_t>& kept,
                  const std::unordered_set<std::uint32_t>& deleteSet,
                  const std::unordered_map<std::uint32_t, std::uint32_t>& replaceMap) {
    auto linesOf = [this](const std::vector<std::uint32_t>& entries) {
      std::string lines;
      for (std::uint32_t entry : entries) lines.append(entryText(sourceDocument.nodes[entry])).append(lineBreak);
      return lines;
    };
    // No record survives to insert around, so everything behind the byte order mark is replaced.
    // With no insertions this leaves no records at all.
    if (kept.empty()) {
      addEdit(targetDocument.text.bomLength(), targetText.size(), linesOf(leading));
      return;
    }
    if (!leading.empty()) {
      // The insertion goes to the start of the first kept record's line, but never in front of the
      // byte order mark, which shares the first line.
      const std::uint64_t at = std::max<std::uint64_t>(
          lineStart(targetDocument.nodes[targetList[kept.front()]].entryStart), targetDocument.text.bomLength());
      addEdit(at, at, linesOf(leading));
    }
    for (std::size_t k = 0; k < targetList.size(); ++k) {
      const JsonNode& record = targetDocument.nodes[targetList[k]];
      // Searching from the record's last byte skips line feeds inside a record that spans several
      // lines.
      const std::uint64_t lastByte = record.valueEnd > 0 ? record.valueEnd - 1 : 0;
      if (deleteSet.count(targetList[k])) {
        const std::uint64_t lineFeed = lineFeedAtOrAfter(lastByte);
        const std::uint64_t start = std::max<std::uint64_t>(lineStart(record.entryStart), targetDocument.text.bomLength());
        // Takes the line feed along so that no blank line remains; the bound covers a last line
        // that has none.
        addEdit(start, std::min<std::uint64_t>(lineFeed + 1, targetText.size()), "");
        continue;
      }
      if (auto replacement = replaceMap.find(targetList[k]); replacement != replaceMap.end()) {
        const JsonNode& sourceNode = sourceDocument.nodes[replacement->second];
        addEdit(record.valueStart, record.valueEnd, std::string(sourceSlice(sourceNode.valueStart, sourceNode.valueEnd)));
      }
      auto inserts = insertsAfter.find(k);
      if (inserts == insertsAfter.end() || inserts->second.empty()) continue;
      // New lines go in front of the record's line ending, so a "\r\n" stays whole.
      std::uint64_t at = lineFeedAtOrAfter(lastByte);
      // For "{}\r\n" the value ends at 2 and the feed is at 3, so the insertion moves back to 2.
      // The valueEnd test keeps it from stepping into the record.
      if (at < targetText.size() && at > record.valueEnd && targetText[at - 1] == '\r') --at;
      std::string lines;
      for (std::uint32_t entry : inserts->second) lines.append(lineBreak).append(entryText(sourceDocument.nodes[entry]));
      addEdit(at, at, std::move(lines));
    }
  }

  // Separators go between entries only; callers add the commas that join the result to kept
  // neighbours. Reads itemIndent and separator, so planContainer must set both first.
  std::string joinEntries(const std::vector<std::uint32_t>& entries) const {
    std::string joined;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const JsonNode& node = sourceDocument.nodes[entries[i]];
      if (i > 0) joined.append(",").append(separator);
      joined.append(reindent(entryText(node), static_cast<std::int64_t>(itemIndent.size()) -
                                                  indentLength(sourceText, node.entryStart)));
    }
    return joined;
  }

  void planContainer(const JsonNode& sourceParentNode, const JsonNode& targetParentNode,
                     const std::vector<std::uint32_t>& leading,
                     std::map<std::size_t, std::vector<std::uint32_t>>& insertsAfter,
                     const std::vector<std::size_t>& kept,
                     const std::unordered_map<std::uint32_t, std::uint32_t>& replaceMap) {
    // Steps inside the opening and closing bracket, which requires the target parent to be an
    // object or array.
    const std::uint64_t innerStart = targetParentNode.valueStart + 1;
    const std::uint64_t innerEnd = targetParentNode.valueEnd - 1;
    const std::size_t count = targetList.size();
    auto target = [this](std::size_t k) { return targetDocument.nodes[targetList[k]]; };
    auto contains = [](std::string_view text, std::uint64_t start, std::uint64_t end) {
      start = std::min<std::uint64_t>(start, text.size());
      end = std::min<std::uint64_t>(std::max(start, end), text.size());
      return text.substr(start, end - start).find('\n') != std::string_view::npos;
    };
    // The target's own layout decides when it has entries; an empty target borrows the source's. A
    // line feed inside a nested value counts too.
    const bool multiline = count > 0 ? contains(targetText, innerStart, innerEnd)
                                     : contains(sourceText, sourceParentNode.valueStart + 1, sourceParentNode.valueEnd - 1);
    const std::string closeIndent(lineIndent(targetText, targetParentNode.valueStart));
    // New entries follow the first existing entry's line indent; an empty container gets its own
    // indent plus one unit.
    itemIndent = count > 0 ? std::string(lineIndent(targetText, target(0).entryStart)) : closeIndent + indentUnit(targetText);
    separator = multiline ? lineBreak + itemIndent : std::string(" ");
    const std::string comma = "," + separator;
    auto insertsAt = [&insertsAfter](std::size_t k) -> const std::vector<std::uint32_t>* {
      auto found = insertsAfter.find(k);
      return found == insertsAfter.end() || found->second.empty() ? nullptr : &found->second;
    };

    if (kept.empty()) {
      if (leading.empty()) {
        addEdit(innerStart, innerEnd, "");
      } else if (count == 0) {
        addEdit(innerStart, innerEnd,
                multiline ? lineBreak + itemIndent + joinEntries(leading) + lineBreak + closeIndent : joinEntries(leading));
      } else {
        // Swaps the span from first to last entry, leaving the spacing next to the brackets as it
        // was.
        addEdit(target(0).entryStart, target(count - 1).valueEnd, joinEntries(leading));
      }
      return;
    }
    const std::size_t firstKept = kept.front();
    if (firstKept > 0 || !leading.empty()) {
      const std::uint64_t from = firstKept > 0 ? target(0).entryStart : target(firstKept).entryStart;
      // Removes deleted entries at the head along with their commas, up to the first kept one.
      // Dropping 1 from [1, 2, 3] clears offsets 1 to 4 and gives [2, 3].
      addEdit(from, target(firstKept).entryStart, leading.empty() ? std::string() : joinEntries(leading) + comma);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const std::size_t k = kept[i];
      const JsonNode& record = target(k);
      if (auto replacement = replaceMap.find(targetList[k]); replacement != replaceMap.end()) {
        addEdit(record.valueStart, record.valueEnd,
                replacementValue(sourceDocument.nodes[replacement->second], record, false));
      }
      const std::vector<std::uint32_t>* inserts = insertsAt(k);
      if (i + 1 < kept.size()) {
        const std::size_t next = kept[i + 1];
        // Rewrites the gap between two kept entries only if something was deleted or inserted
        // there, so other gaps keep their spacing. Dropping 2 from [1, 2, 3] replaces offsets 2 to
        // 7 with one comma and separator, giving [1, 3].
        if (next > k + 1 || inserts) {
          addEdit(record.valueEnd, target(next).entryStart, inserts ? comma + joinEntries(*inserts) + comma : comma);
        }
        continue;
      }
      // The tail starts right after the last kept value, so the comma before deleted entries goes
      // too: dropping 3 from [1, 2, 3] clears offsets 5 to 8 and gives [1, 2]. Spacing before the
      // closing bracket stays.
      if (k < count - 1 || inserts) {
        const std::uint64_t end = k < count - 1 ? target(count - 1).valueEnd : record.valueEnd;
        addEdit(record.valueEnd, end, inserts ? comma + joinEntries(*inserts) : std::string());
      }
    }
  }

  const JsonSession& session;
  const JsonDocument& sourceDocument;
  const JsonDocument& targetDocument;
  bool sourceIsLeft;
  std::string_view sourceText;
  std::string_view targetText;
  CopyPlan& plan;
  std::string lineBreak;  // the target's
  bool convertBreaks;     // the source writes its line breaks otherwise
  // State of the group being planned.
  std::vector<std::uint32_t> targetList;
  // Set anew by planContainer for each group, as is separator; one planner serves all groups, so
  // neither may be read before that.
  std::string itemIndent;
  std::string separator;
};

}  // namespace

CopyPlan planCopy(const JsonSession& session, Side source, const std::vector<std::uint32_t>& selectedRows) {
  CopyPlan plan;
  const std::unordered_set<std::uint32_t> selection(selectedRows.begin(), selectedRows.end());
  // A selected ancestor covers its descendants.
  std::vector<std::uint32_t> topRows;
  // Walks up the parents until a selected one or the root is reached. Keeping a covered row would
  // edit text inside a range that its ancestor's edit already handles.
  for (std::uint32_t row : selectedRows) {
    bool covered = false;
    for (std::uint32_t up = session.rows[row].parentRow; up != kNoIndex && !covered; up = session.rows[up].parentRow) {
      covered = selection.count(up) > 0;
    }
    if (!covered) topRows.push_back(row);
  }
  // Remembers parents in order of first appearance, since iterating the unordered map would give
  // no defined order for the edits or for which skip reason comes first.
  std::vector<std::uint32_t> parentOrder;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> groups;
  for (std::uint32_t row : topRows) {
    const std::uint32_t parent = session.rows[row].parentRow;
    auto [group, added] = groups.try_emplace(parent);
    if (added) parentOrder.push_back(parent);
    group->second.push_back(row);
  }
  GroupPlanner planner(session, source, plan);
  for (std::uint32_t parent : parentOrder) planner.planGroup(parent, groups[parent]);
  return plan;
}

}  // namespace zt::json
