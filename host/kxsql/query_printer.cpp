#include "query_printer.h"

#include <algorithm>
#include <cstring>

namespace kxsql {

namespace {

// Host SQL types of numeric columns, printed right-aligned.
bool is_numeric_type(int16_t sqltype) {
    return sqltype == 2 || sqltype == 3 || sqltype == 4 || sqltype == 5 || sqltype == 6 || sqltype == 7 ||
           sqltype == 8;
}

// Characters on screen: UTF-8 continuation bytes take no column.
std::size_t display_width(const std::string &text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string cell_text(const CLIVarInfo &column, int row) {
    if (column.lenbuf == nullptr || column.databuf == nullptr || column.buflen <= 0) return {};
    const int32_t length = column.lenbuf[row];
    if (length == CLI_NULL_DATA || length <= 0) return {};
    const char *value = static_cast<const char *>(column.databuf) + static_cast<std::size_t>(row) * column.buflen;
    const std::size_t limit = static_cast<std::size_t>(std::min(length, column.buflen));
    std::string text(value, strnlen(value, limit));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

QueryPrinter::QueryPrinter(const CLIStatement &stmt) {
    for (int32_t i = 0; i < stmt.colcnt; ++i) {
        const CLIVarInfo &entry = stmt.coltbl[i];
        columns_.push_back({std::string(entry.colname, strnlen(entry.colname, sizeof entry.colname)),
                            is_numeric_type(entry.sqltype)});
    }
}

void QueryPrinter::take_rows(const CLIStatement &stmt, int count) {
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> cells;
        cells.reserve(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i) cells.push_back(cell_text(stmt.coltbl[i], row));
        rows_.push_back(std::move(cells));
    }
}

void QueryPrinter::print(std::FILE *out) const {
    if (rows_.empty()) {
        std::fputs("no rows selected\n", out);
        return;
    }
    print_rows(out);
    std::fputc('\n', out);
    if (rows_.size() == 1) std::fputs("1 row selected.\n", out);
    else std::fprintf(out, "%zu rows selected.\n", rows_.size());
}

void QueryPrinter::print_rows(std::FILE *out) const {
    if (rows_.empty()) return;
    std::vector<std::size_t> widths;
    for (const Column &column : columns_) widths.push_back(display_width(column.name));
    for (const auto &row : rows_) {
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], display_width(row[i]));
    }

    // Cells are separated by one blank; lines carry no trailing blanks.
    auto print_line = [&](auto &&cell_of) {
        std::string line;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const std::string text = cell_of(i);
            const std::size_t fill = widths[i] - display_width(text);
            if (i > 0) line += ' ';
            if (columns_[i].numeric) line.append(fill, ' ');
            line += text;
            if (!columns_[i].numeric) line.append(fill, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        line += '\n';
        std::fputs(line.c_str(), out);
    };
    print_line([&](std::size_t i) { return columns_[i].name; });
    print_line([&](std::size_t i) { return std::string(widths[i], '-'); });
    for (const auto &row : rows_) print_line([&](std::size_t i) { return row[i]; });
}

}  // namespace kxsql
