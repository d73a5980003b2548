// kxsql's reading of statements: where a statement ends and starts, what is
// skipped between statements, and which statements are queries or
// transaction ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement_reader.h"

namespace {

using kxsql::StatementKind;

struct SplitCase {
    const char *input;
    std::vector<std::string> statements;
    const char *unfinished;  // nullptr: nothing after the last ';'
};

TEST(StatementReader, EndsStatementsAtEverySemicolonOutsideQuotesAndComments) {
    const SplitCase cases[] = {
        {"select 1 from dual;", {"select 1 from dual"}, nullptr},
        {"select 1\n  from dual ;  \ninsert into t values (1);", {"select 1\n  from dual", "insert into t values (1)"},
         nullptr},
        {"\n  \n-- a comment;\n  -- another\nselect 1 from dual;\n\n", {"select 1 from dual"}, nullptr},
        {"select 1 from dual; select 2 from dual;", {"select 1 from dual", "select 2 from dual"}, nullptr},
        {"insert into t values (1); -- note\ninsert into t values (2);",
         {"insert into t values (1)", "insert into t values (2)"}, nullptr},
        {"insert into t values (1); /* note */ insert into t values (2); /* open",
         {"insert into t values (1)", "insert into t values (2)"}, nullptr},
        {";;\n ; select 1 from dual;;", {"select 1 from dual"}, nullptr},
        {"insert into t values ('a;\nb;');", {"insert into t values ('a;\nb;')"}, nullptr},
        {"select \"odd;\nname\" from t;", {"select \"odd;\nname\" from t"}, nullptr},
        {"select 1 /* note;\n still; */ from dual;", {"select 1 /* note;\n still; */ from dual"}, nullptr},
        {"select 1 -- not the end;\nfrom dual;", {"select 1 -- not the end;\nfrom dual"}, nullptr},
        {"select 'it''s;' from dual;", {"select 'it''s;' from dual"}, nullptr},
        {"select 1\n-- a comment inside\nfrom dual -- and after\n;", {"select 1\n-- a comment inside\nfrom dual"},
         nullptr},
        {"select 1 from dual\r\n;\r\n", {"select 1 from dual"}, nullptr},
        {"select 1; delete from a where x = 501", {"select 1"}, "delete from a where x = 501"},
        {"select 1 from dual\n\n-- trailing comment\n", {}, "select 1 from dual"},
        {"select 'open;\n", {}, "select 'open;"},
        {"select 1;\n-- only a comment\n\n/* and another */\n", {"select 1"}, nullptr},
    };
    for (const SplitCase &c : cases) {
        const kxsql::SplitText split = kxsql::split_statements(c.input);
        std::vector<std::string> texts;
        for (const auto &statement : split.statements) texts.push_back(statement.text);
        EXPECT_EQ(texts, c.statements) << c.input;
        EXPECT_EQ(split.unfinished ? split.unfinished->text : "(none)", c.unfinished ? c.unfinished : "(none)") << c.input;
    }
}

TEST(StatementReader, GivesTheLineWhereEachStatementStarts) {
    const auto split = kxsql::split_statements(
        "-- header\n\nselect 1 from dual; select 2\n  from dual;\n/* a comment\n over lines */\n\n  insert into t\n"
        "values (1); -- note\ndelete from t");
    std::vector<int> lines;
    for (const auto &statement : split.statements) lines.push_back(statement.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 3, 8}));
    ASSERT_TRUE(split.unfinished);
    EXPECT_EQ(split.unfinished->line, 10);
}

TEST(StatementReader, TellsWhatIsUnderWayAndWhatIsOpen) {
    using Open = kxsql::StatementReader::Open;
    kxsql::StatementReader reader;
    std::vector<kxsql::Statement> out;
    reader.add_line("-- skipped", out);
    EXPECT_EQ(reader.pending_lines(), 0);
    reader.add_line("/* open", out);
    EXPECT_EQ(reader.pending_lines(), 1);
    EXPECT_EQ(reader.open(), Open::Comment);
    EXPECT_FALSE(reader.under_way());
    reader.add_line("*/ select 'a", out);
    EXPECT_TRUE(reader.under_way());
    EXPECT_EQ(reader.open(), Open::Literal);
    EXPECT_EQ(reader.pending_lines(), 1);
    reader.add_line("b' from dual; select \"x", out);
    EXPECT_EQ(reader.open(), Open::QuotedName);
    EXPECT_EQ(reader.pending_lines(), 1);
    reader.discard();
    EXPECT_EQ(reader.pending_lines(), 0);
    EXPECT_EQ(reader.open(), Open::Nothing);
    reader.add_line("select 1;", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text, "select 'a\nb' from dual");
    EXPECT_EQ(out[1].text, "select 1");
    EXPECT_EQ(out[1].line, 5);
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
