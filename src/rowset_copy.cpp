// ORASetDataAtArray: the row set of one array FETCH into the column buffers.
#include <cstdlib>
#include <cstring>

#include "fetching.h"

namespace kx {

int32_t transfer_length(const void *row, int32_t buflen, int32_t row_length) {
    uint16_t stored;  // rows may start at odd addresses
    std::memcpy(&stored, row, sizeof stored);
    int32_t n = stored;
    if (n > buflen) n = buflen;
    if (n > row_length - 2) n = row_length - 2;
    return n < 0 ? 0 : n;
}

namespace {

// Copies `rows` rows of one column.  A column without a length area still
// receives the text of its transfer area; only the lengths are skipped.
void copy_column(CLIVarInfo &entry, int32_t row_length, int32_t rows) {
    auto *data = static_cast<char *>(entry.databuf);
    const auto *transfer = static_cast<const char *>(entry.xferbuf);
    for (int32_t j = 0; j < rows; ++j) {
        if (entry.indbuf && entry.indbuf[j] == -1) {
            if (entry.lenbuf) entry.lenbuf[j] = CLI_NULL_DATA;
            continue;
        }
        int32_t length = entry.buflen;
        if (transfer) {
            const char *row = transfer + static_cast<size_t>(j) * static_cast<size_t>(row_length);
            length = transfer_length(row, entry.buflen, row_length);
            if (data) {
                char *target = data + static_cast<size_t>(j) * static_cast<size_t>(entry.buflen);
                std::memcpy(target, row + 2, static_cast<size_t>(length));
                target[length] = '\0';
            }
        }
        if (entry.lenbuf) entry.lenbuf[j] = length;
    }
}

}  // namespace

void ORASetDataAtArray(CLIStatement &stmt, CLIVarInfo *columns, SQLDA *select, int32_t cumulative_rows) {
    stmt.fetchstate = 0;
    if (stmt.rowsptr) *stmt.rowsptr = cumulative_rows;

    // Only the rows this FETCH added, and never more than its areas hold.
    int32_t rows = cumulative_rows - stmt.rowsdone;
    if (rows < 0) rows = 0;
    if (rows > fetch_rows(stmt)) rows = fetch_rows(stmt);

    for (int32_t i = 0; i < stmt.colcnt; ++i) {
        CLIVarInfo &entry = columns[i];
        copy_column(entry, select->L[i], rows);
        std::free(entry.xferbuf);
        entry.xferbuf = nullptr;
        if (entry.indbuf) {
            std::free(entry.indbuf);
            entry.indbuf = nullptr;
            select->I[i] = &entry.ind;
        }
    }
    stmt.rowsdone = cumulative_rows;
}

}  // namespace kx
