// kxsql's reading of statements: where a statement ends, what is skipped
// between statements, and which statements are queries or transaction ends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "statement_reader.h"

namespace {

using kxsql::StatementKind;

std::vector<std::string> statements_of(const std::string &input) {
    kxsql::StatementReader reader;
    std::vector<std::string> statements;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) {
        if (auto statement = reader.add_line(line)) statements.push_back(*statement);
    }
    if (auto rest = reader.finish()) statements.push_back(*rest);
    return statements;
}

struct SplitCase {
    const char *input;
    std::vector<std::string> statements;
};

TEST(StatementReader, EndsStatementsAtASemicolonThatEndsALineOutsideQuotesAndComments) {
    const SplitCase cases[] = {
        {"select 1 from dual;", {"select 1 from dual"}},
        {"select 1\n  from dual ;  \ninsert into t values (1);", {"select 1\n  from dual", "insert into t values (1)"}},
        {"\n  \n-- a comment;\n  -- another\nselect 1 from dual;\n\n", {"select 1 from dual"}},
        {"select 1; select 2 from dual;", {"select 1; select 2 from dual"}},
        {"insert into t values ('a;\nb;');", {"insert into t values ('a;\nb;')"}},
        {"select \"odd;\nname\" from t;", {"select \"odd;\nname\" from t"}},
        {"select 1 /* note;\n still; */ from dual;", {"select 1 /* note;\n still; */ from dual"}},
        {"select 1 -- not the end;\nfrom dual;", {"select 1 -- not the end;\nfrom dual"}},
        {"select 'it''s;' from dual;", {"select 'it''s;' from dual"}},
        {"select 1\n-- a comment inside\nfrom dual;", {"select 1\n-- a comment inside\nfrom dual"}},
        {";\nselect 1 from dual;", {"select 1 from dual"}},
        {"select 1 from dual", {"select 1 from dual"}},
        {"select 'open;\n", {"select 'open;"}},
    };
    for (const SplitCase &c : cases) EXPECT_EQ(statements_of(c.input), c.statements) << c.input;
}

TEST(StatementReader, CountsTheLinesOfTheStatementUnderWay) {
    kxsql::StatementReader reader;
    EXPECT_EQ(reader.pending_lines(), 0);
    reader.add_line("-- skipped");
    EXPECT_EQ(reader.pending_lines(), 0);
    reader.add_line("select 1");
    reader.add_line("from dual");
    EXPECT_EQ(reader.pending_lines(), 2);
    EXPECT_TRUE(reader.add_line("where 1 = 1;"));
    EXPECT_EQ(reader.pending_lines(), 0);
}

TEST(StatementKinds, QueriesAndTransactionEnds) {
    struct Case {
        const char *statement;
        StatementKind kind;
    };
    const Case cases[] = {
        {"select * from t", StatementKind::Query},
        {"  SeLeCt 1 from dual", StatementKind::Query},
        {"((select 1 from dual) union (select 2 from dual))", StatementKind::Query},
        {"-- lead\n/* comment */ with x as (select 1 a from dual) select a from x", StatementKind::Query},
        {"selected", StatementKind::Other},
        {"insert into t select * from u", StatementKind::Other},
        {"commit", StatementKind::Commit},
        {"COMMIT WORK", StatementKind::Commit},
        {"Rollback", StatementKind::Rollback},
        {"rollback  work", StatementKind::Rollback},
        {"commit work release", StatementKind::Other},
        {"rollback to savepoint a", StatementKind::Other},
        {"commitment", StatementKind::Other},
        {"", StatementKind::Other},
    };
    for (const Case &c : cases) EXPECT_EQ(kxsql::classify(c.statement), c.kind) << c.statement;
}

TEST(StatementKinds, QuitCommands) {
    for (const char *line : {"exit", "QUIT", "  Exit ;", "quit;"}) EXPECT_TRUE(kxsql::is_quit_command(line)) << line;
    for (const char *line : {"exit now", "quitting", ""}) EXPECT_FALSE(kxsql::is_quit_command(line)) << line;
}

}  // namespace
