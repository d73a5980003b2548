// Cutting input into statements, and telling what a statement is.
//
// A statement ends at a ';' outside literals, quoted names and comments,
// wherever the ';' stands on its line; the ';' is not part of it.  A
// statement's text runs from its first token to its last: blanks and
// comments before and after it are dropped, and so are empty statements.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxsql {

struct Statement {
    std::string text;
    int line = 0;  // line of the input where its first token stands, from 1
};

class StatementReader {
public:
    // What is left open at the end of the last line taken.
    enum class Open { Nothing, Literal, QuotedName, Comment };

    // Takes the next line of the input, without its line end, and appends
    // the statements that it ends to `out`.
    void add_line(std::string_view line, std::vector<Statement> &out);

    // Tokens taken since the last ';'.
    bool under_way() const { return started_; }
    // Lines taken since the statement under way (or an open comment) began;
    // 0 between statements.
    int pending_lines() const;
    Open open() const;

    // The statement under way, without its ';'; the reader starts afresh.
    std::optional<Statement> take_unfinished();
    // Drops the statement under way and anything left open.
    void discard();

private:
    enum class Lexeme { Code, Literal, QuotedName, BlockComment };

    void append(char c, bool token);
    void end_statement(std::vector<Statement> &out);

    std::string text_;
    std::size_t token_end_ = 0;  // text_ up to the end of its last token
    bool started_ = false;
    int line_ = 0;         // lines taken
    int start_line_ = 0;   // where the statement under way or the open comment began
    Lexeme state_ = Lexeme::Code;
};

// A whole text cut into statements, and what follows its last ';'.
struct SplitText {
    std::vector<Statement> statements;
    std::optional<Statement> unfinished;
};
SplitText split_statements(std::string_view text);

enum class StatementKind { Query, Commit, Rollback, Other };

// Query: the first keyword after comments and opening parentheses is SELECT
// or WITH.  Commit/Rollback: COMMIT or ROLLBACK, optionally followed by WORK,
// in any case.
StatementKind classify(std::string_view statement);

// "exit" or "quit" (any case, optional ';') ends the input between statements.
bool is_quit_command(std::string_view line);

}  // namespace kxsql
