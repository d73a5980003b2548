// Test support for the runtime's C interface: statement data built by hand,
// the way a precompiled program builds it.  Header-only: runtime_ tests link
// the runtime alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ora_code.h"
#include "sqlrt.h"
#include "sqlrt_test.h"

namespace rt {

using kxtest::ora;

// A VARCHAR host variable holding `text`.
class Varchar {
public:
    explicit Varchar(std::string_view text) : bytes_(sizeof(uint16_t) + text.size()) {
        const auto len = static_cast<uint16_t>(text.size());
        std::memcpy(bytes_.data(), &len, sizeof len);
        std::memcpy(bytes_.data() + sizeof len, text.data(), text.size());
    }
    sqlrt_hostvar hostvar() { return sqlrt_hostvar{bytes_.data(), static_cast<uint32_t>(bytes_.size())}; }

private:
    std::vector<char> bytes_;
};

// What a statement left in its sqlca, and the thread's error text.
struct Result {
    int32_t sqlcode = 0;
    int32_t rows = 0;
    std::string message;  // sqlglm after a failure
};


inline Result run(void **ctxp, sqlrt_stmt &stmt) {
    struct sqlca ca;
    std::memset(&ca, 0x55, sizeof ca);  // the runtime must write what it reports
    stmt.sqlca = &ca;
    sqlcxt(ctxp, &stmt);
    Result result{ca.sqlcode, ca.sqlerrd[2], {}};
    if (ca.sqlcode < 0) {
        char buf[512];
        size_t size = sizeof buf, len = 0;
        sqlglm(buf, &size, &len);
        result.message.assign(buf, len);
    }
    return result;
}

inline sqlrt_stmt statement(sqlrt_kind kind, int32_t stmtid = -1) {
    sqlrt_stmt stmt{};
    stmt.kind = kind;
    stmt.stmtid = stmtid;
    stmt.iters = 1;
    return stmt;
}

inline void *context_allocate() {
    void *handle = nullptr;
    sqlrt_hostvar var{&handle, sizeof handle};
    sqlrt_stmt stmt = statement(SQLRT_CONTEXT_ALLOCATE);
    stmt.hostvars = &var;
    stmt.nhostvars = 1;
    EXPECT_EQ(run(nullptr, stmt).sqlcode, 0);
    return handle;
}

// Frees the context of *handle, which the runtime sets to NULL.
inline Result context_free(void **handle) {
    sqlrt_hostvar var{handle, sizeof *handle};
    sqlrt_stmt stmt = statement(SQLRT_CONTEXT_FREE);
    stmt.hostvars = &var;
    stmt.nhostvars = 1;
    return run(nullptr, stmt);
}

// One connection as statements address it: a context (ctxp NULL: the
// default context) and an AT name (none: the default connection).
class Conn {
public:
    explicit Conn(void **ctxp = nullptr, std::optional<std::string> at = std::nullopt)
        : ctxp_(ctxp), at_(std::move(at)) {}

    Result connect(const std::optional<std::string> &connstr, const std::string &user = "scott",
                   const std::string &password = "tiger") {
        Varchar u(user), p(password), c(connstr.value_or(""));
        sqlrt_hostvar vars[3] = {u.hostvar(), p.hostvar(), c.hostvar()};
        sqlrt_stmt stmt = on(statement(SQLRT_CONNECT));
        stmt.hostvars = vars;
        stmt.nhostvars = connstr ? 3 : 2;
        stmt.iters = 64;
        return run(ctxp_, stmt);
    }
    Result exec_immediate(std::string_view sql) { return with_text(SQLRT_EXECUTE_IMMEDIATE, -1, sql); }
    Result commit() { return simple(SQLRT_COMMIT); }
    Result commit_release() { return simple(SQLRT_COMMIT_RELEASE); }
    Result rollback() { return simple(SQLRT_ROLLBACK); }
    Result prepare(int32_t id, std::string_view sql) { return with_text(SQLRT_PREPARE, id, sql); }
    Result execute(int32_t id, SQLDA *binds = nullptr, int32_t iters = 1) {
        return with_desc(SQLRT_EXECUTE, id, binds, iters);
    }
    Result open(int32_t id, SQLDA *binds = nullptr) { return with_desc(SQLRT_OPEN, id, binds, 1); }
    Result describe(int32_t id, SQLDA *select) { return with_desc(SQLRT_DESCRIBE_SELECT, id, select, 1); }
    Result fetch(int32_t id, SQLDA *select, int32_t iters = 1) { return with_desc(SQLRT_FETCH, id, select, iters); }
    Result close(int32_t id) { return with_desc(SQLRT_CLOSE, id, nullptr, 1); }

    // Asserting forms for fixtures.
    void must(std::string_view sql) {
        const Result r = exec_immediate(sql);
        ASSERT_EQ(r.sqlcode, 0) << sql << ": " << r.message;
    }

private:
    sqlrt_stmt on(sqlrt_stmt stmt) {
        if (at_) {
            at_var_.emplace(*at_);
            at_hostvar_ = at_var_->hostvar();
            stmt.at = &at_hostvar_;
        }
        return stmt;
    }
    Result simple(sqlrt_kind kind) {
        sqlrt_stmt stmt = on(statement(kind));
        return run(ctxp_, stmt);
    }
    Result with_text(sqlrt_kind kind, int32_t id, std::string_view sql) {
        Varchar text(sql);
        sqlrt_hostvar var = text.hostvar();
        sqlrt_stmt stmt = on(statement(kind, id));
        stmt.hostvars = &var;
        stmt.nhostvars = 1;
        return run(ctxp_, stmt);
    }
    Result with_desc(sqlrt_kind kind, int32_t id, SQLDA *desc, int32_t iters) {
        sqlrt_stmt stmt = on(statement(kind, id));
        stmt.desc = desc;
        stmt.iters = iters;
        return run(ctxp_, stmt);
    }

    void **ctxp_;
    std::optional<std::string> at_;
    std::optional<Varchar> at_var_;
    sqlrt_hostvar at_hostvar_{};
};

// A context allocated for one test and freed at its end.
class Context {
public:
    Context() : handle_(context_allocate()) {}
    ~Context() { context_free(&handle_); }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    void **ctxp() { return &handle_; }
    void *handle() const { return handle_; }
    Conn conn(std::optional<std::string> at = std::nullopt) { return Conn(&handle_, std::move(at)); }

private:
    void *handle_;
};

// A descriptor from sqlald whose entries point at areas it owns.
class Descriptor {
public:
    explicit Descriptor(int32_t n, size_t name_size = 30) : desc_(sqlald(n, name_size, 30)), areas_(n), inds_(n) {}
    ~Descriptor() { sqlclu(desc_); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    SQLDA *get() { return desc_; }
    SQLDA *operator->() { return desc_; }

    // Entry i: type, row length, `rows` rows of value area filled with
    // `fill`, and one indicator per row (0) unless without_indicators.
    char *set(int i, int16_t type, int32_t len, int32_t rows = 1, bool indicators = true, char fill = '\x7f') {
        areas_[i].assign(static_cast<size_t>(len > 0 ? len : 0) * rows + 1, fill);
        inds_[i].assign(static_cast<size_t>(rows), 0);
        desc_->T[i] = type;
        desc_->L[i] = len;
        desc_->V[i] = areas_[i].data();
        desc_->I[i] = indicators ? inds_[i].data() : nullptr;
        return areas_[i].data();
    }
    char *value(int i, int32_t row = 0) { return areas_[i].data() + static_cast<size_t>(desc_->L[i]) * row; }
    int16_t &indicator(int i, int32_t row = 0) { return inds_[i][static_cast<size_t>(row)]; }
    std::string name(int i) const { return std::string(desc_->S[i], static_cast<size_t>(desc_->C[i])); }

    // Bind helpers: one row each.
    void text(int i, std::string_view s, int16_t type = SQLT_CHR) {
        set(i, type, static_cast<int32_t>(s.size()));
        std::memcpy(areas_[i].data(), s.data(), s.size());
    }
    template <typename T>
    void native(int i, int16_t type, T v) {
        set(i, type, sizeof v);
        std::memcpy(areas_[i].data(), &v, sizeof v);
    }
    void null(int i, int16_t type = SQLT_CHR) {
        set(i, type, 1);
        inds_[i][0] = -1;
    }

private:
    SQLDA *desc_;
    std::vector<std::vector<char>> areas_;
    std::vector<std::vector<int16_t>> inds_;
};

using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Every row of a query as STRING values (nullopt = NULL), through the full
// PREPARE, OPEN, DESCRIBE, FETCH, CLOSE sequence on identity `id`.
inline Rows query(Conn &conn, std::string_view sql, int32_t id = 900) {
    Rows rows;
    Result r = conn.prepare(id, sql);
    EXPECT_EQ(r.sqlcode, 0) << sql << ": " << r.message;
    r = conn.open(id);
    EXPECT_EQ(r.sqlcode, 0) << sql << ": " << r.message;
    Descriptor select(64);
    r = conn.describe(id, select.get());
    EXPECT_EQ(r.sqlcode, 0) << r.message;
    const int32_t items = select->F;
    select->N = items;
    for (int i = 0; i < items; ++i) select.set(i, SQLT_STR, 4001);
    while ((r = conn.fetch(id, select.get())).sqlcode == 0) {
        auto &row = rows.emplace_back();
        for (int i = 0; i < items; ++i) {
            if (select.indicator(i) == -1)
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::string(select.value(i)));
        }
    }
    EXPECT_EQ(r.sqlcode, 1403) << r.message;
    conn.close(id);
    return rows;
}

// The first column of every row, NULL as "<null>".
inline std::vector<std::string> column(Conn &conn, std::string_view sql) {
    std::vector<std::string> values;
    for (const auto &row : query(conn, sql)) values.push_back(row.at(0).value_or("<null>"));
    return values;
}

// A folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/sqlrt_test_XXXXXX";
        if (const char *made = mkdtemp(name)) path_ = made;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An environment variable set for one test and restored afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Runs every test with no fault armed and an empty journal, journaling.
class RuntimeTest : public testing::Test {
protected:
    void SetUp() override {
        sqlrt_test_reset();
        sqlrt_journal_enable(1);
    }
    void TearDown() override { sqlrt_test_reset(); }
};

}  // namespace rt
