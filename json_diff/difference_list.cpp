#include "json_diff/difference_list.h"

#include <algorithm>

#include "json_diff/row_labels.h"
#include "json_diff/tree_matcher.h"

namespace zt::json {

namespace {

// Rows that differ, depth first: a changed container with child rows stands for its
// children; a type change and an added or removed subtree count once. The statusFilter and
// the query of `parameters` prune whole subtrees; their onlyDiff is ignored.
std::vector<std::uint32_t> differenceList(const JsonSession& session, const ListingParameters& parameters) {
  std::vector<std::uint32_t> list;
  if (session.rootRow == kNoIndex) return list;
  ListingParameters pruning = parameters;
  pruning.onlyDiff = true;  // only rows that differ are ever listed
  const ListingFilter filter(pruning);
  // Depth first with an explicit stack (children pushed in reverse) so deep documents
  // cannot exhaust the call stack.
  std::vector<std::uint32_t> pending{session.rootRow};
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    const DiffRow& row = session.rows[index];
    if (row.status == RowStatus::Same) continue;
    if (!filter.passes(session, index)) continue;
    if (row.status == RowStatus::Changed && isContainer(row.kind) && row.expanded && row.childRowCount > 0) {
      for (std::uint32_t i = row.childRowCount; i > 0; --i) {
        pending.push_back(session.childRows[row.firstChildRow + i - 1]);
      }
      continue;
    }
    list.push_back(index);
  }
  return list;
}

// The place in list of the first row whose id is `id`, or list.size().
std::size_t placeOfId(const JsonSession& session, const std::vector<std::uint32_t>& list, const std::string& id) {
  const std::uint32_t named = session.findRow(id);
  if (named == kNoIndex) return list.size();
  // While no two rows share an id, the row found is the only one to look for; else each
  // listed row's id is derived, its parent's once for a run of siblings.
  if (!session.rowById.idsRepeat()) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), named) - list.begin());
  }
  std::uint32_t parent = kNoIndex;
  std::string parentId;
  std::string rowName;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const DiffRow& row = session.rows[list[i]];
    if (row.parentRow == kNoIndex) {
      if (id == row_names::kRootId) return i;
      continue;
    }
    if (row.parentRow != parent) {
      parent = row.parentRow;
      parentId = rowId(session, parent);
    }
    rowName = parentId;
    appendIdTail(session, list[i], rowName);
    if (rowName == id) return i;
  }
  return list.size();
}

}  // namespace

Json stepToDifference(JsonSession& session, const ListingParameters& parameters, const std::string& currentId,
                      bool backwards) {
  const std::vector<std::uint32_t> list = differenceList(session, parameters);
  if (list.empty()) {
    return Json{{"targetId", nullptr}, {"index", -1}, {"total", 0}, {"ancestorIds", Json::array()},
                {"pages", Json::object()}};
  }
  const std::size_t total = list.size();
  std::size_t position = backwards ? total - 1 : 0;
  if (!currentId.empty()) {
    if (const std::size_t i = placeOfId(session, list, currentId); i < total) {
      position = backwards ? (i + total - 1) % total : (i + 1) % total;
    }
  }
  const std::uint32_t targetRow = list[position];
  std::vector<std::uint32_t> path;
  for (std::uint32_t row = targetRow; row != kNoIndex; row = session.rows[row].parentRow) path.push_back(row);
  std::reverse(path.begin(), path.end());

  Json ancestorIds = Json::array();
  Json pages = Json::object();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const std::uint32_t row = path[i];
    ensureExpanded(session, row);
    const std::size_t before = countPassingBefore(session, row, path[i + 1], parameters);
    const std::size_t offset = before / parameters.limit * parameters.limit;
    const std::string id = rowId(session, row);
    ancestorIds.push_back(id);
    pages[id] = buildPage(session, row, parameters, offset, parameters.limit);
  }
  return Json{{"targetId", rowId(session, targetRow)}, {"index", position}, {"total", total},
              {"ancestorIds", ancestorIds}, {"pages", pages}};
}

}  // namespace zt::json
