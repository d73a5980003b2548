#include "driver_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kxtest {

const std::vector<Variant> &variants() {
    static const std::vector<Variant> all = {
        {"so8thread", KX_DRIVER_8T, true},
        {"so7thread", KX_DRIVER_7T, true},
        {"so7", KX_DRIVER_7, false},
    };
    return all;
}
const Variant &context_variant() { return variants()[0]; }
const Variant &plain_variant() { return variants()[2]; }

std::string variant_name(const testing::TestParamInfo<Variant> &info) { return info.param.name; }

Driver::Driver(const Variant &variant) : variant_(variant) {
    sqlrt_journal_enable(1);  // the tests read what was issued
    char error[512] = {};
    driver_ = kxhost_load(variant.path, error, sizeof error);
    if (!driver_) {
        ADD_FAILURE() << "cannot load " << variant.path << ": " << error;
        std::abort();
    }
    table_ = kxhost_functions(driver_);
}

Driver::~Driver() { kxhost_unload(driver_); }

void *Driver::symbol(const char *name) const { return kxhost_symbol(driver_, name); }

void *Driver::context_handle(int ctxno) const {
    const std::string name = "holctx" + std::to_string(ctxno);
    auto *handle = static_cast<void **>(symbol(name.c_str()));
    return handle ? *handle : nullptr;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/kxtest.XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) std::abort();
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Record<CLIConnection> connection(CLIEnvironment *env, int32_t ctxno, const std::string &dbname,
                                 const std::string &connstr, int16_t connmode) {
    auto conn = zeroed<CLIConnection>();
    conn->env = env;
    conn->ctxno = ctxno;
    std::strncpy(conn->dbname, dbname.c_str(), sizeof conn->dbname - 1);
    std::strncpy(conn->connstr, connstr.c_str(), sizeof conn->connstr - 1);
    conn->connmode = connmode;
    return conn;
}

Record<CLIStatement> statement(CLIConnection *conn, uint16_t slot, const std::string &sql, int32_t isquery) {
    auto stmt = zeroed<CLIStatement>();
    stmt->conn = conn;
    stmt->stmtno = slot;
    stmt->isquery = isquery;
    std::strncpy(stmt->sqltext, sql.c_str(), sizeof stmt->sqltext - 1);
    return stmt;
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::vector<sqlrt_journal_entry> journal() {
    std::vector<sqlrt_journal_entry> entries(sqlrt_journal_size());
    for (size_t i = 0; i < entries.size(); ++i) sqlrt_journal_get(i, &entries[i]);
    return entries;
}

std::vector<sqlrt_journal_entry> journal_of(int32_t kind) {
    std::vector<sqlrt_journal_entry> matching;
    for (const auto &entry : journal())
        if (entry.kind == kind) matching.push_back(entry);
    return matching;
}

std::string at_name(const sqlrt_journal_entry &entry) { return entry.has_at ? entry.at : "<none>"; }

Report report(const Driver &driver, CLIErrorInfo &info) {
    driver.fn().SetErrorInfo(&info);
    return Report{info.sqlstate, info.nativeerr, info.message};
}

Session::Session(const Variant &variant) : driver_(variant), env_(zeroed<CLIEnvironment>()) {
    sqlrt_test_reset();
    fn().AllocContext();
}

Session::~Session() { fn().FreeContext(); }

Record<CLIConnection> Session::open_named(int32_t ctxno, const std::string &dbname, const std::string &file) {
    auto conn = connection(env(), ctxno, dbname, file, 2);
    EXPECT_EQ(fn().SetConnectionInfo(conn.get(), "scott", CLI_NTS, "tiger", CLI_NTS), CLI_SUCCESS);
    EXPECT_EQ(fn().Connect(conn.get()), CLI_SUCCESS) << conn->errinfo.message;
    return conn;
}

Record<CLIConnection> Session::open_default(const std::string &file) {
    ScopedEnv db("SQLRT_DEFAULT_DB", file.c_str());
    auto conn = connection(env(), CTXNO_DEFAULT, "", "", 0);
    EXPECT_EQ(fn().SetConnectionInfo(conn.get(), "scott", CLI_NTS, "tiger", CLI_NTS), CLI_SUCCESS);
    EXPECT_EQ(fn().Connect(conn.get()), CLI_SUCCESS) << conn->errinfo.message;
    return conn;
}

int32_t Session::exec(CLIConnection *conn, const std::string &sql, uint16_t slot) {
    auto stmt = statement(conn, slot, sql);
    const int32_t rc = fn().ExecDirect(stmt.get());
    EXPECT_EQ(rc, CLI_SUCCESS) << sql << ": " << stmt->errinfo.message;
    const int32_t rows = stmt->errinfo.rowcount;
    fn().FreeStmt(stmt.get(), FREE_DROP);
    return rows;
}

std::optional<std::string> value_at(const CLIVarInfo &column, int32_t row) {
    const int32_t length = column.lenbuf[row];
    if (length == CLI_NULL_DATA) return std::nullopt;
    const char *data = static_cast<const char *>(column.databuf) + static_cast<size_t>(row) * column.buflen;
    std::string value(data, static_cast<size_t>(length));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

Session::Rows Session::query(CLIConnection *conn, const std::string &sql, int32_t arraysize, uint16_t slot) {
    Rows rows;
    auto stmt = statement(conn, slot, sql, 1);
    stmt->arraysize = arraysize;
    if (fn().ExecDirect(stmt.get()) != CLI_SUCCESS) {
        ADD_FAILURE() << sql << ": " << stmt->errinfo.message;
        return rows;
    }
    stmt->rowsdone = 0;
    for (;;) {
        const int32_t before = stmt->rowsdone;
        const int32_t rc = fn().Fetch(stmt.get());
        if (rc == CLI_ERROR) {
            ADD_FAILURE() << sql << ": " << stmt->errinfo.message;
            break;
        }
        const int32_t delivered = arraysize != 0 ? stmt->rowsdone - before : (rc == CLI_SUCCESS ? 1 : 0);
        for (int32_t r = 0; r < delivered; ++r) {
            std::vector<std::optional<std::string>> row;
            for (int32_t c = 0; c < stmt->colcnt; ++c) row.push_back(value_at(stmt->coltbl[c], r));
            rows.push_back(std::move(row));
        }
        if (rc == CLI_NO_DATA) break;
    }
    fn().FreeStmt(stmt.get(), FREE_DROP);
    return rows;
}

}  // namespace kxtest
