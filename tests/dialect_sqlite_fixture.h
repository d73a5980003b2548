// A private in-memory SQLite connection with the Oracle functions registered.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "ora_functions.h"

namespace sqlrt {

class OracleConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db_));
        const OraError err = register_oracle_functions(db_, &settings_);
        ASSERT_FALSE(err) << err.text;
    }
    void TearDown() override { sqlite3_close(db_); }

    void exec(const std::string &sql) {
        char *msg = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg)) << sql << ": " << (msg ? msg : "");
    }

    // The first column of the first row as text ("NULL" for NULL, "<none>"
    // without a row); the Oracle error text when the statement fails.
    std::string value(const std::string &sql) {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return map_sqlite_error(db_, rc).text;
        std::string r = "<none>";
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            r = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? "NULL" : std::string(p, sqlite3_column_bytes(stmt, 0));
        } else if (rc != SQLITE_DONE) {
            r = map_statement_error(stmt, rc).text;
        }
        sqlite3_finalize(stmt);
        return r;
    }

    // The Oracle error code of a statement (0 when it succeeds).
    int32_t failure(const std::string &sql) {
        char *msg = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
        sqlite3_free(msg);
        return map_sqlite_error(db_, rc).code;
    }

    void set_date_format(const char *model) {
        std::optional<DateFormat> f = DateFormat::parse(model);
        ASSERT_TRUE(f.has_value()) << model;
        settings_.date_format = *f;
    }

    SessionSettings settings_;
    sqlite3 *db_ = nullptr;
};

}  // namespace sqlrt
