/*
 * Identifiers and literals share one quoting loop and differ only in the quote character; lists
 * are built from quoted identifiers.
 */
#include "text/sql_quoting.h"

namespace zt::text {

namespace {

std::string quoteWith(std::string_view text, char quote) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back(quote);
  for (char character : text) {
    // With quote ", the name a"b becomes "a""b", while a ' passes unchanged.
    if (character == quote) quoted.push_back(quote);
    quoted.push_back(character);
  }
  quoted.push_back(quote);
  return quoted;
}

}  // namespace

std::string quoteIdentifier(std::string_view name) { return quoteWith(name, '"'); }

std::string quoteLiteral(std::string_view text) { return quoteWith(text, '\''); }

std::string joinQuoted(const std::vector<std::string>& names, std::string_view separator) {
  std::string joined;
  for (std::size_t index = 0; index < names.size(); ++index) {
    // The separator goes in verbatim, between names only; an empty list gives an empty string.
    if (index > 0) joined += separator;
    joined += quoteIdentifier(names[index]);
  }
  return joined;
}

}  // namespace zt::text
