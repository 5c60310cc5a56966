// SQL identifier quoting for every table, column and index name placed into SQL text:
// a double quote, the name with each double quote doubled, a closing double quote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt::sqlite {

std::string quoteIdentifier(std::string_view name);

// The quoted names joined with `separator`, for column lists and ORDER BY terms.
std::string joinQuoted(const std::vector<std::string>& names, std::string_view separator = ", ");

}  // namespace zt::sqlite
