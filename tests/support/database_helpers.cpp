#include <sqlite3.h>

#include "driver_fixture.h"
#include "kx_keyset.h"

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

std::string encode_password(const std::string &plain) {
    std::string out;
    for (size_t i = 0; i < plain.size(); i += 3) {
        unsigned bits = 0;
        for (size_t k = 0; k < 3; ++k)
            bits = (bits << 8) | (i + k < plain.size() ? static_cast<unsigned char>(plain[i + k]) : 0u);
        for (int shift = 18; shift >= 0; shift -= 6) out += static_cast<char>(key[(bits >> shift) & 0x3F] & 0x7F);
    }
    return out;
}

}  // namespace kxtest
