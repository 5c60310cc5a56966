/*
 * Turns the comparison of an open database pair into one HTML page. exportReport checks the
 * request, opens the output, has openSqlite rebuild the list of pairs, counts their statuses, and
 * then writes the head, the cards, one table row per pair and a section for each changed structure
 * fetched through compareStructure. The helpers above it each turn a piece of that JSON into an
 * HTML fragment, and text taken from the databases is escaped inside them, so their results are
 * joined as they are. The status strings link three places that must agree: the JSON, the badge
 * table and the "st-" classes in the style sheet.
 */
#include "sqlite_diff/html_report.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/local_time.h"
#include "platform/open_inputs.h"
#include "platform/output_file.h"
#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/structure_compare.h"
#include "text/html_escape.h"

namespace zt::sqlite {

namespace {

// Fills a cell that has no value to show, so that it cannot be mistaken for zero or for empty
// text.
constexpr std::string_view kEmDash = "\xE2\x80\x94";
constexpr std::string_view kPairArrow = " \xE2\x86\x94 ";  // " ↔ "
constexpr std::string_view kMinus = "\xE2\x88\x92";        // "−", as the pages write it

// The status colours are the pages' own (amber changed, red left only, green right only,
// grey for what cannot be compared), light and dark, so a report reads like the window.
constexpr std::string_view kHead =
    "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<title>Zentrel database comparison</title>\n"
    "<style>\n"
    ":root{--bg:#f4f6f9;--surface:#fff;--surface-2:#f0f2f6;--text:#1b2230;--muted:#535c6b;--border:#d5dae2;"
    "--changed-fill:#fff3d1;--changed-text:#7a4d00;--left-fill:#fde6e6;--left-text:#9f1c1c;"
    "--right-fill:#e1f5e6;--right-text:#16652d;--grey-fill:#eceef2;--grey-text:#4f5662}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#14171c;--surface:#1c2027;--surface-2:#232830;--text:#e5e8ed;"
    "--muted:#a2abb8;--border:#323943;--changed-fill:#3a2f12;--changed-text:#f4cd6b;--left-fill:#3d1c1f;"
    "--left-text:#ffa3a3;--right-fill:#15331e;--right-text:#84df9d;--grey-fill:#2a2f37;--grey-text:#b3bac4}}\n"
    "body{font-family:system-ui,'Segoe UI','Cantarell','Noto Sans',sans-serif;margin:28px;color:var(--text);"
    "background:var(--bg);line-height:1.5}\n"
    "h1{margin:0 0 8px;font-size:22px}h2{margin:28px 0 8px;font-size:17px}h3{margin:20px 0 6px;font-size:15px}\n"
    "h4{margin:10px 0 4px;font-size:13px;color:var(--muted)}\n"
    ".meta{display:grid;grid-template-columns:max-content 1fr;gap:2px 12px;font-size:13px;color:var(--muted);"
    "margin:0 0 16px}.meta dt{font-weight:600}.meta dd{margin:0;overflow-wrap:anywhere}\n"
    ".cards{display:flex;gap:12px;flex-wrap:wrap;margin-bottom:18px}\n"
    ".card{background:var(--surface);border:1px solid var(--border);border-radius:8px;padding:10px 16px;"
    "min-width:110px}.card .n{font-size:20px;font-weight:700;background:none}.card .l{font-size:12px;color:var(--muted)}\n"
    "table{width:100%;border-collapse:collapse;background:var(--surface);border:1px solid var(--border);"
    "font-size:13px;margin-bottom:16px}\n"
    "th,td{padding:7px 10px;border-bottom:1px solid var(--border);text-align:left;vertical-align:top}\n"
    "th{background:var(--surface-2);font-weight:600}td.num,th.num{text-align:right;white-space:nowrap}\n"
    ".status{display:inline-block;padding:0 8px;border-radius:10px;font-weight:600;white-space:nowrap}\n"
    ".st-same{color:var(--muted)}.st-different{background:var(--changed-fill);color:var(--changed-text)}\n"
    ".st-leftOnly{background:var(--left-fill);color:var(--left-text)}"
    ".st-rightOnly{background:var(--right-fill);color:var(--right-text)}\n"
    ".st-unavailable{background:var(--grey-fill);color:var(--grey-text)}.muted{color:var(--muted)}\n"
    "pre{background:var(--surface-2);padding:8px;border-radius:6px;font-size:12px;overflow:auto;margin:0;"
    "white-space:pre-wrap}\n"
    "</style>\n</head>\n<body>\n"
    "<h1>Zentrel database comparison</h1>\n";

// An absent key, a null and a value of another type all give an empty string, which callers read
// as "not there".
std::string textOf(const Json& item, const char* key) {
  auto found = item.find(key);
  return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only a JSON true counts; a number or the text "true" gives false.
bool isTrue(const Json& item, const char* key) {
  auto found = item.find(key);
  return found != item.end() && found->is_boolean() && found->get<bool>();
}

// A count with a comma between groups of three digits: 1234567 gives "1,234,567".
std::string groupedCount(std::int64_t count) {
  // The digits are grouped without the sign, so a minus cannot shift the commas; the sign is put
  // back at the end.
  std::string digits = std::to_string(count < 0 ? -count : count);
  std::string grouped;
  for (std::size_t index = 0; index < digits.size(); ++index) {
    // A comma goes in where the digits still to come are a multiple of three: in 1234567 before
    // index 1 (six left) and index 4 (three left). The index test keeps "123" from starting with a
    // comma.
    if (index > 0 && (digits.size() - index) % 3 == 0) grouped += ',';
    grouped += digits[index];
  }
  return count < 0 ? std::string(kMinus) + grouped : grouped;
}

// The row count of one side, or nothing when the overview has none (a side that lacks the
// table, a virtual or unreadable table).
std::optional<std::int64_t> rowCount(const Json& item, std::size_t side) {
  // The array holds the left count at index 0 and the right at index 1. A short array or a null
  // entry means unknown, which is kept apart from a count of 0.
  auto records = item.find("records");
  if (records == item.end() || !records->is_array() || records->size() <= side) return std::nullopt;
  const Json& count = (*records)[side];
  if (!count.is_number_integer()) return std::nullopt;
  return count.get<std::int64_t>();
}

// A table with no rows shows "0"; the dash is only for a count that is unknown.
std::string rowsCell(std::optional<std::int64_t> count) {
  return count ? groupedCount(*count) : std::string(kEmDash);
}

// How the right side's row count moved from the left's: "+12", "−3", or nothing.
std::string rowChange(std::optional<std::int64_t> left, std::optional<std::int64_t> right) {
  // With one count unknown there is no difference to state, and an unchanged count needs no note.
  if (!left || !right || *left == *right) return {};
  std::int64_t change = *right - *left;
  // groupedCount brings its own minus, so only the plus is added here: 1500 rows on the left and
  // 300 on the right give "(−1,200)".
  return " <span class=\"muted\">(" + (change > 0 ? "+" + groupedCount(change) : groupedCount(change)) + ")</span>";
}

// The name a pair goes by: one name, or both when the sides spell it differently.
std::string pairName(const Json& item) {
  std::string left = textOf(item, "left");
  std::string right = textOf(item, "right");
  // An empty name means that side lacks the table. The result is already escaped, so a caller that
  // escaped it again would show entities in the page.
  if (left.empty()) return text::htmlEscape(right);
  if (right.empty() || right == left) return text::htmlEscape(left);
  return text::htmlEscape(left) + std::string(kPairArrow) + text::htmlEscape(right);
}

// Status words with the symbol the pages pair with each colour, so the colour is never the
// only sign.
std::string statusBadge(const std::string& status) {
  // status is both the value looked up in the JSON and the ending of the CSS class, so a new
  // status needs a row here and an "st-" rule in kHead.
  struct Look {
    std::string_view status, symbol, words;
  };
  static constexpr Look kLooks[] = {
      {"same", "=", "Same"},
      {"different", "\xE2\x89\xA0", "Changed"},
      {"leftOnly", "\xE2\x88\x92", "Only in the left"},
      {"rightOnly", "+", "Only in the right"},
      {"unavailable", "\xE2\x8A\x98", "Cannot be compared"},
  };
  for (const Look& look : kLooks)
    if (look.status == status)
      return "<span class=\"status st-" + std::string(look.status) + "\">" + std::string(look.symbol) + " " +
             std::string(look.words) + "</span>";
  // A status without a row above is shown as it came, in grey. It is the one text here that is not
  // a constant, so it is escaped.
  return "<span class=\"status st-unavailable\">" + text::htmlEscape(status) + "</span>";
}

std::string whatDiffers(const Json& item) {
  const bool structure = isTrue(item, "structure");
  const bool data = isTrue(item, "data");
  // Tested before the two flags, so an unavailable pair gives its reason whatever the flags say.
  if (textOf(item, "status") == "unavailable") {
    if (textOf(item, "reason") == "moduleMissing")
      return "Needs the " + text::htmlEscape(textOf(item, "module")) + " module, which this program lacks";
    return "Cannot be read";
  }
  if (structure && data) return "Structure and rows";
  if (structure) return "Structure";
  if (data) return "Rows";
  // With neither flag set, the status badge beside this cell has to tell the whole story.
  return std::string(kEmDash);
}

// The label goes in unescaped, so pass fixed text only. The status class lends the number its text
// colour, while the more specific ".card .n" rule cancels its fill; an empty class gives the plain
// number of the total.
std::string card(std::string_view numberClass, std::size_t count, std::string_view label) {
  return "<div class=\"card\"><div class=\"n " + std::string(numberClass) + "\">" +
         groupedCount(static_cast<std::int64_t>(count)) + "</div><div class=\"l\">" + std::string(label) +
         "</div></div>";
}

// A column as it would be declared: "price REAL NOT NULL DEFAULT 0 UNIQUE".
std::string columnText(const Json& column, const char* definitionKey) {
  // definitionKey picks the side, "leftDef" or "rightDef". No object under it means that side has
  // no such column, hence the dash.
  auto definition = column.find(definitionKey);
  if (definition == column.end() || !definition->is_object()) return std::string(kEmDash);
  std::string text = textOf(*definition, "type");
  // SQLite allows a column without a declared type; the placeholder keeps such a column from
  // looking like an empty cell.
  if (text.empty()) text = "(no type)";
  if (isTrue(*definition, "notNull")) text += " NOT NULL";
  // Looked up directly because textOf would make an empty default text look the same as no default
  // at all.
  auto fallback = definition->find("default");
  if (fallback != definition->end() && fallback->is_string()) text += " DEFAULT " + fallback->get<std::string>();
  if (isTrue(*definition, "unique")) text += " UNIQUE";
  // Escaped once, as a whole, since the type and the default both come from the database.
  return text::htmlEscape(text);
}

// What changed in a column found on both sides: "type, not null"; nothing for the others,
// whose status says it all.
std::string columnChange(const Json& column) {
  // Each entry holds the key used in "diff" and the words for the page. The order here sets the
  // order shown, whatever the order in "diff": ["unique", "type"] gives "type, unique". A key not
  // listed here is left out.
  static const std::pair<std::string_view, std::string_view> kAspects[] = {
      {"type", "type"}, {"notnull", "not null"}, {"default", "default"}, {"unique", "unique"}};
  // The first aspect is led by a space because the text follows directly after the status badge.
  std::string aspects;
  auto diff = column.find("diff");
  if (diff != column.end() && diff->is_array())
    for (const auto& [key, words] : kAspects)
      for (const Json& aspect : *diff)
        if (aspect.is_string() && aspect.get<std::string>() == key)
          aspects += (aspects.empty() ? " " : ", ") + std::string(words);
  return aspects;
}

// A text that is present but empty gives an empty block, not the dash. The pre element keeps the
// line breaks of the SQL.
std::string sqlCell(const Json& object, const char* key) {
  auto text = object.find(key);
  if (text == object.end() || !text->is_string()) return std::string(kEmDash);
  return "<pre>" + text::htmlEscape(text->get<std::string>()) + "</pre>";
}

// ["a", "b"] gives "(a, b)"; an empty list, a null or anything else that is no array gives "none".
std::string keyText(const Json& names) {
  if (!names.is_array() || names.empty()) return "none";
  std::string text;
  for (const Json& name : names) text += (text.empty() ? "" : ", ") + (name.is_string() ? name.get<std::string>() : "");
  return text::htmlEscape("(" + text + ")");
}

// What differs in one pair's structure: changed columns, the primary key, then the
// definition, indexes and triggers that are not the same; a part without changes is left
// out, so a table whose only change is a trigger shows just that trigger.
std::string structureSection(const Json& item, const Json& structure) {
  std::string section = "<h3>" + pairName(item) + "</h3>\n";

  std::string rows;
  for (const Json& column : structure["columns"]) {
    if (textOf(column, "status") == "same") continue;
    rows += "<tr><td>" + text::htmlEscape(textOf(column, "name")) + "</td><td>" + statusBadge(textOf(column, "status")) +
            columnChange(column) + "</td><td>" + columnText(column, "leftDef") + "</td><td>" +
            columnText(column, "rightDef") + "</td></tr>\n";
  }
  // Unchanged columns added no row, so empty rows mean there is nothing to put under this heading.
  if (!rows.empty())
    section += "<h4>Columns</h4>\n<table><thead><tr><th>Column</th><th>Change</th><th>Left</th><th>Right</th></tr>"
               "</thead><tbody>\n" + rows + "</tbody></table>\n";

  const Json& key = structure["primaryKey"];
  // A missing side is read as null, so two missing sides are equal. Arrays compare in order, so a
  // key (a, b) against (b, a) is a change.
  if (key.is_object() && key.value("left", Json()) != key.value("right", Json()))
    section += "<h4>Primary key</h4>\n<p>Left " + keyText(key.value("left", Json())) + ", right " +
               keyText(key.value("right", Json())) + ".</p>\n";

  // The same buffer now gathers the second table; left uncleared, it would repeat the column rows
  // there.
  rows.clear();
  // Notes that a changed definition already has its row, so the fallback after the loop does not
  // add a second one.
  bool definitionListed = false;
  for (const Json& object : structure["objects"]) {
    const std::string status = textOf(object, "status");
    if (status == "same") continue;
    const std::string kind = textOf(object, "kind");
    definitionListed = definitionListed || kind == "definition";
    // A kind other than these three is shown by its own word and name, both escaped.
    std::string what = kind == "definition" ? "Table definition"
                       : kind == "index"    ? "Index " + text::htmlEscape(textOf(object, "name"))
                       : kind == "trigger"  ? "Trigger " + text::htmlEscape(textOf(object, "name"))
                                            : text::htmlEscape(kind + " " + textOf(object, "name"));
    rows += "<tr><td>" + what + "</td><td>" + statusBadge(status) + "</td><td>" + sqlCell(object, "left") +
            "</td><td>" + sqlCell(object, "right") + "</td></tr>\n";
  }
  // Views and virtual tables have no definition item; their CREATE texts say what changed.
  if (!definitionListed && isTrue(structure, "sqlDiffers") && (textOf(item, "kind") == "view" || isTrue(item, "virtual")))
    rows = "<tr><td>" + std::string(textOf(item, "kind") == "view" ? "View definition" : "Table definition") +
           "</td><td>" + statusBadge("different") + "</td><td>" + sqlCell(structure["sql"], "left") + "</td><td>" +
           sqlCell(structure["sql"], "right") + "</td></tr>\n" + rows;
  if (!rows.empty())
    section += "<h4>Definition, indexes and triggers</h4>\n<table><thead><tr><th>What</th><th>Change</th>"
               "<th>Left</th><th>Right</th></tr></thead><tbody>\n" + rows + "</tbody></table>\n";
  return section;
}

}  // namespace

Json exportReport(SqliteSession& session, const std::string& outputPath) {
  if (!session.isOpen()) return Json{{"error", "No databases currently opened."}};
  if (outputPath.empty()) return Json{{"error", "outputPath is required."}};
  // Asked before the file is opened for replacement, so a path that is refused is left untouched.
  if (std::optional<std::string> refusal = platform::refusalToOverwriteInput(outputPath)) return Json{{"error", *refusal}};
  // Opened ahead of the comparison, so a path that cannot be written fails before that work is
  // done.
  platform::OutputFile file = platform::OutputFile::replace(outputPath);
  if (!file.isOpen()) return Json{{"error", "Cannot open report file for writing: " + outputPath + ": " + file.error()}};

  // Copies, because openSqlite receives the same session that holds these fields; the page prints
  // them later as well.
  std::string leftPath = session.leftPath;
  std::string rightPath = session.rightPath;
  Json opened = openSqlite(session, leftPath, rightPath);
  if (!opened.is_object() || !opened.contains("items") || !opened["items"].is_array())
    return Json{{"error", "Failed to build database overview for report."}};
  // Refers into opened, which must stay alive and unchanged through both loops below.
  const Json& items = opened["items"];

  // Each comparison adds 0 or 1. An item with some other status counts only in the total card,
  // which takes items.size().
  std::size_t same = 0, different = 0, leftOnly = 0, rightOnly = 0, unavailable = 0;
  for (const Json& item : items) {
    std::string status = textOf(item, "status");
    same += status == "same";
    different += status == "different";
    leftOnly += status == "leftOnly";
    rightOnly += status == "rightOnly";
    unavailable += status == "unavailable";
  }

  std::string page(kHead);
  page += "<dl class=\"meta\"><dt>Left</dt><dd>" + text::htmlEscape(leftPath) + "</dd><dt>Right</dt><dd>" +
          text::htmlEscape(rightPath) + "</dd><dt>Written</dt><dd>" +
          text::htmlEscape(platform::formatLocalTime("%Y-%m-%d at %H:%M (UTC%z)")) + "</dd></dl>\n";
  page += "<div class=\"cards\">";
  page += card("", items.size(), items.size() == 1 ? "table or view" : "tables and views");
  page += card("st-same", same, "same");
  page += card("st-different", different, "changed");
  page += card("st-leftOnly", leftOnly, "only in the left");
  page += card("st-rightOnly", rightOnly, "only in the right");
  // The other cards appear even at zero; this one only when some pair could not be compared.
  if (unavailable > 0) page += card("st-unavailable", unavailable, "cannot be compared");
  page += "</div>\n";
  page +=
      "<h2>Tables and views</h2>\n<table><thead><tr><th>Name</th><th>Kind</th><th>Status</th><th>What differs</th>"
      "<th class=\"num\">Left rows</th><th class=\"num\">Right rows</th></tr></thead><tbody>\n";
  // From here the page goes out piece by piece, so the table rows and structure sections are not
  // gathered in one string.
  file.write(page);
  for (const Json& item : items) {
    std::optional<std::int64_t> leftRows = rowCount(item, 0);
    std::optional<std::int64_t> rightRows = rowCount(item, 1);
    std::string kind = textOf(item, "kind");
    // Replaces the kind from the overview, so a virtual table is not listed as an ordinary one.
    if (isTrue(item, "virtual")) kind = "virtual table";
    file.write("<tr><td>" + pairName(item) + "</td><td>" + text::htmlEscape(kind) + "</td><td>" +
               statusBadge(textOf(item, "status")) + "</td><td>" + whatDiffers(item) + "</td><td class=\"num\">" +
               rowsCell(leftRows) + "</td><td class=\"num\">" + rowsCell(rightRows) + rowChange(leftRows, rightRows) +
               "</td></tr>\n");
  }
  file.write("</tbody></table>\n");

  // The heading waits for the first section, so a report without structure changes has no empty
  // chapter.
  bool headed = false;
  for (const Json& item : items) {
    // Pairs that differ only in their rows, or exist on one side, are covered by the table above.
    if (textOf(item, "status") != "different" || !isTrue(item, "structure")) continue;
    Json structure = compareStructure(session, textOf(item, "left"), textOf(item, "right"));
    // Without a structure object there is nothing to lay out; the pair keeps its row in the table
    // above.
    if (!structure.is_object()) continue;
    if (!headed) file.write("<h2>Structure changes</h2>\n");
    headed = true;
    file.write(structureSection(item, structure));
  }
  // Unavailable pairs count here too, since nothing can be claimed about what was not compared. An
  // empty list of items also gets this sentence.
  if (different + leftOnly + rightOnly + unavailable == 0)
    file.write("<p>The two databases hold the same tables and views with the same rows.</p>\n");
  file.write("</body>\n</html>\n");
  // The results of the writes above are not looked at one by one, so success is reported only
  // after close() has confirmed the file.
  if (!file.close()) return Json{{"error", "Cannot write report file " + outputPath + ": " + file.error()}};
  // "tables" is the number of all pairs, views included.
  return Json{{"ok", true}, {"outputPath", outputPath}, {"tables", items.size()}, {"different", different}};
}

}  // namespace zt::sqlite
