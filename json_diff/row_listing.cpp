/*
 * Turns rows of the comparison into JSON and decides which rows a listing shows. A request's
 * arguments become ListingParameters, and a ListingFilter built from them tests a child row first
 * by its filter bits and then by the text query. The rows that pass are named from their parent's
 * id and written with a short preview of each side. buildPage filters the children itself, while
 * pageOfVisible takes a list filtered beforehand. A row has to be expanded before its child rows
 * are read, so buildPage and countPassingBefore begin with that step.
 */
#include "json_diff/row_listing.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "json_diff/row_labels.h"
#include "json_diff/tree_matcher.h"
#include "text/ascii_case.h"

namespace zt::json {

namespace {

// Counts the bytes of a string's decoded text before quotes, escapes and the ellipsis are added,
// so a finished preview can be somewhat longer.
constexpr std::size_t kPreviewBytes = 160;
// A container's preview holds its first members up to about this size, each key or string
// in it cut shorter, so that several members fit in an outline cell.
constexpr std::size_t kContainerPreviewBytes = 100;
constexpr std::size_t kMemberPreviewBytes = 40;

// Case-insensitive (ASCII) search for an already lower-cased needle. A search runs for
// every row of a big array, so nothing is built per call: the places of the needle's first
// byte, in either case, are found with memchr and only there is the rest compared.
bool containsLowered(std::string_view haystack, std::string_view loweredNeedle) {
  // Besides matching everything, this return guards the front() call below, which needs at least
  // one byte.
  if (loweredNeedle.empty()) return true;
  // Keeps the unsigned subtraction below from wrapping.
  if (haystack.size() < loweredNeedle.size()) return false;
  const std::size_t last = haystack.size() - loweredNeedle.size();  // where a match starts at the latest
  // Looks only at places where the whole needle still fits. With 10 bytes of haystack and a needle
  // of 3, last is 7, so a search from 0 scans 8 bytes. This bound is also what keeps matchesAt
  // inside the haystack.
  const auto next = [&](char byte, std::size_t from) {
    if (from > last) return std::string_view::npos;
    const void* found = std::memchr(haystack.data() + from, byte, last + 1 - from);
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
  };
  // Starts at 1 because memchr has already matched the first byte.
  const auto matchesAt = [&](std::size_t at) {
    for (std::size_t i = 1; i < loweredNeedle.size(); ++i) {
      if (text::lowerAscii(haystack[at + i]) != loweredNeedle[i]) return false;
    }
    return true;
  };
  const char lower = loweredNeedle.front();
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
  std::size_t nextLower = next(lower, 0);
  // A first byte that is no lower-case letter has one form only, so the second search stays at
  // npos and never runs.
  std::size_t nextUpper = upper == lower ? std::string_view::npos : next(upper, 0);
  // Merges the two searches in order of place; npos is the largest value, so min picks whichever
  // still has a hit. For "ab" in "xAcab" the hits are 3 (lower) and 1 (upper): place 1 fails on
  // 'c', the upper search then finds nothing more, and place 3 matches. Only the search that gave
  // the place moves on, so neither scans a stretch twice.
  while (true) {
    const std::size_t at = std::min(nextLower, nextUpper);
    if (at == std::string_view::npos) return false;
    if (matchesAt(at)) return true;
    if (at == nextLower) nextLower = next(lower, at + 1);
    if (at == nextUpper) nextUpper = next(upper, at + 1);
  }
}

const char* kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Object:
      return "object";
    case NodeKind::Array:
      return "array";
    default:
      return "value";
  }
}

const char* statusName(RowStatus status) {
  switch (status) {
    case RowStatus::Same:
      return "same";
    case RowStatus::Changed:
      return "changed";
    case RowStatus::Type:
      return "type";
    case RowStatus::LeftOnly:
      return "leftOnly";
    case RowStatus::RightOnly:
      return "rightOnly";
  }
  return "same";
}

const char* modeName(ArrayMode mode) {
  switch (mode) {
    case ArrayMode::Key:
      return "key";
    case ArrayMode::Order:
      return "order";
    case ArrayMode::Position:
      return "position";
  }
  return "order";
}

// A side without the element becomes JSON null, which is how a reader of the row tells that it is
// missing there.
Json sideInfo(const JsonDocument& document, std::uint32_t node) {
  if (node == kNoIndex) return nullptr;
  const JsonNode& value = document.nodes[node];
  return Json{{"kind", kindName(value.kind)},     {"preview", previewText(document, node)},
              {"childCount", value.childCount},   {"from", value.valueStart},
              {"to", value.valueEnd},             {"entryFrom", value.entryStart}};
}

// The kNoIndex test must come first, since the index is used on nodes right after it.
bool isScalarNode(const JsonDocument& document, std::uint32_t node) {
  return node != kNoIndex && !document.nodes[node].isContainer();
}

}  // namespace

ListingParameters listingParameters(const ListingArguments& arguments, std::size_t minLimit, std::size_t maxLimit) {
  ListingParameters parameters;
  parameters.onlyDiff = arguments.onlyDiff;
  parameters.statusFilter = arguments.statusFilter;
  parameters.query = arguments.query;
  for (char& c : parameters.query) c = text::lowerAscii(c);
  // The limit stays signed until it is clamped. With bounds 10 and 2000, -5 gives 10 and 5000
  // gives 2000; cast first, -5 would turn into a huge size and give 2000. minLimit must not exceed
  // maxLimit, as std::clamp requires.
  const std::int64_t limit = arguments.limit.value_or(static_cast<std::int64_t>(parameters.limit));
  parameters.limit = static_cast<std::size_t>(
      std::clamp<std::int64_t>(limit, static_cast<std::int64_t>(minLimit), static_cast<std::int64_t>(maxLimit)));
  parameters.offset = static_cast<std::size_t>(std::max<std::int64_t>(0, arguments.offset));
  return parameters;
}

// Tries the row's own label, then its scalar values, and only then what lies below it, stopping at
// the first match.
bool matchesQuery(const JsonSession& session, std::uint32_t rowIndex, std::string_view loweredQuery, bool onlyDiff) {
  if (loweredQuery.empty()) return true;
  const DiffRow& row = session.rows[rowIndex];
  // ListingFilter has already applied this test to the row it was asked about; here it matters for
  // the descendants reached by the recursion, where an unchanged one must not keep its ancestors
  // in the listing.
  if (onlyDiff && row.status == RowStatus::Same) return false;
  // Short labels stay in the string itself: no allocation per row searched.
  std::string label;
  appendRowLabel(session, rowIndex, label);
  if (containsLowered(label, loweredQuery)) return true;
  // Scalars are searched in their preview form, so a string's quotes and written-out escapes are
  // part of the text searched.
  if (isScalarNode(session.left, row.leftNode) &&
      containsLowered(previewText(session.left, row.leftNode), loweredQuery)) {
    return true;
  }
  if (isScalarNode(session.right, row.rightNode) &&
      containsLowered(previewText(session.right, row.rightNode), loweredQuery)) {
    return true;
  }
  if (!isContainer(row.kind)) return false;
  // An expanded row has child rows with labels and statuses of their own, so the answer comes from
  // them alone and the raw text is not consulted.
  if (row.expanded) {
    for (std::uint32_t i = 0; i < row.childRowCount; ++i) {
      if (matchesQuery(session, session.childRows[row.firstChildRow + i], loweredQuery, onlyDiff)) return true;
    }
    return false;
  }
  // Unopened subtrees are searched as text rather than by building their rows.
  if (row.hasLeft() && containsLowered(session.left.rawText(session.left.nodes[row.leftNode]), loweredQuery)) {
    return true;
  }
  return row.hasRight() && containsLowered(session.right.rawText(session.right.nodes[row.rightNode]), loweredQuery);
}

// Works out the answer for all 64 values of the six filter bits. The onlyDiff and status tests are
// therefore fixed from here on, while the query is read through the reference at each passes call,
// so the parameters must outlive the filter and stay unchanged.
ListingFilter::ListingFilter(const ListingParameters& parameters) : parameters(parameters) {
  for (std::size_t bits = 0; bits < passing.size(); ++bits) passing[bits] = bitsPass(static_cast<std::uint8_t>(bits));
}

bool ListingFilter::passes(const JsonSession& session, std::uint32_t rowIndex) const {
  // Rows past the end of session.rowFilter have no stored bits, so theirs are computed on the
  // spot.
  const std::uint8_t bits = rowIndex < session.rowFilter.size() ? session.rowFilter[rowIndex]
                                                                 : rowFilterBits(session.rows[rowIndex]);
  // The mask keeps the index within the 64 entries. This lookup comes before the query because a
  // text search may walk a whole subtree.
  if (!passing[bits & 63]) return false;
  return parameters.query.empty() || matchesQuery(session, rowIndex, parameters.query, parameters.onlyDiff);
}

// A row passes by its own status or by a flag for something below it. With the filter "leftOnly",
// a changed object passes when kRemovedBelow is set, so the path down to the removed member stays
// visible.
bool ListingFilter::bitsPass(std::uint8_t bits) const {
  const RowStatus status = static_cast<RowStatus>(bits & row_filter::kStatusMask);
  if (parameters.onlyDiff && status == RowStatus::Same) return false;
  const std::string& filter = parameters.statusFilter;
  if (filter == "changed") return status == RowStatus::Changed || status == RowStatus::Type || (bits & row_filter::kChangedBelow) != 0;
  if (filter == "leftOnly") return status == RowStatus::LeftOnly || (bits & row_filter::kRemovedBelow) != 0;
  if (filter == "rightOnly") return status == RowStatus::RightOnly || (bits & row_filter::kAddedBelow) != 0;
  // Other filter texts, the default "all" among them, restrict nothing further.
  return true;
}

namespace {

// text cut to at most `limit` bytes, never inside a UTF-8 sequence, with line feeds, returns
// and tabs written as \n, \r and \t, and "…" when it was cut.
std::string oneLine(std::string_view text, std::size_t limit) {
  bool cut = false;
  if (text.size() > limit) {
    // text[end] is the first byte left out, and it exists because the text is longer than the
    // limit. If a two-byte character fills bytes 39 and 40 and the limit is 40, byte 40 is a
    // continuation byte, so end drops to 39 and the character is left out whole. The step bound
    // stops a malformed run of continuation bytes from pulling the cut far back.
    std::size_t end = limit;
    // Back up to the sequence's lead byte.
    for (int step = 0; end > 0 && step < 4 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++step) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string line;
  line.reserve(text.size() + 4);
  for (char c : text) {
    switch (c) {
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      case '\t':
        line += "\\t";
        break;
      // Quotes and backslashes pass unchanged: the result is for display and need not parse as
      // JSON.
      default:
        line += c;
    }
  }
  if (cut) line += "\u2026";
  return line;
}

// A key as a member preview shows it: bare when it reads as a name (id, _rev, $ref), else
// in quotes.
std::string keyPreview(std::string_view key) {
  const auto isNameByte = [](char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || (!first && c >= '0' && c <= '9');
  };
  // An empty key is quoted, as otherwise nothing would stand before the colon. A digit is accepted
  // after the first byte only: a1 stays bare, "1a" is quoted.
  bool bare = !key.empty();
  for (std::size_t i = 0; bare && i < key.size(); ++i) bare = isNameByte(key[i], i == 0);
  return bare ? std::string(key) : "\"" + oneLine(key, kMemberPreviewBytes) + "\"";
}

// A member's value inside its container's preview: scalars as in their own preview but
// shorter, containers only as brackets, so that a preview never reads below one level.
std::string memberValuePreview(const JsonDocument& document, std::uint32_t node) {
  const JsonNode& value = document.nodes[node];
  switch (value.kind) {
    case NodeKind::Object:
      return value.childCount == 0 ? "{}" : "{\u2026}";
    case NodeKind::Array:
      return value.childCount == 0 ? "[]" : "[\u2026]";
    case NodeKind::String:
      return "\"" + oneLine(document.stringText(node), kMemberPreviewBytes) + "\"";
    // Null, booleans and numbers only. Containers have been dealt with above, so previewText
    // cannot lead back into containerPreview.
    default:
      return previewText(document, node);
  }
}

// {id: 7, name: "Hamburg", …}: the first members that fit in about kContainerPreviewBytes,
// "…" for the rest. Reads the container's children, so a collapsed one is read again from the text.
std::string containerPreview(const JsonDocument& document, std::uint32_t node) {
  const bool object = document.nodes[node].kind == NodeKind::Object;
  std::string preview = object ? "{" : "[";
  const std::span<const std::uint32_t> children = document.children(node);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const std::uint32_t child = children[i];
    std::string member = i == 0 ? "" : ", ";
    if (object) member += keyPreview(document.keyText(document.nodes[child])) + ": ";
    member += memberValuePreview(document, child);
    // The first member goes in whatever its size, so a container with children shows at least one.
    // After that, 90 bytes plus a member of 9 fit, while 90 plus 12 end the loop, which also
    // spares formatting the rest of a big container. The ellipsis and closing bracket are not
    // counted.
    if (i > 0 && preview.size() + member.size() > kContainerPreviewBytes) {
      preview += ", \u2026";
      break;
    }
    preview += member;
  }
  preview += object ? "}" : "]";
  return preview;
}

}  // namespace

std::string previewText(const JsonDocument& document, std::uint32_t node) {
  const JsonNode& value = document.nodes[node];
  switch (value.kind) {
    case NodeKind::Object:
    case NodeKind::Array:
      return containerPreview(document, node);
    case NodeKind::Null:
      return "null";
    case NodeKind::Boolean:
      return value.hasFlag(node_flag::kTrue) ? "true" : "false";
    case NodeKind::Number:
      // The number as written in the document, so no digits are lost to a conversion.
      return std::string(document.rawText(value));
    case NodeKind::String:
      break;
  }
  return "\"" + oneLine(document.stringText(node), kPreviewBytes) + "\"";
}

namespace {

// rowJson of a row whose id is known.
Json namedRowJson(const JsonSession& session, std::uint32_t rowIndex, std::string id, bool onlyDiff) {
  const DiffRow& row = session.rows[rowIndex];
  Json out{{"id", std::move(id)},
           {"label", rowLabel(session, rowIndex)},
           {"kind", kindName(row.kind)},
           {"status", statusName(row.status)},
           {"hasChildren", hasChildren(session, row, onlyDiff)},
           {"counts", Json{{"changed", row.changed}, {"added", row.added}, {"removed", row.removed}}},
           {"a", sideInfo(session.left, row.leftNode)},
           {"b", sideInfo(session.right, row.rightNode)}};
  // "match" and "orderDiffers" are written only where they apply, so a reader must take a missing
  // "orderDiffers" as false.
  if (row.arrayMatch != kNoIndex && row.arrayMatch < session.arrayMatches.size()) {
    const ArrayMatch& match = session.arrayMatches[row.arrayMatch];
    Json described{{"mode", modeName(match.mode)}, {"candidates", match.candidates}, {"auto", match.automatic}};
    if (!match.field.empty()) described["field"] = match.field;
    out["match"] = std::move(described);
    if (match.orderDiffers) out["orderDiffers"] = true;
  }
  return out;
}

// The rows of a page, named from their parent's id rather than each from the root up.
class PageItems {
 public:
  PageItems(const JsonSession& session, std::uint32_t parent, bool onlyDiff)
      : session(session), parentId(rowId(session, parent)), onlyDiff(onlyDiff) {}
  // The child must be a child row of the parent given to the constructor, since its tail is
  // appended to that id: "$.list" and "[3]" give "$.list[3]".
  void add(std::uint32_t child) {
    std::string id = parentId;
    appendIdTail(session, child, id);
    items.push_back(namedRowJson(session, child, std::move(id), onlyDiff));
  }
  std::size_t size() const { return items.size(); }

  const JsonSession& session;
  const std::string parentId;
  const bool onlyDiff;
  // Starts as an array because a default Json is null, and an empty page must give [].
  Json items = Json::array();
};

}  // namespace

Json rowJson(const JsonSession& session, std::uint32_t rowIndex, bool onlyDiff) {
  return namedRowJson(session, rowIndex, rowId(session, rowIndex), onlyDiff);
}

// The page is cut by the offset and limit arguments; those inside parameters are not read here.
Json buildPage(JsonSession& session, std::uint32_t rowIndex, const ListingParameters& parameters, std::size_t offset,
               std::size_t limit) {
  // May create the child rows, so the row and its child range are read only afterwards.
  ensureExpanded(session, rowIndex);
  const DiffRow& row = session.rows[rowIndex];
  const std::uint32_t first = row.firstChildRow;
  const std::uint32_t count = row.childRowCount;
  PageItems items(session, rowIndex, parameters.onlyDiff);
  std::size_t passing = 0;
  const ListingFilter filter(parameters);
  // Runs to the last child even when the page is full, because filteredTotal needs the whole
  // count. With offset 2, limit 2 and five passing children, the page holds the third and fourth
  // and the total is 5.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t child = session.childRows[first + i];
    if (!filter.passes(session, child)) continue;
    if (passing >= offset && items.size() < limit) items.add(child);
    ++passing;
  }
  return Json{{"parentId", items.parentId}, {"totalChildren", count}, {"filteredTotal", passing},
              {"offset", offset},           {"limit", limit},         {"items", std::move(items.items)}};
}

// Does not expand the row, so the caller must have done so. An offset past the end of visible
// gives an empty page with the totals still filled in.
Json pageOfVisible(const JsonSession& session, std::uint32_t rowIndex, const std::vector<std::uint32_t>& visible,
                   std::size_t offset, std::size_t limit, bool onlyDiff) {
  PageItems items(session, rowIndex, onlyDiff);
  for (std::size_t at = offset; at < visible.size() && items.size() < limit; ++at) items.add(visible[at]);
  const DiffRow& row = session.rows[rowIndex];
  return Json{{"parentId", items.parentId}, {"totalChildren", row.childRowCount}, {"filteredTotal", visible.size()},
              {"offset", offset},           {"limit", limit},                     {"items", std::move(items.items)}};
}

// Gives the child's zero-based place in the filtered listing. For children 4, 7, 9 and 12 with 7
// filtered out, child 12 is at 2.
std::size_t countPassingBefore(JsonSession& session, std::uint32_t rowIndex, std::uint32_t childRow,
                               const ListingParameters& parameters) {
  ensureExpanded(session, rowIndex);
  const DiffRow& row = session.rows[rowIndex];
  std::size_t passing = 0;
  const ListingFilter filter(parameters);
  for (std::uint32_t i = 0; i < row.childRowCount; ++i) {
    const std::uint32_t child = session.childRows[row.firstChildRow + i];
    // Compared before filtering, so childRow need not pass itself. If it is not among the
    // children, all passing ones are counted.
    if (child == childRow) break;
    if (filter.passes(session, child)) ++passing;
  }
  return passing;
}

}  // namespace zt::json
