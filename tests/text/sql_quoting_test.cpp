// SQL quoting: only the quote character in use is doubled; the DuckDB and SQLite tests read
// quoted texts back through the engines themselves.
#include "text/sql_quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::text {
namespace {

struct QuoteCase {
  std::string text;
  std::string identifier;
  std::string literal;
};

TEST(SqlQuoting, DoublesOnlyItsOwnQuote) {
  const std::vector<QuoteCase> cases = {
      {"", "\"\"", "''"},
      {"plain", "\"plain\"", "'plain'"},
      {"a\"b", "\"a\"\"b\"", "'a\"b'"},
      {"it's", "\"it's\"", "'it''s'"},
      {"''\"\"", "\"''\"\"\"\"\"", "'''''\"\"'"},
      {"back\\slash; --", "\"back\\slash; --\"", "'back\\slash; --'"},
      {"\xC3\xBC ml", "\"\xC3\xBC ml\"", "'\xC3\xBC ml'"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quoteIdentifier(c.text), c.identifier);
    EXPECT_EQ(quoteLiteral(c.text), c.literal);
  }
}

TEST(SqlQuoting, JoinQuotesEachNameAndSeparatesThem) {
  EXPECT_EQ(joinQuoted({}), "");
  EXPECT_EQ(joinQuoted({"id"}), "\"id\"");
  EXPECT_EQ(joinQuoted({"a", "b\"c", "d, e"}), "\"a\", \"b\"\"c\", \"d, e\"");
  EXPECT_EQ(joinQuoted({"a", "b"}, " DESC, "), "\"a\" DESC, \"b\"");
}

}  // namespace
}  // namespace zt::text
