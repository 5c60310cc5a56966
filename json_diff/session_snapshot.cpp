/*
 * Builds the state of a comparison as one JSON object: facts about both documents, the root row
 * and a first page for each opened row. The rows to open are either the ids in the request, or,
 * when it carries no list, rows that openRows picks level by level from the root within a budget.
 * Both ways fill pages and expandedIds together. Opening may create rows, so the root is read for
 * the totals only after it.
 */
#include "json_diff/session_snapshot.h"

#include <algorithm>

#include "json_diff/row_labels.h"
#include "json_diff/tree_matcher.h"

namespace zt::json {

namespace {

constexpr std::size_t kSnapshotMinLimit = 10;
constexpr std::size_t kSnapshotMaxLimit = 2000;
// Counts the child rows shown by opened rows, not the opened rows themselves.
constexpr std::size_t kOpeningBudget = 120;

bool isOneSided(const DiffRow& row) { return row.status == RowStatus::LeftOnly || row.status == RowStatus::RightOnly; }

// Whether an opened row has anything to show.
bool offersOpening(const DiffRow& row, bool onlyDiff) {
  // For a one-sided row, or when unchanged rows are listed too, having children is enough;
  // otherwise there must also be a difference among them.
  if (!onlyDiff || isOneSided(row)) return row.childRowCount != 0;
  return row.childRowCount != 0 && row.diffLeaves() != 0;
}

bool childWorthOpening(const JsonSession& session, const DiffRow& child, bool onlyDiff) {
  // One-sided containers are not opened automatically; their own status already tells that
  // everything in them is on one side.
  if (!isContainer(child.kind) || isOneSided(child)) return false;
  if (onlyDiff && child.status == RowStatus::Same) return false;
  if (child.expanded) {
    return onlyDiff ? (child.diffLeaves() != 0 && child.childRowCount != 0) : child.childRowCount != 0;
  }
  // The child's rows do not exist yet, so the node's child count decides, without expanding the
  // child just to find out.
  const bool leftHas = child.hasLeft() && session.left.nodes[child.leftNode].childCount > 0;
  const bool rightHas = child.hasRight() && session.right.nodes[child.rightNode].childCount > 0;
  return leftHas || rightHas;
}

}  // namespace

namespace {

// A row chosen by the automatic opening, with the child rows it shows.
struct OpenedRow {
  std::uint32_t row;
  // All children that pass the filter, in child order, not just those of the first page.
  std::vector<std::uint32_t> visible;
};

// Goes breadth first, so rows near the root get their share of the budget before deeper ones.
// Children are queued only from rows that were opened, so an opened row's parent is open too.
std::vector<OpenedRow> openRows(JsonSession& session, const ListingParameters& parameters) {
  std::vector<OpenedRow> opened;
  if (session.rootRow == kNoIndex) return opened;
  std::size_t budget = kOpeningBudget;
  std::vector<std::uint32_t> frontier{session.rootRow};
  while (!frontier.empty()) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t rowIndex : frontier) {
      // Must precede taking the reference to the row; nothing later in this pass expands rows.
      ensureExpanded(session, rowIndex);
      const bool isRoot = rowIndex == session.rootRow;
      const DiffRow& row = session.rows[rowIndex];
      const bool skip = !isContainer(row.kind) || (parameters.onlyDiff && row.status == RowStatus::Same) ||
                        !offersOpening(row, parameters.onlyDiff);
      if (!skip) {
        std::vector<std::uint32_t> visible;
        const ListingFilter filter(parameters);
        for (std::uint32_t i = 0; i < row.childRowCount; ++i) {
          const std::uint32_t child = session.childRows[row.firstChildRow + i];
          if (filter.passes(session, child)) visible.push_back(child);
        }
        // A row opens with all its visible children or not at all. If the root shows 100, 20
        // remain: a child showing 30 is passed over, and a later one showing 15 still opens and
        // leaves 5. The root opens whatever its size, and min then keeps the unsigned budget from
        // wrapping below 0.
        if (isRoot || budget >= visible.size()) {
          budget -= std::min(budget, visible.size());
          for (std::uint32_t child : visible) {
            if (childWorthOpening(session, session.rows[child], parameters.onlyDiff)) next.push_back(child);
          }
          opened.push_back({rowIndex, std::move(visible)});
        }
      }
      if (!isRoot && budget == 0) return opened;
    }
    frontier = std::move(next);
  }
  return opened;
}

}  // namespace

Json buildSnapshot(JsonSession& session, const SnapshotArguments& arguments, const HistoryFlags& history) {
  const ListingParameters parameters = listingParameters(arguments.listing, kSnapshotMinLimit, kSnapshotMaxLimit);
  Json pages = Json::object();
  std::vector<std::string> expandedIds;
  // An id that names no row is skipped. Pages start at 0 here, whatever offset the request gave.
  const auto addPage = [&](const std::string& id) {
    const std::uint32_t row = session.findRow(id);
    if (row == kNoIndex) return false;
    pages[id] = buildPage(session, row, parameters, 0, parameters.limit);
    expandedIds.push_back(id);
    return true;
  };

  if (arguments.expandedIds) {
    // In the given order, so that a child opened below an unopened parent is found once
    // the parent's page has been built.
    for (const std::string& id : *arguments.expandedIds) addPage(id);
    // When none of the requested ids is found, or the list is empty, the root is opened instead.
    if (expandedIds.empty()) addPage("$");
  } else {
    // The opening has already filtered the children of each row it opens; their pages are
    // cut from those lists rather than filtered a second time.
    for (const OpenedRow& opened : openRows(session, parameters)) {
      const std::string id = rowId(session, opened.row);
      pages[id] = pageOfVisible(session, opened.row, opened.visible, 0, parameters.limit, parameters.onlyDiff);
      expandedIds.push_back(id);
    }
  }

  // Without a root row the answer still has its full form, with a null root and a total of 0.
  const DiffRow* root = session.rootRow == kNoIndex ? nullptr : &session.rows[session.rootRow];
  Json overrides = Json::object();
  for (const auto& [id, choice] : session.overrides) overrides[id] = choice;
  return Json{{"kind", "ok"},
              {"format", session.isStream() ? "ndjson" : "json"},
              {"leftPath", session.left.pathText},
              {"rightPath", session.right.pathText},
              {"leftName", session.left.name},
              {"rightName", session.right.name},
              {"leftSize", session.left.text.length()},
              {"rightSize", session.right.text.length()},
              {"elapsedMs", session.elapsedMs},
              {"dirty", Json{{"a", session.left.dirty}, {"b", session.right.dirty}}},
              {"canUndo", Json{{"a", history.canUndoLeft}, {"b", history.canUndoRight}}},
              {"canRedo", Json{{"a", history.canRedoLeft}, {"b", history.canRedoRight}}},
              {"overrides", std::move(overrides)},
              {"diffLeafTotal", root == nullptr ? 0 : root->diffLeaves()},
              {"root", root == nullptr ? Json(nullptr) : rowJson(session, session.rootRow, parameters.onlyDiff)},
              {"expandedIds", expandedIds},
              {"pages", std::move(pages)}};
}

}  // namespace zt::json
