// Words of Oracle's SQL that never name a column or table unquoted.
#pragma once

#include <string_view>

#include "ora_sql_lexer.h"

namespace sqlrt {

// Reserved words and the words that join clauses (JOIN, WHEN, END ...).
// NULL, SYSDATE, CASE, EXISTS, NOT and PRIOR are among them: they begin
// expressions, but never as names.
bool is_keyword(const Token &t);

// A word or quoted name that may name a table, a column or an alias.
inline bool is_plain_name(const Token &t) {
    return t.kind == TokenKind::QuotedIdent || (t.kind == TokenKind::Word && !is_keyword(t));
}

}  // namespace sqlrt
