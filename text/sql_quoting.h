// Quoting for names and texts placed into SQL: the text between two quote characters, each
// quote character inside doubled and nothing else escaped, which SQLite and DuckDB both read
// back as the text itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt::text {

// "name", for table, column and index names.
std::string quoteIdentifier(std::string_view name);

// 'text', for string literals such as file paths.
std::string quoteLiteral(std::string_view text);

// The quoted names joined with `separator`, for column lists and ORDER BY terms.
std::string joinQuoted(const std::vector<std::string>& names, std::string_view separator = ", ");

}  // namespace zt::text
