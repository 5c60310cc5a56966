// What a row of the merged tree is called: its label, which the user sees, and its id, by
// which requests name it. Neither is stored: a big comparison holds hundreds of thousands
// of rows, so both are derived when asked for from the row, its parent row and the nodes.
//
// The label of the root is "$". Below it, a row's label is
//  - below an object row (of either side): the member's key, the left member's when the
//    row has one;
//  - below an array row of one side, or one matched by position: "[k]", k the element's
//    place in its array;
//  - below an array row matched in order: "[i]" when the element is only on the left or in
//    the same place on both sides, "[→j]" when only on the right, "[i→j]" when it moved
//    (i, j its places in the left and right arrays);
//  - below an array row matched by a key field: the field, "=" and the canonical text
//    (valueText) of the element's first scalar member of that name, the left element's
//    when there is one; an element without such a member gives an empty text.
// A row's id is its parent's id followed by "." and the label below an object row, by "["
// the label "]" below an array row matched by key, and by the label alone below other
// array rows. Ids are not escaped: two rows may share one, and the session's findRow then
// gives the first row made.
//
// Reading the key member may read a collapsed element again (see JsonDocument::children),
// so these run on the session's worker thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zt::json {

class JsonSession;

// The row's label and id (row must be a valid index).
std::string rowLabel(const JsonSession& session, std::uint32_t row);
std::string rowId(const JsonSession& session, std::uint32_t row);
// Appends the row's label to out.
void appendRowLabel(const JsonSession& session, std::uint32_t row, std::string& out);
// Appends what the row's id adds to its parent's id (separator, label and closing); the
// root's is its whole id, "$".
void appendIdTail(const JsonSession& session, std::uint32_t row, std::string& out);

// The label and id forms, for naming children whose rows are still being planned. Each
// appends what the child adds to its parent's id; the label is the same text but for the
// separators of memberTail and keyTail.
namespace row_names {
inline constexpr std::string_view kRootId = "$";
// ".key"
inline void memberTail(std::string& out, std::string_view key) { out.append(".").append(key); }
// "[k]"
void indexTail(std::string& out, std::size_t position);
// "[i]", "[→j]" or "[i→j]"; kNoIndex for the side without the element.
void orderTail(std::string& out, std::uint32_t leftPosition, std::uint32_t rightPosition);
// field=value, and "[field=value]" as the tail.
inline void keyLabel(std::string& out, std::string_view field, std::string_view value) {
  out.append(field).append("=").append(value);
}
inline void keyTail(std::string& out, std::string_view field, std::string_view value) {
  out.append("[");
  keyLabel(out, field, value);
  out.append("]");
}
}  // namespace row_names

}  // namespace zt::json
