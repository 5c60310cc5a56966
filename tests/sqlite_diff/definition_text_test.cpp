// Which CREATE texts define a table alike: layout, comments, identifier quoting and the
// case of names and keywords do not count; literals, operators and word boundaries do.
#include <gtest/gtest.h>

#include "sqlite_diff/definition_text.h"

namespace zt::sqlite {
namespace {

TEST(DefinitionText, WhatCountsAsTheSameDefinition) {
  struct Case {
    std::string left;
    std::string right;
    bool same;
  };
  // Quoting is resolved before names are compared: "we""ird" and `we"ird` are one name, yet "a b"
  // stays a single name and differs from the two words a b. Case is ignored in names, keywords and
  // the x of a blob literal, but not inside 'x'. A doubled quote keeps a string open, so the -- in
  // 'it''s -- no comment' is text. An unterminated string must still give a result, the same one
  // for the same input.
  const std::vector<Case> cases = {
      {"CREATE TABLE t(a, b)", "CREATE TABLE t ( a ,\n\tb )", true},
      {"CREATE TABLE t(a)", "CREATE TABLE \"t\"([a])", true},
      {"CREATE TABLE t(a REFERENCES p(id))", "CREATE TABLE t(a REFERENCES `p`(\"id\"))", true},
      {"CREATE TABLE t(a) -- note", "CREATE TABLE t(a /* other */)", true},
      {"create table T(A integer)", "CREATE TABLE t(a INTEGER)", true},
      {"CREATE TABLE \"we\"\"ird\"(x)", "CREATE TABLE `we\"ird`(x)", true},
      {"CREATE TABLE t(a DEFAULT 'x')", "CREATE TABLE t(a DEFAULT 'X')", false},
      {"CREATE TABLE t(a DEFAULT 'a  b')", "CREATE TABLE t(a DEFAULT 'a b')", false},
      {"CREATE TABLE t(a DEFAULT 'it''s -- no comment')", "CREATE TABLE t(a DEFAULT 'it''s')", false},
      {"CREATE TABLE t(\"a b\")", "CREATE TABLE t(a b)", false},
      {"CREATE TABLE t(ab)", "CREATE TABLE t(a b)", false},
      {"CREATE TABLE t(a CHECK (a > 0))", "CREATE TABLE t(a CHECK (a >= 0))", false},
      {"CREATE TABLE t(a, b)", "CREATE TABLE t(b, a)", false},
      {"CREATE TABLE t(a PRIMARY KEY) WITHOUT ROWID", "CREATE TABLE t(a PRIMARY KEY)", false},
      {"CREATE TABLE t(a TEXT COLLATE NOCASE)", "CREATE TABLE t(a TEXT)", false},
      {"CREATE TABLE t(a DEFAULT x'00')", "CREATE TABLE t(a DEFAULT X'00')", true},
      {"CREATE TABLE t(a DEFAULT 'unterminated", "CREATE TABLE t(a DEFAULT 'unterminated", true},
  };
  for (const Case& testCase : cases) {
    // The two normalized texts are compared with each other and not with a fixed spelling, so the
    // normal form may change as long as these pairs keep their verdicts.
    EXPECT_EQ(normalizedDefinition(testCase.left) == normalizedDefinition(testCase.right), testCase.same)
        << testCase.left << "\n" << testCase.right << "\n"
        << normalizedDefinition(testCase.left) << "\n" << normalizedDefinition(testCase.right);
    // Given the raw texts, definitionsDiffer must reach the opposite of the verdict above.
    EXPECT_EQ(definitionsDiffer(testCase.left, testCase.right), !testCase.same);
  }
  // A definition present on one side only is a difference; absent on both sides it is not.
  EXPECT_TRUE(definitionsDiffer(std::nullopt, std::string("CREATE TABLE t(a)")));
  EXPECT_FALSE(definitionsDiffer(std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace zt::sqlite
