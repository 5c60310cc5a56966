/*
 * Wraps names in double quotes so that SQL reads them as identifiers even when they hold spaces,
 * keywords or quotes.
 */
#include "sqlite_diff/quote_identifier.h"

namespace zt::sqlite {

std::string quoteIdentifier(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.push_back('"');
  for (char character : name) {
    // The name a"b becomes "a""b", so the inner quote does not end the identifier.
    if (character == '"') quoted.push_back('"');
    quoted.push_back(character);
  }
  quoted.push_back('"');
  return quoted;
}

std::string joinQuoted(const std::vector<std::string>& names, std::string_view separator) {
  std::string joined;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (index > 0) joined += separator;
    joined += quoteIdentifier(names[index]);
  }
  return joined;
}

}  // namespace zt::sqlite
