#include "json_diff/row_labels.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <vector>

#include "json_diff/array_alignment.h"
#include "json_diff/json_session.h"
#include "json_diff/scalar_values.h"

namespace zt::json {

namespace row_names {

namespace {

void appendNumber(std::string& out, std::size_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void indexTail(std::string& out, std::size_t position) {
  out.append("[");
  appendNumber(out, position);
  out.append("]");
}

void orderTail(std::string& out, std::uint32_t leftPosition, std::uint32_t rightPosition) {
  if (rightPosition == kNoIndex || rightPosition == leftPosition) {
    indexTail(out, leftPosition);
    return;
  }
  out.append("[");
  if (leftPosition != kNoIndex) appendNumber(out, leftPosition);
  out.append("\u2192");
  appendNumber(out, rightPosition);
  out.append("]");
}

}  // namespace row_names

namespace {

// How the children of a row are named.
enum class ChildNames { Members, Positions, Order, Keys };

ChildNames childNamesOf(const JsonSession& session, const DiffRow& parent) {
  if (parent.kind == NodeKind::Object) return ChildNames::Members;
  if (!parent.hasLeft() || !parent.hasRight() || parent.arrayMatch >= session.arrayMatches.size()) {
    return ChildNames::Positions;
  }
  switch (session.arrayMatches[parent.arrayMatch].mode) {
    case ArrayMode::Key:
      return ChildNames::Keys;
    case ArrayMode::Order:
      return ChildNames::Order;
    case ArrayMode::Position:
      break;
  }
  return ChildNames::Positions;
}

// The place of node among the children of container. Children of a container are made in
// document order, so their node indices rise (also when read again from the text, which
// appends them): a binary search finds it, and a scan is kept for a store that breaks this.
std::uint32_t positionIn(const JsonDocument& document, std::uint32_t container, std::uint32_t node) {
  const std::span<const std::uint32_t> children = document.children(container);
  auto found = std::lower_bound(children.begin(), children.end(), node);
  if (found == children.end() || *found != node) found = std::find(children.begin(), children.end(), node);
  return found == children.end() ? kNoIndex : static_cast<std::uint32_t>(found - children.begin());
}

// Appends the label of a row that has a parent, named as names says.
void appendChildLabel(const JsonSession& session, const DiffRow& row, const DiffRow& parent, ChildNames names,
                      std::string& out) {
  switch (names) {
    case ChildNames::Members: {
      const JsonDocument& document = row.hasLeft() ? session.left : session.right;
      out.append(document.keyText(document.nodes[row.hasLeft() ? row.leftNode : row.rightNode]));
      return;
    }
    case ChildNames::Positions:
      row_names::indexTail(out, row.hasLeft() ? positionIn(session.left, parent.leftNode, row.leftNode)
                                              : positionIn(session.right, parent.rightNode, row.rightNode));
      return;
    case ChildNames::Order:
      row_names::orderTail(out, row.hasLeft() ? positionIn(session.left, parent.leftNode, row.leftNode) : kNoIndex,
                           row.hasRight() ? positionIn(session.right, parent.rightNode, row.rightNode) : kNoIndex);
      return;
    case ChildNames::Keys: {
      const std::string& field = session.arrayMatches[parent.arrayMatch].field;
      const JsonDocument& document = row.hasLeft() ? session.left : session.right;
      const std::uint32_t member = scalarMember(document, row.hasLeft() ? row.leftNode : row.rightNode, field);
      row_names::keyLabel(out, field, member == kNoIndex ? std::string() : valueText(document, member));
      return;
    }
  }
}

// Appends the row's label, with the separator and closing of its id when asked for.
void appendName(const JsonSession& session, std::uint32_t rowIndex, bool asIdTail, std::string& out) {
  const DiffRow& row = session.rows[rowIndex];
  if (row.parentRow == kNoIndex) {
    out.append(row_names::kRootId);
    return;
  }
  const DiffRow& parent = session.rows[row.parentRow];
  const ChildNames names = childNamesOf(session, parent);
  if (asIdTail && names == ChildNames::Members) out.append(".");
  if (asIdTail && names == ChildNames::Keys) out.append("[");
  appendChildLabel(session, row, parent, names, out);
  if (asIdTail && names == ChildNames::Keys) out.append("]");
}

}  // namespace

void appendRowLabel(const JsonSession& session, std::uint32_t row, std::string& out) {
  appendName(session, row, false, out);
}

void appendIdTail(const JsonSession& session, std::uint32_t row, std::string& out) {
  appendName(session, row, true, out);
}

std::string rowLabel(const JsonSession& session, std::uint32_t row) {
  std::string label;
  appendRowLabel(session, row, label);
  return label;
}

std::string rowId(const JsonSession& session, std::uint32_t row) {
  // From the root down, without recursion: documents nest a thousand levels deep.
  std::vector<std::uint32_t> path;
  for (std::uint32_t at = row; at != kNoIndex; at = session.rows[at].parentRow) path.push_back(at);
  std::string id;
  for (auto at = path.rbegin(); at != path.rend(); ++at) appendIdTail(session, *at, id);
  return id;
}

}  // namespace zt::json
