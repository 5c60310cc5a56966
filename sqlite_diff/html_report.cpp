#include "sqlite_diff/html_report.h"

#include "platform/output_file.h"
#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/structure_compare.h"
#include "sqlite_diff/sync_apply.h"

namespace zt::sqlite {

namespace {

constexpr std::string_view kEmDash = "\xE2\x80\x94";

constexpr std::string_view kHead =
    "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>Zentrel SQLite Diff Report</title>\n"
    "<style>\n"
    "body{font-family:Segoe UI,system-ui,sans-serif;margin:28px;color:#1f2937;background:#f9fafb;line-height:1.5}\n"
    "h1{margin:0 0 8px;font-size:22px}h2{margin:24px 0 8px;font-size:17px}\n"
    ".meta{font-size:13px;color:#4b5563;margin-bottom:16px}\n"
    ".cards{display:flex;gap:12px;flex-wrap:wrap;margin-bottom:18px}\n"
    ".card{background:#fff;border:1px solid #e5e7eb;border-radius:8px;padding:10px 16px;min-width:110px}\n"
    ".card .n{font-size:20px;font-weight:700}.card .l{font-size:12px;color:#6b7280}\n"
    "table{width:100%;border-collapse:collapse;background:#fff;border:1px solid #e5e7eb;font-size:13px;"
    "margin-bottom:16px}\n"
    "th,td{padding:7px 10px;border-bottom:1px solid #e5e7eb;text-align:left;vertical-align:top}\n"
    "th{background:#f3f4f6;font-weight:600}\n"
    ".st-same{color:#059669}.st-different{color:#dc2626;font-weight:600}.st-leftOnly,.st-rightOnly{color:#2563eb;"
    "font-weight:600}\n"
    "pre{background:#f3f4f6;padding:8px;border-radius:6px;font-size:12px;overflow:auto;margin:4px 0}\n"
    "</style>\n</head>\n<body>\n"
    "<h1>Zentrel SQLite Diff Report</h1>\n";

std::string textOf(const Json& item, const char* key) {
  auto found = item.find(key);
  return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool isTrue(const Json& item, const char* key) {
  auto found = item.find(key);
  return found != item.end() && found->is_boolean() && found->get<bool>();
}

std::string rowsCell(const Json& item, std::size_t side) {
  auto records = item.find("records");
  if (records == item.end() || !records->is_array() || records->size() <= side) return std::string(kEmDash);
  const Json& count = (*records)[side];
  if (count.is_number_integer()) return std::to_string(count.get<std::int64_t>());
  if (count.is_number()) return count.dump();
  return std::string(kEmDash);
}

std::string typeCell(const Json& column, const char* definitionKey) {
  auto definition = column.find(definitionKey);
  if (definition == column.end() || !definition->is_object()) return std::string(kEmDash);
  return htmlEscape(textOf(*definition, "type"));
}

std::string card(std::string_view numberClass, std::size_t count, std::string_view label) {
  return "<div class=\"card\"><div class=\"" + std::string(numberClass) + "\">" + std::to_string(count) +
         "</div><div class=\"l\">" + std::string(label) + "</div></div>";
}

}  // namespace

std::string htmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char character : text) {
    switch (character) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped.push_back(character);
    }
  }
  return escaped;
}

Json exportReport(SqliteSession& session, const std::string& outputPath) {
  if (!session.isOpen()) return Json{{"error", "No databases currently opened."}};
  if (outputPath.empty()) return Json{{"error", "outputPath is required."}};
  platform::OutputFile file = platform::OutputFile::createOrTruncate(outputPath);
  if (!file.isOpen()) return Json{{"error", "Cannot open report file for writing: " + outputPath}};

  std::string leftPath = session.leftPath;
  std::string rightPath = session.rightPath;
  Json opened = openSqlite(session, leftPath, rightPath);
  if (!opened.is_object() || !opened.contains("items") || !opened["items"].is_array())
    return Json{{"error", "Failed to build database overview for report."}};
  const Json& items = opened["items"];

  std::size_t same = 0, different = 0, leftOnly = 0, rightOnly = 0;
  for (const Json& item : items) {
    std::string status = textOf(item, "status");
    same += status == "same";
    different += status == "different";
    leftOnly += status == "leftOnly";
    rightOnly += status == "rightOnly";
  }

  std::string page(kHead);
  page += "<div class=\"meta\"><div><strong>Left:</strong> " + htmlEscape(leftPath) +
          "</div><div><strong>Right:</strong> " + htmlEscape(rightPath) +
          "</div><div><strong>Generated:</strong> " + timestampText() + "</div></div>\n";
  page += "<div class=\"cards\">";
  page += card("n", items.size(), "Total Tables/Views");
  page += card("n st-same", same, "Same");
  page += card("n st-different", different, "Different");
  page += card("n st-leftOnly", leftOnly, "Left Only");
  page += card("n st-rightOnly", rightOnly, "Right Only");
  page += "</div>\n";
  page +=
      "<h2>Overview</h2>\n<table><thead><tr><th>Left</th><th>Left Rows</th><th>Status</th><th>Structure</th>"
      "<th>Data</th><th>Right</th><th>Right Rows</th></tr></thead><tbody>\n";
  file.write(page);
  for (const Json& item : items) {
    std::string status = htmlEscape(textOf(item, "status"));
    file.write("<tr><td>" + htmlEscape(textOf(item, "left")) + "</td><td>" + rowsCell(item, 0) +
               "</td><td class=\"st-" + status + "\">" + status + "</td><td>" +
               std::string(isTrue(item, "structure") ? "Changed" : kEmDash) + "</td><td>" +
               std::string(isTrue(item, "data") ? "Changed" : kEmDash) + "</td><td>" +
               htmlEscape(textOf(item, "right")) + "</td><td>" + rowsCell(item, 1) + "</td></tr>\n");
  }
  file.write("</tbody></table>\n");

  for (const Json& item : items) {
    if (textOf(item, "status") != "different" || !isTrue(item, "structure")) continue;
    std::string leftName = textOf(item, "left");
    std::string rightName = textOf(item, "right");
    Json structure = compareStructure(session, leftName, rightName);
    if (!structure.is_object()) continue;
    std::string section = "<h2>Schema Diff: " + htmlEscape(leftName) +
                          (leftName == rightName ? std::string() : " &harr; " + htmlEscape(rightName)) +
                          "</h2>\n<table><thead><tr><th>Column</th><th>Status</th><th>Left Type</th>"
                          "<th>Right Type</th></tr></thead><tbody>\n";
    for (const Json& column : structure["columns"]) {
      std::string columnStatus = textOf(column, "status");
      if (columnStatus == "same") continue;
      columnStatus = htmlEscape(columnStatus);
      section += "<tr><td>" + htmlEscape(textOf(column, "name")) + "</td><td class=\"st-" + columnStatus + "\">" +
                 columnStatus + "</td><td>" + typeCell(column, "leftDef") + "</td><td>" +
                 typeCell(column, "rightDef") + "</td></tr>\n";
    }
    section += "</tbody></table>\n";
    file.write(section);
  }
  file.write("</body>\n</html>\n");
  if (!file.close()) return Json{{"error", "Cannot write report file " + outputPath + ": " + file.error()}};
  return Json{{"ok", true}, {"outputPath", outputPath}, {"tables", items.size()}, {"different", different}};
}

}  // namespace zt::sqlite
