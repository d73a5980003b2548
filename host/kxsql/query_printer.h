// A query's rows as the fetch leaves them in the column entries, printed as
// an aligned table headed by the described column names.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kx_cli.h"

namespace kxsql {

class QueryPrinter {
public:
    // Takes the column names and kinds from the described column entries.
    explicit QueryPrinter(const CLIStatement &stmt);

    // Copies rows 0..count-1 of the column buffers.  Row j of a column is at
    // databuf + j * buflen with its length in lenbuf[j] (-1: NULL, shown
    // empty); trailing blank padding is dropped.
    void take_rows(const CLIStatement &stmt, int count);
    std::size_t row_count() const { return rows_.size(); }

    // The table, then "N rows selected." ("no rows selected" without rows).
    void print(std::FILE *out) const;
    // Only the table, when there are rows (a query that failed part-way).
    void print_rows(std::FILE *out) const;

private:
    struct Column {
        std::string name;
        bool numeric;
    };
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace kxsql
