#include <sqlite3.h>

#include "driver_fixture.h"

namespace kxtest {

void seed_database(const std::string &file, const std::string &sql) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "open " << file;
    } else {
        sqlite3_busy_timeout(db, 2000);
        char *error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

std::vector<std::string> sqlite_column(const std::string &file, const std::string &sql) {
    std::vector<std::string> values;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = sqlite3_column_text(stmt, 0);
            values.push_back(text ? reinterpret_cast<const char *>(text) : "<null>");
        }
    } else {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

}  // namespace kxtest
