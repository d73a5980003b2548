// Values keep what was given, through the driver: character columns their
// text, RAW, LONG RAW and BLOB columns their bytes, numbers their digits.
// A number the engine cannot hold exactly is refused with ORA-01426, never
// stored or shown rounded.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "statement_fixture.h"

namespace {

class StoredValues : public testing::Test {
protected:
    kxtest::ConnectedSession db;

    void SetUp() override {
        db.exec("CREATE TABLE k (id NUMBER(4), v VARCHAR2(30), c CHAR(6), l LONG, cl CLOB, ri ROWID, ts TIMESTAMP,"
                " r RAW(4), lr LONG RAW, bl BLOB, n NUMBER, n20 NUMBER(20), n52 NUMBER(5,2), f FLOAT, i INTEGER)");
        db.exec("ALTER TABLE k ADD l2 LONG");
    }

    // Writes `value` (SQL text, or after ':' a text the host binds) into a
    // new row's column: its stored form read past the driver, or the error.
    std::string store(int id, const std::string &column, const std::string &value) {
        const bool bound = value[0] == ':';
        const std::string sql = "INSERT INTO k (id, " + column + ") VALUES (" + std::to_string(id) + ", " +
                                (bound ? "?" : value) + ")";
        CLIStatement *stmt = db.statement(sql);
        kxtest::HostValue text = kxtest::text_value(value.substr(1));
        std::string result;
        if (bound) {
            if (db.fn().Prepare(stmt) != CLI_SUCCESS) return kxtest::ora(stmt->errinfo.nativeerr);
            text.bind(stmt->parmtbl[0], 1);
        }
        if ((bound ? db.fn().Execute(stmt) : db.fn().ExecDirect(stmt)) != CLI_SUCCESS) return kxtest::ora(stmt->errinfo.nativeerr);
        db.commit();
        const std::vector<std::string> stored = kxtest::sqlite_column(
            db.file(), "SELECT quote(" + column + ") FROM k WHERE id = " + std::to_string(id));
        return stored.empty() ? "<no row>" : stored[0];
    }

    // quote() writes a real with 15 digits, or with 20 when the engine does
    // not read those 15 back as the same value.  The engine reads and writes
    // decimals exactly only with a long double wider than double; elsewhere
    // (32-bit MIPS) both may be one unit in the last place off, so a real is
    // compared as a value, to that unit.  Integers stay compared as text,
    // which tells them from reals.
    static bool same_stored(const std::string &expected, const std::string &stored) {
        if (expected == stored) return true;
        constexpr bool kEngineDecimalsExact = sizeof(long double) > sizeof(double);
        if (kEngineDecimalsExact || expected.find_first_of(".e") == std::string::npos) return false;
        char *expected_end = nullptr, *stored_end = nullptr;
        const double expected_value = std::strtod(expected.c_str(), &expected_end);
        const double stored_value = std::strtod(stored.c_str(), &stored_end);
        if (*expected_end != '\0' || *stored_end != '\0' || stored.empty()) return false;
        return stored_value == std::nextafter(expected_value, HUGE_VAL) ||
               stored_value == std::nextafter(expected_value, -HUGE_VAL);
    }

    // The first column of a query's first row as the host reads it, or the error.
    std::string answer(const std::string &sql) {
        CLIStatement *stmt = db.statement(sql, 1);
        if (db.fn().ExecDirect(stmt) != CLI_SUCCESS || db.fn().Fetch(stmt) != CLI_SUCCESS) return kxtest::ora(stmt->errinfo.nativeerr);
        return kxtest::value_at(stmt->coltbl[0], 0).value_or("<null>");
    }
};

TEST_F(StoredValues, EveryDeclaredTypeKeepsWhatWasGiven) {
    struct Case {
        const char *column, *value, *stored;
    } cases[] = {
        // Character columns keep the text; a number becomes Oracle's text for it.
        {"l", "'00123'", "'00123'"},
        {"l", ":1e5", "'1e5'"},
        {"l", "'1234567890123456789012345678901'", "'1234567890123456789012345678901'"},
        {"l2", "'00123'", "'00123'"},
        {"l", "0.5", "'.5'"},
        {"l", "CAST('00123' AS RAW(4))", "'000123'"},
        {"l", "''", "NULL"},
        {"cl", ":00123", "'00123'"},
        {"v", "1e20", "'100000000000000000000'"},
        {"c", "12", "'12    '"},
        {"ri", "'00123'", "'00123'"},
        {"ts", "'2024-03-05 06:07:08.50'", "'2024-03-05 06:07:08.50'"},
        // Bytes as they are; text is hexadecimal, an odd count led by a zero.
        {"r", "'00123'", "X'000123'"},
        {"lr", "'00123'", "X'000123'"},
        {"lr", ":0a0B", "X'0A0B'"},
        {"lr", "'xyz'", "ORA-01465"},
        {"bl", "'414243'", "X'414243'"},
        {"bl", ":1 2", "ORA-01465"},
        // Numbers exactly, or ORA-01426.
        {"n20", "123456789012345678", "123456789012345678"},
        {"n20", ":9223372036854775807", "9223372036854775807"},
        {"n20", "12345678901234567890", "ORA-01426"},
        {"n20", ":12345678901234567890", "ORA-01426"},
        {"n", ":0.123456789012345", "0.123456789012345"},
        {"n", ":0.1234567890123456", "ORA-01426"},
        {"n", ":12345678901234567.000", "12345678901234567"},
        {"n52", ":1.2345678901234567890", "1.23"},  // rounded to the scale first, as Oracle does
        {"n", "0.1 + 0.2", "0.3"},
        {"n", ":-9.99e125", "-9.99e+125"},
        {"n", ":1e126", "ORA-01426"},
        {"n", "1e400", "ORA-01426"},
        {"n", "1.7976931348623157e308", "ORA-01426"},
        {"n", "1e300 * 1e300", "ORA-01426"},
        {"n", ":1e-131", "0"},
        {"f", ":123456789012345678", "123456789012345678"},
        {"i", "2.5", "3"},
    };
    int id = 0;
    for (const Case &c : cases)
        EXPECT_PRED2(same_stored, c.stored, store(++id, c.column, c.value)) << c.column << " " << c.value;
}

TEST_F(StoredValues, HostReadsNumbersExactlyOrAnError) {
    db.exec("CREATE TABLE dflt (id NUMBER, c CHAR(6) DEFAULT CAST(12 AS CHAR(4)), n NUMBER DEFAULT round(2.5))");
    db.exec("INSERT INTO dflt (id) VALUES (1)");
    struct Case {
        const char *sql, *expected;
    } cases[] = {
        {"SELECT CAST(1.5 AS NUMBER(5,0)) FROM dual", "2"},
        {"SELECT CAST(CAST(1.55 AS NUMBER(5,1)) AS NUMBER) FROM dual", "1.6"},
        {"SELECT CAST('2.45' AS NUMBER(3,1)) + CAST(2.5 AS INTEGER) FROM dual", "5.5"},
        {"SELECT CAST(12345 AS NUMBER(3)) FROM dual", "ORA-01438"},
        {"SELECT CAST('abc' AS NUMBER) FROM dual", "ORA-01722"},
        // CAST to a character type pads CHAR and cuts text, as Oracle does; other values must fit.
        {"SELECT CAST(12 AS CHAR(5)) || '|' FROM dual", "12   |"},
        {"SELECT CAST('abcdef' AS VARCHAR2(3)) || CAST('xyz' AS CHAR) FROM dual", "abcx"},
        {"SELECT CAST(12345 AS VARCHAR2(3)) FROM dual", "ORA-25137"},
        // Oracle has no RAW or VARCHAR2 without a length; the engine would answer 0 and 12.
        {"SELECT CAST('ab' AS RAW) FROM dual", "ORA-00906"},
        {"SELECT CAST(12 AS VARCHAR2) FROM dual", "ORA-00906"},
        {"SELECT c || '|' || n FROM dflt", "12    |3"},
        {"SELECT 0.1 + 0.2 FROM dual", ".3"},
        {"SELECT 9223372036854775807 FROM dual", "9223372036854775807"},
        {"SELECT 12345678901234567890 FROM dual", "ORA-01426"},
        {"SELECT 1e300 * 1e300 FROM dual", "ORA-01426"},
        {"SELECT TO_NUMBER('12345678901234567890') FROM dual", "ORA-01426"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.expected, answer(c.sql)) << c.sql;
}

}  // namespace
