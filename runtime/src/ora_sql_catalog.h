// What the translation knows of the types of values: the kinds of
// expressions, and the columns of tables as the schema declares them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ora_table_rules.h"

namespace sqlrt {

// Unknown: the translation cannot tell (the engine decides at run time).
// Char: blank-padded character data (a CHAR column, a text literal, a
// parameter); Text: any other character data.
enum class ValueKind : uint8_t { Unknown, Null, Number, Date, Text, Char, Raw, Condition };

struct ColumnKind {
    ValueKind kind = ValueKind::Unknown;
    int length = 0;  // CHAR(n): n
};

// The kind of a column declared with `declared` (Oracle's names, and the
// engine's own by its affinity rules).
ColumnKind kind_of_declared_type(std::string_view declared);

struct CatalogColumn {
    std::string name;
    ColumnKind kind;
};

// The columns of tables and views; the translation asks only for tables a
// statement names where a column's type changes its meaning.
class ColumnCatalog {
public:
    virtual ~ColumnCatalog() = default;
    // Clears *out and fills it in the table's order; false when there is no
    // such table or view.  schema empty: the engine's search order.
    virtual bool columns(std::string_view schema, std::string_view table, std::vector<CatalogColumn> *out) = 0;
};

// The catalog of an engine connection, read through its table reader.
class EngineCatalog : public ColumnCatalog {
public:
    void attach(sqlite3 *db, TableRuleReader *reader) { db_ = db, reader_ = reader; }
    bool columns(std::string_view schema, std::string_view table, std::vector<CatalogColumn> *out) override;

private:
    sqlite3 *db_ = nullptr;
    TableRuleReader *reader_ = nullptr;
    TableRules table_;
};

}  // namespace sqlrt
