// Cutting input lines into statements, and telling what a statement is.
//
// A statement ends with ';' as the last character of a line (trailing blanks
// allowed), outside literals, quoted identifiers and comments; the ';' is not
// part of it.  Blank lines and lines starting with -- between statements are
// skipped.  Text left at the end of the input is a statement of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kxsql {

class StatementReader {
public:
    // Takes one line; returns the statement that it completes, if any.
    std::optional<std::string> add_line(std::string_view line);
    // The unfinished statement at the end of the input, if any.
    std::optional<std::string> finish();
    // Lines taken into the statement under way (0: between statements).
    int pending_lines() const { return pending_lines_; }

private:
    enum class Lexeme { Code, Literal, Identifier, BlockComment };

    std::string text_;
    int pending_lines_ = 0;
    Lexeme state_ = Lexeme::Code;
};

enum class StatementKind { Query, Commit, Rollback, Other };

// Query: the first keyword after comments and opening parentheses is SELECT
// or WITH.  Commit/Rollback: COMMIT or ROLLBACK, optionally followed by WORK,
// in any case.
StatementKind classify(std::string_view statement);

// "exit" or "quit" (any case, optional ';') ends the input between statements.
bool is_quit_command(std::string_view line);

}  // namespace kxsql
