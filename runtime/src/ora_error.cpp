// Oracle error texts and the translation of SQLite failures.
//
// Choice of numbers for SQLite failures without an exact Oracle twin: text
// the parser refuses is -900 (invalid SQL statement) with SQLite's message in
// parentheses; engine trouble that is no fault of the statement (misuse,
// internal error) is -600 with SQLite's message as its argument; storage
// trouble is -1114 (writing, full disk), -1115 (reading) or -1578 (a page
// that is not what the engine wrote), with SQLite's message and the
// system's reason; a write to a database opened for reading is -16000.
#include "ora_error.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <system_error>

namespace sqlrt {
namespace {

// How the detail joins Oracle's text: in place of %s (Slot), appended in
// parentheses (Paren), or not shown (None).
enum class Detail { None, Slot, Paren };

struct Wording {
    int32_t number;       // positive Oracle number
    const char *text;     // with %s where Oracle puts its argument
    const char *bare;     // the text when there is no detail (nullptr: same as text)
    Detail detail;
};

constexpr Wording kWordings[] = {
    {1, "unique constraint (%s) violated", "unique constraint violated", Detail::Slot},
    {54, "resource busy and acquire with NOWAIT specified or timeout expired", nullptr, Detail::None},
    {600, "internal error code, arguments: [%s]", "internal error code", Detail::Slot},
    {900, "invalid SQL statement", nullptr, Detail::Paren},
    {902, "invalid datatype", nullptr, Detail::Paren},
    {904, "\"%s\": invalid identifier", "invalid identifier", Detail::Slot},
    {907, "missing right parenthesis", nullptr, Detail::None},
    {909, "invalid number of arguments", nullptr, Detail::Paren},
    {910, "specified length too long for its datatype", nullptr, Detail::None},
    {911, "invalid character", nullptr, Detail::None},
    {913, "too many values", nullptr, Detail::None},
    {917, "missing comma", nullptr, Detail::None},
    {918, "column ambiguously defined", nullptr, Detail::None},
    {920, "invalid relational operator", nullptr, Detail::None},
    {921, "unexpected end of SQL command", nullptr, Detail::None},
    {922, "missing or invalid option", nullptr, Detail::None},
    {923, "FROM keyword not found where expected", nullptr, Detail::None},
    {932, "inconsistent datatypes", nullptr, Detail::Paren},
    {934, "group function is not allowed here", nullptr, Detail::None},
    {933, "SQL command not properly ended", nullptr, Detail::Paren},
    {936, "missing expression", nullptr, Detail::None},
    {938, "not enough arguments for function", nullptr, Detail::None},
    {942, "table or view does not exist", nullptr, Detail::None},
    {947, "not enough values", nullptr, Detail::None},
    {955, "name is already used by an existing object", nullptr, Detail::None},
    {957, "duplicate column name", nullptr, Detail::None},
    {1001, "invalid cursor", nullptr, Detail::None},
    {1002, "fetch out of sequence", nullptr, Detail::None},
    {1003, "no statement parsed", nullptr, Detail::None},
    {1006, "bind variable does not exist", nullptr, Detail::None},
    {1007, "variable not in select list", nullptr, Detail::None},
    {1008, "not all variables bound", nullptr, Detail::None},
    {1012, "not logged on", nullptr, Detail::None},
    {1013, "user requested cancel of current operation", nullptr, Detail::None},
    {1017, "invalid username/password; logon denied", nullptr, Detail::None},
    {1031, "insufficient privileges", nullptr, Detail::None},
    {1114, "IO error writing block to file", nullptr, Detail::Paren},
    {1115, "IO error reading block from file", nullptr, Detail::Paren},
    {1400, "cannot insert NULL into (%s)", "cannot insert NULL", Detail::Slot},
    {1401, "inserted value too large for column", nullptr, Detail::None},
    {1403, "no data found", nullptr, Detail::None},
    {1418, "specified index does not exist", nullptr, Detail::None},
    {1426, "numeric overflow", nullptr, Detail::None},
    {1438, "value larger than specified precision allowed for this column", nullptr, Detail::None},
    {1465, "invalid hex number", nullptr, Detail::None},
    {1481, "invalid number format model", nullptr, Detail::None},
    {1476, "divisor is equal to zero", nullptr, Detail::None},
    {1578, "ORACLE data block corrupted", nullptr, Detail::Paren},
    {1722, "invalid number", nullptr, Detail::None},
    {1723, "zero-length columns are not allowed", nullptr, Detail::None},
    {1727, "numeric precision specifier is out of range (1 to 38)", nullptr, Detail::None},
    {1728, "numeric scale specifier is out of range (-84 to 127)", nullptr, Detail::None},
    {1740, "missing double quote in identifier", nullptr, Detail::None},
    {1742, "comment not properly terminated", nullptr, Detail::None},
    {1756, "quoted string not properly terminated", nullptr, Detail::None},
    {1810, "format code appears twice", nullptr, Detail::None},
    {1818, "'HH24' precludes use of meridian indicator", nullptr, Detail::None},
    {1821, "date format not recognized", nullptr, Detail::None},
    {1830, "date format picture ends before converting entire input string", nullptr, Detail::None},
    {1840, "input value not long enough for date format", nullptr, Detail::None},
    {1841, "(full) year must be between -4713 and +9999, and not be 0", nullptr, Detail::None},
    {1843, "not a valid month", nullptr, Detail::None},
    {1846, "not a valid day of the week", nullptr, Detail::None},
    {1847, "day of month must be between 1 and last day of month", nullptr, Detail::None},
    {1848, "day of year must be between 1 and 365 (366 for leap year)", nullptr, Detail::None},
    {1849, "hour must be between 1 and 12", nullptr, Detail::None},
    {1850, "hour must be between 0 and 23", nullptr, Detail::None},
    {1851, "minutes must be between 0 and 59", nullptr, Detail::None},
    {1852, "seconds must be between 0 and 59", nullptr, Detail::None},
    {1853, "seconds in day must be between 0 and 86399", nullptr, Detail::None},
    {1854, "julian date must be between 1 and 5373484", nullptr, Detail::None},
    {1855, "AM/A.M. or PM/P.M. required", nullptr, Detail::None},
    {1858, "a non-numeric character was found where a numeric was expected", nullptr, Detail::None},
    {1861, "literal does not match format string", nullptr, Detail::None},
    {2290, "check constraint (%s) violated", "check constraint violated", Detail::Slot},
    {2291, "integrity constraint (%s) violated - parent key not found",
     "integrity constraint violated - parent key not found", Detail::Slot},
    {2292, "integrity constraint (%s) violated - child record found",
     "integrity constraint violated - child record found", Detail::Slot},
    {3001, "unimplemented feature", nullptr, Detail::Paren},
    {4030, "out of process memory when trying to allocate %s bytes", "out of process memory", Detail::Slot},
    {8177, "can't serialize access for this transaction", nullptr, Detail::None},
    {12154, "TNS:could not resolve the connect identifier specified", nullptr, Detail::Paren},
    {12162, "TNS:net service name is incorrectly specified", nullptr, Detail::None},
    {16000, "database open for read-only access", nullptr, Detail::None},
};

// Texts stay below the 512 characters a caller's message buffer holds.
constexpr size_t kMaxText = 511;

const Wording *find_wording(int32_t number) {
    for (const Wording &w : kWordings)
        if (w.number == number) return &w;
    return nullptr;
}

void cut_to_limit(std::string &text) {
    if (text.size() <= kMaxText) return;
    size_t n = kMaxText;
    // Never leave half of a UTF-8 sequence at the end.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char &c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// What follows `marker` in msg, or empty when msg does not hold it.
std::string_view after(std::string_view msg, std::string_view marker) {
    size_t at = msg.find(marker);
    if (at == std::string_view::npos) return {};
    return msg.substr(at + marker.size());
}

// "t.c" of a SQLite constraint message as Oracle names a column: "T"."C".
std::string quoted_column(std::string_view table_dot_column) {
    std::string r;
    size_t start = 0;
    while (start <= table_dot_column.size()) {
        size_t dot = table_dot_column.find('.', start);
        if (dot == std::string_view::npos) dot = table_dot_column.size();
        if (!r.empty()) r += '.';
        r += '"';
        r += upper(table_dot_column.substr(start, dot - start));
        r += '"';
        start = dot + 1;
    }
    return r;
}

// A text already in Oracle's form ("ORA-NNNNN: ..."), as our SQL functions
// and column rules raise them.
bool parse_ora_text(std::string_view msg, int32_t *code) {
    if (!starts_with_ci(msg, "ORA-")) return false;
    size_t i = 4;
    int32_t n = 0;
    while (i < msg.size() && i < 10 && std::isdigit(static_cast<unsigned char>(msg[i]))) n = n * 10 + (msg[i++] - '0');
    if (i == 4 || i >= msg.size() || msg[i] != ':' || n == 0) return false;
    *code = -n;
    return true;
}

// "table t has 2 columns but 3 values were supplied", "3 values for 2 columns".
int32_t values_count_error(std::string_view msg) {
    int a = 0, b = 0;
    std::string m(msg);
    if (std::sscanf(m.c_str(), "table %*s has %d columns but %d values were supplied", &a, &b) == 2)
        return b > a ? -913 : -947;
    if (std::sscanf(m.c_str(), "%d values for %d columns", &b, &a) == 2) return b > a ? -913 : -947;
    return 0;
}

// Does sql begin with DELETE (after blanks and parentheses)?
bool is_delete(const char *sql) {
    if (!sql) return false;
    std::string_view text(sql);
    size_t i = 0;
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '(')) ++i;
    return starts_with_ci(text.substr(i), "DELETE");
}

OraError map_constraint(int extended, std::string_view msg, bool deleting) {
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return ora_error(-1, upper(after(msg, "failed: ")));
    case SQLITE_CONSTRAINT_NOTNULL: {
        std::string_view col = after(msg, "failed: ");
        return ora_error(-1400, col.empty() ? std::string() : quoted_column(col));
    }
    case SQLITE_CONSTRAINT_CHECK:
        return ora_error(-2290, std::string(after(msg, "failed: ")));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return ora_error(deleting ? -2292 : -2291);
    case SQLITE_CONSTRAINT_DATATYPE:
        return ora_error(-932, msg);
    default:
        return ora_error(-1, msg);
    }
}

// SQLITE_ERROR: the message tells what kind of fault it is.
OraError map_message(std::string_view msg) {
    if (std::string_view rest = after(msg, "no such table: "); !rest.empty()) return ora_error(-942);
    if (msg.find("no such view") != std::string_view::npos) return ora_error(-942);
    if (msg.find("already exists") != std::string_view::npos) return ora_error(-955);
    if (std::string_view col = after(msg, "no such column: "); !col.empty()) return ora_error(-904, upper(col));
    if (std::string_view col = after(msg, " has no column named "); !col.empty()) return ora_error(-904, upper(col));
    if (msg.find("duplicate column name") != std::string_view::npos) return ora_error(-957);
    if (msg.find("no such index") != std::string_view::npos) return ora_error(-1418);
    if (msg.find("misuse of aggregate") != std::string_view::npos) return ora_error(-934);
    if (msg.find("sub-select returns") != std::string_view::npos) return ora_error(-913);
    if (std::string_view fn = after(msg, "no such function: "); !fn.empty()) return ora_error(-904, upper(fn));
    if (std::string_view fn = after(msg, "wrong number of arguments to function "); !fn.empty()) {
        if (size_t paren = fn.find('('); paren != std::string_view::npos) fn = fn.substr(0, paren);
        return ora_error(-904, upper(fn));
    }
    if (msg.find("ambiguous column name") != std::string_view::npos) return ora_error(-918);
    if (int32_t code = values_count_error(msg)) return ora_error(code);
    if (msg.find("datatype mismatch") != std::string_view::npos) return ora_error(-932);
    if (msg.find("incomplete input") != std::string_view::npos) return ora_error(-921);
    return ora_error(-900, msg);
}

}  // namespace

OraError ora_error(int32_t code, std::string_view detail) {
    OraError err;
    err.code = code;
    if (code == 0) return err;
    const int32_t number = code < 0 ? -code : code;
    char head[24];
    std::snprintf(head, sizeof head, "ORA-%05d: ", static_cast<int>(number));
    err.text = head;
    const Wording *w = find_wording(number);
    if (!w) {
        char generic[96];
        std::snprintf(generic, sizeof generic, "Message %d not found; product=RDBMS; facility=ORA",
                      static_cast<int>(number));
        err.text += generic;
        if (!detail.empty()) err.text.append(" (").append(detail).append(")");
    } else if (w->detail == Detail::Slot) {
        if (detail.empty() && w->bare) {
            err.text += w->bare;
        } else {
            std::string_view text(w->text);
            size_t slot = text.find("%s");
            err.text.append(text.substr(0, slot)).append(detail).append(text.substr(slot + 2));
        }
    } else {
        err.text += w->text;
        if (w->detail == Detail::Paren && !detail.empty()) err.text.append(" (").append(detail).append(")");
    }
    cut_to_limit(err.text);
    return err;
}

std::string engine_reason(sqlite3 *db) {
    std::string reason = sqlite3_errmsg(db);
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    // The engine keeps the system's error number only for these two.
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN) return reason;
    if (const int err = sqlite3_system_errno(db))
        reason.append(": ").append(std::error_code(err, std::generic_category()).message());
    return reason;
}

namespace {

OraError map_failure(sqlite3 *db, int rc, bool deleting) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return {};
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const char *raw = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string_view msg = raw ? raw : "";

    int32_t own = 0;
    if (parse_ora_text(msg, &own)) {
        OraError err{own, std::string(msg)};
        cut_to_limit(err.text);
        return err;
    }
    switch (extended & 0xff) {
    case SQLITE_CONSTRAINT: return map_constraint(extended, msg, deleting);
    case SQLITE_BUSY:
        // Another session committed after this one's open cursor began to
        // read: nobody holds a lock, and waiting would not help.
        if (extended == SQLITE_BUSY_SNAPSHOT) return ora_error(-8177);
        return ora_error(-54);
    case SQLITE_LOCKED: return ora_error(-54);
    case SQLITE_NOMEM: return ora_error(-4030);
    case SQLITE_READONLY: return ora_error(-16000);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ora_error(-1578, msg);
    case SQLITE_IOERR:
        if (extended == SQLITE_IOERR_READ || extended == SQLITE_IOERR_SHORT_READ)
            return ora_error(-1115, db ? engine_reason(db) : std::string(msg));
        [[fallthrough]];
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL: return ora_error(-1114, db ? engine_reason(db) : std::string(msg));
    case SQLITE_MISMATCH: return ora_error(-932);
    case SQLITE_TOOBIG: return ora_error(-1401);
    case SQLITE_RANGE: return ora_error(-1006);
    case SQLITE_INTERRUPT: return ora_error(-1013);
    case SQLITE_ABORT: return ora_error(-1002);
    case SQLITE_AUTH:
    case SQLITE_PERM: return ora_error(-1031);
    case SQLITE_ERROR: return map_message(msg);
    default: return ora_error(-600, msg);
    }
}

}  // namespace

OraError map_sqlite_error(sqlite3 *db, int rc) { return map_failure(db, rc, false); }

OraError map_statement_error(sqlite3_stmt *stmt, int rc) {
    if (!stmt) return map_failure(nullptr, rc, false);
    return map_failure(sqlite3_db_handle(stmt), rc, is_delete(sqlite3_sql(stmt)));
}

}  // namespace sqlrt
