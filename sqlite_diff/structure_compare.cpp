/*
 * Builds the JSON that sets a left and a right table side by side, from schema lists the session
 * already holds. Columns are matched by name, first in left order and then the right-only ones;
 * indexes and other schema objects are matched by type and name together. Two flags gather
 * differences along the way and are joined at the end with the primary keys and, for views, the
 * CREATE text into the single verdict "differs".
 */
#include "sqlite_diff/structure_compare.h"

#include <algorithm>
#include <utility>

#include "sqlite_diff/definition_text.h"
#include "sqlite_diff/schema_loader.h"
#include "text/ascii_case.h"

namespace zt::sqlite {

namespace {

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Keeps the order of the first list, so calling it once from each side gives the shared names in
// each table's own order.
std::vector<std::string> commonNames(const std::vector<SqliteColumn>& mine, const SqliteTable& other) {
  std::vector<std::string> names;
  for (const SqliteColumn& column : mine)
    if (other.findColumn(column.name)) names.push_back(column.name);
  return names;
}

std::ptrdiff_t indexOf(const std::vector<std::string>& names, const std::string& name) {
  // An absent name yields the size of the list, one past its last position.
  return std::find(names.begin(), names.end(), name) - names.begin();
}

const SchemaObject* findObject(const SqliteTable& table, const std::string& type, const std::string& name) {
  for (const SchemaObject& object : table.objects)
    if (object.type == type && object.name == name) return &object;
  return nullptr;
}

// The column definition object {"name", "type", "notNull", "unique", "default"}.
Json columnDefinition(const SqliteColumn& column) {
  return Json{{"name", column.name},
              {"type", column.type},
              {"notNull", column.notNull},
              {"unique", column.unique},
              {"default", optionalText(column.defaultValue)}};
}

}  // namespace

Json compareStructure(const SqliteSession& session, const std::string& leftName, const std::string& rightName) {
  const SqliteTable* left = session.findTable(Side::Left, leftName);
  const SqliteTable* right = session.findTable(Side::Right, rightName);
  // A null pointer becomes JSON null, which tells the caller that a name was not found.
  if (!left || !right) return nullptr;

  bool columnsDiffer = false;
  Json columns = Json::array();
  const std::vector<std::string> leftCommon = commonNames(left->columns, *right);
  const std::vector<std::string> rightCommon = commonNames(right->columns, *left);
  for (const SqliteColumn& leftColumn : left->columns) {
    const SqliteColumn* rightColumn = right->findColumn(leftColumn.name);
    if (!rightColumn) {
      columns.push_back(Json{{"name", leftColumn.name}, {"status", "leftOnly"}, {"leftDef", columnDefinition(leftColumn)}});
      columnsDiffer = true;
      continue;
    }
    Json diff = Json::array();
    // Type names ignore ASCII case, so "integer" and "INTEGER" match. The default below is
    // compared as exact text, and a column without a default differs from one that has any.
    if (!text::equalsIgnoringAsciiCase(leftColumn.type, rightColumn->type)) diff.push_back("type");
    if (leftColumn.notNull != rightColumn->notNull) diff.push_back("notnull");
    if (leftColumn.defaultValue != rightColumn->defaultValue) diff.push_back("default");
    if (leftColumn.unique != rightColumn->unique) diff.push_back("unique");
    Json item{{"name", leftColumn.name},
              {"status", diff.empty() ? "same" : "different"},
              {"leftDef", columnDefinition(leftColumn)},
              {"rightDef", columnDefinition(*rightColumn)}};
    if (!diff.empty()) {
      item["diff"] = std::move(diff);
      columnsDiffer = true;
    }
    // Positions are counted among the shared columns only, so an added column does not mark those
    // after it. Left (id, name) against right (id, extra, name) puts name at 1 on both sides; left
    // (a, b) against right (b, a) puts a at 0 and 1 and sets the flag. The flag alone does not set
    // columnsDiffer.
    if (indexOf(leftCommon, leftColumn.name) != indexOf(rightCommon, leftColumn.name)) item["orderDiffers"] = true;
    columns.push_back(std::move(item));
  }
  for (const SqliteColumn& rightColumn : right->columns) {
    if (left->findColumn(rightColumn.name)) continue;
    columns.push_back(Json{{"name", rightColumn.name}, {"status", "rightOnly"}, {"rightDef", columnDefinition(rightColumn)}});
    columnsDiffer = true;
  }

  std::vector<std::pair<std::string, std::string>> identities;  // (type, name)
  for (const SqliteTable* table : {left, right})
    for (const SchemaObject& object : table->objects) {
      std::pair<std::string, std::string> identity{object.type, object.name};
      // An object present on both sides is listed once, since its pair was already added from the
      // left table.
      if (std::find(identities.begin(), identities.end(), identity) == identities.end()) identities.push_back(identity);
    }
  // Sorting looks at the name alone. Being stable, it keeps objects of equal name but different
  // type in the order they were collected, left table first.
  std::stable_sort(identities.begin(), identities.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  bool objectsDiffer = false;
  Json objects = Json::array();
  // A table is defined by its whole CREATE text (CHECK, FOREIGN KEY, COLLATE, WITHOUT
  // ROWID, column order, generated columns), most of which no column list shows.
  if (left->type == "table" && right->type == "table" && definitionsDiffer(left->sql, right->sql)) {
    objects.push_back(Json{{"kind", "definition"},
                           {"name", left->name},
                           {"status", "different"},
                           {"left", optionalText(left->sql)},
                           {"right", optionalText(right->sql)}});
    objectsDiffer = true;
  }
  for (const auto& [type, name] : identities) {
    const SchemaObject* leftObject = findObject(*left, type, name);
    const SchemaObject* rightObject = findObject(*right, type, name);
    Json item{{"kind", type}, {"name", name}};
    if (!leftObject) {
      item["status"] = "rightOnly";
    } else if (!rightObject) {
      item["status"] = "leftOnly";
    } else {
      // Object texts must match exactly, so even a change of spacing makes an index or trigger
      // "different".
      item["status"] = leftObject->sql == rightObject->sql ? "same" : "different";
    }
    if (leftObject) item["left"] = leftObject->sql;
    if (rightObject) item["right"] = rightObject->sql;
    if (item["status"] != "same") objectsDiffer = true;
    objects.push_back(std::move(item));
  }

  // This is an exact comparison, reported as it is. For two tables it does not feed the verdict:
  // texts that differ only in spacing give sqlDiffers true while differs can stay false. For a
  // left view any change of text counts.
  const bool sqlDiffers = left->sql != right->sql;
  const bool differs = columnsDiffer || objectsDiffer || left->primaryKey != right->primaryKey ||
                       (left->isView() && sqlDiffers);
  return Json{{"crossType", false},
              {"columns", std::move(columns)},
              {"objects", std::move(objects)},
              {"primaryKey", {{"left", left->primaryKey}, {"right", right->primaryKey}}},
              {"sql", {{"left", optionalText(left->sql)}, {"right", optionalText(right->sql)}}},
              {"sqlDiffers", sqlDiffers},
              {"differs", differs}};
}

}  // namespace zt::sqlite
