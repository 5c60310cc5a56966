// The CREATE text of a table reduced to what defines it, so that two catalogs can be
// compared whatever tool wrote them: white space and comments dropped, names read alike
// however quoted ("t", [t], `t` and t) and, as SQLite reads them, whatever the case of
// their ASCII letters; literals and operators kept byte for byte. A pure function of the
// text; never fails (an unterminated token runs to the end).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zt::sqlite {

// Worked example: CREATE TABLE "Track" ( id INTEGER, -- key
//                   g REFERENCES [Genre](id) DEFAULT 'Rock' )
// and             create table Track(id integer, g references "GENRE" (id) default 'Rock')
// both give the tokens "create" "table" "track" ( "id" "integer" , "g" "references"
// "genre" ( "id" ) "default" 'Rock' ), one space apart; DEFAULT 'rock' would differ.
std::string normalizedDefinition(std::string_view createText);

// True when the two texts (absent counts as one more value) normalise differently.
bool definitionsDiffer(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace zt::sqlite
