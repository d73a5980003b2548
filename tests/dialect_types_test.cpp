// Declared column types as DESCRIBE reports them.
#include <gtest/gtest.h>

#include "ora_types.h"

namespace sqlrt {
namespace {

TEST(DeclaredType, MapsOracleTypeNames) {
    struct Case {
        const char *decl;
        int16_t oratype;
        int32_t length;
        int precision, scale;
    } cases[] = {
        {"VARCHAR2(30)", 1, 30, 0, 0},
        {"varchar2 ( 30 )", 1, 30, 0, 0},
        {"VARCHAR(10)", 1, 10, 0, 0},
        {"NVARCHAR2(12)", 1, 12, 0, 0},
        {"VARCHAR2(10 BYTE)", 1, 10, 0, 0},
        {"Varchar2(10 char)", 1, 10, 0, 0},
        {"CHAR(3)", 96, 3, 0, 0},
        {"CHAR", 96, 1, 0, 0},
        {"NCHAR(2)", 96, 2, 0, 0},
        {"NUMBER(5,2)", 2, 0, 5, 2},
        {"number( 5 , -2 )", 2, 0, 5, -2},
        {"NUMBER(2,5)", 2, 0, 2, 5},
        {"NUMBER(9)", 2, 0, 9, 0},
        {"NUMBER(*,2)", 2, 0, 38, 2},
        {"NUMERIC(7,3)", 2, 0, 7, 3},
        {"DECIMAL(4)", 2, 0, 4, 0},
        {"NUMBER", 2, 0, 0, -127},
        {"NUMERIC", 2, 0, 0, -127},
        {"DECIMAL", 2, 0, 0, -127},
        {"INTEGER", 2, 0, 38, 0},
        {"int", 2, 0, 38, 0},
        {"SMALLINT", 2, 0, 38, 0},
        {"FLOAT(10)", 2, 0, 10, -127},
        {"FLOAT", 2, 0, 126, -127},
        {"REAL", 2, 0, 63, -127},
        {"DOUBLE PRECISION", 2, 0, 126, -127},
        {"double  precision", 2, 0, 126, -127},
        {"DATE", 12, 7, 0, 0},
        {"LONG", 8, 32760, 0, 0},
        {"RAW(16)", 23, 16, 0, 0},
        {"LONG RAW", 24, 32760, 0, 0},
        {"ROWID", 11, 0, 0, 0},
        {"CLOB", 112, 0, 0, 0},
        {"NCLOB", 112, 0, 0, 0},
        {"BLOB", 113, 0, 0, 0},
        {"BFILE", 114, 0, 0, 0},
        {"TIMESTAMP", 187, 0, 0, 0},
        {"TIMESTAMP(6)", 187, 0, 0, 0},
        {"TIMESTAMP(6) WITH TIME ZONE", 188, 0, 0, 0},
        // The words the runtime adds for the engine's affinity.
        {"LONG SQLRT_TEXT", 8, 32760, 0, 0},
        {"timestamp SQLRT_TEXT(6)", 187, 0, 0, 0},
        {"FLOAT SQLRT_INT(10)", 2, 0, 10, -127},
        {"DOUBLE PRECISION SQLRT_INT", 2, 0, 126, -127},
    };
    for (const Case &c : cases) {
        DeclaredType t;
        ASSERT_TRUE(parse_declared_type(c.decl, &t)) << c.decl;
        EXPECT_EQ(c.oratype, t.oratype) << c.decl;
        EXPECT_EQ(c.length, t.length) << c.decl;
        EXPECT_EQ(c.precision, t.precision) << c.decl;
        EXPECT_EQ(c.scale, t.scale) << c.decl;
    }
}

TEST(DeclaredType, UnknownTextIsNoType) {
    for (const char *decl : {"", "  ", "TEXT", "BOOLEAN", "VARCHAR2", "VARCHAR2(10,2)", "CHAR(1,2)", "RAW",
                             "NUMBER(5", "NUMBER(a)", "INTEGER(5)", "DATE(3)", "LONG(5)", "VARCHAR2(10) x",
                             "NUMBER(1,2,3)", "SQLRT_TEXT"}) {
        DeclaredType t;
        EXPECT_FALSE(parse_declared_type(decl, &t)) << '"' << decl << '"';
    }
}

TEST(DeclaredType, NumberLengthCarriesPrecisionAndScale) {
    EXPECT_EQ(0x0502, encode_number_length(5, 2));
    EXPECT_EQ(0x05FE, encode_number_length(5, -2));
    EXPECT_EQ(0x0081, encode_number_length(0, -127));
}

}  // namespace
}  // namespace sqlrt
