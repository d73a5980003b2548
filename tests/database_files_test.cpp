// Database files as a host meets them: connect errors that say why, files
// the session may only read, and pages that are not what was written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "isolated_process.h"

namespace {

const std::string kCannotOpen = "ORA-12154: TNS:could not resolve the connect identifier specified (";
const std::string kReadOnly = "ORA-16000: database open for read-only access";
const std::string kDamaged = "ORA-01578: ORACLE data block corrupted (database disk image is malformed)";
constexpr const char *kTable = "PRAGMA journal_mode=WAL; CREATE TABLE t (n NUMBER); INSERT INTO t VALUES (1);";

// What a host meets with one file: the connect, a query, a write; each
// "ok", the value read, or the error text.
struct Seen {
    std::string connect, read, write;
};

struct FileCase {
    const char *name;
    std::string file;     // in the test folder
    std::string connect;  // "ok", or the reason that follows the path
    std::string read, write;
};

class DatabaseFiles : public testing::Test {
protected:
    kxtest::Session session;
    kxtest::TempDir dir;

    std::string outcome(CLIConnection *conn, const std::string &sql, int32_t isquery) {
        auto stmt = kxtest::statement(conn, 1, sql, isquery);
        std::string result = "ok";
        if (session.fn().ExecDirect(stmt.get()) != CLI_SUCCESS ||
            (isquery && session.fn().Fetch(stmt.get()) != CLI_SUCCESS))
            result = stmt->errinfo.message;
        else if (isquery)
            result = kxtest::value_at(stmt->coltbl[0], 0).value_or("<null>");
        session.fn().FreeStmt(stmt.get(), FREE_DROP);
        return result;
    }

    Seen use(const FileCase &c) {
        Seen seen;
        auto conn = kxtest::connection(session.env(), 3, "files", dir.file(c.file), 2);
        session.fn().SetConnectionInfo(conn.get(), "scott", CLI_NTS, "tiger", CLI_NTS);
        if (session.fn().Connect(conn.get()) != CLI_SUCCESS) {
            seen.connect = conn->errinfo.message;
            return seen;
        }
        seen.connect = "ok";
        seen.read = outcome(conn.get(), "SELECT max(n) FROM t", 1);
        seen.write = outcome(conn.get(), "INSERT INTO t VALUES (2)", 0);
        session.fn().Disconnect(conn.get());
        return seen;
    }

    void expect(const FileCase &c, const Seen &seen) {
        SCOPED_TRACE(c.name);
        if (c.connect != "ok") {
            EXPECT_EQ(seen.connect, kCannotOpen + dir.file(c.file) + ": " + c.connect + ")");
            return;
        }
        EXPECT_EQ(seen.connect, "ok");
        EXPECT_EQ(seen.read, c.read);
        EXPECT_EQ(seen.write, c.write);
    }
};

TEST_F(DatabaseFiles, ConnectErrorsAndDamagedPagesSayWhy) {
    std::ofstream(dir.file("garbage.db")) << std::string(200, 'x');
    mkdir(dir.file("folder").c_str(), 0700);
    // The table's only page, overwritten.
    kxtest::seed_database(dir.file("damaged.db"), kTable);
    const int fd = open(dir.file("damaged.db").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string junk(4096, '\xff');
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), 4096), 4096);
    close(fd);

    const FileCase cases[] = {
        {"missing folder", "no/such/folder/x.db", "unable to open database file: No such file or directory", "", ""},
        {"a folder", "folder", "unable to open database file: Is a directory", "", ""},
        {"not a database", "garbage.db", "file is not a database", "", ""},
        {"damaged page", "damaged.db", "ok", kDamaged, kDamaged},
    };
    for (const FileCase &c : cases) expect(c, use(c));
}

// Runs where permission bits and mounts stop the session as they stop any
// user, including root (see run_isolated).
TEST_F(DatabaseFiles, FilesThatMayOnlyBeReadAreQueried) {
    const FileCase cases[] = {
        {"file without write permission", "disk/wal.db", "ok", "1", kReadOnly},
        {"the same with a rollback journal", "disk/journal.db", "ok", "1", kReadOnly},
        {"folder without write permission", "disk/locked/wal.db", "ok", "1", kReadOnly},
        {"read-only mount", "disk/mount/wal.db", "ok", "1", kReadOnly},
        {"file without read permission", "disk/unreadable.db", "unable to open database file: Permission denied", "",
         ""},
        {"new file in a folder without write permission", "disk/locked/new.db",
         "unable to open database file: Permission denied", "", ""},
        {"new file on a full disk", "full/new.db", "database or disk is full", "", ""},
        {"file on a full disk", "full/wal.db", "disk I/O error: No space left on device", "", ""},
    };
    auto prepare = [&]() -> std::string {
        const std::string disk = dir.file("disk"), full = dir.file("full");
        for (const char *name : {"wal.db", "locked/wal.db", "unreadable.db", "mount/wal.db"}) {
            mkdir((disk + "/locked").c_str(), 0777);
            mkdir((disk + "/mount").c_str(), 0777);
            kxtest::seed_database(disk + "/" + name, kTable);
        }
        kxtest::seed_database(disk + "/journal.db", "CREATE TABLE t (n NUMBER); INSERT INTO t VALUES (1);");
        kxtest::seed_database(full + "/wal.db", kTable);
        if (chmod((disk + "/wal.db").c_str(), 0444) || chmod((disk + "/journal.db").c_str(), 0444) ||
            chmod((disk + "/unreadable.db").c_str(), 0) || chmod((disk + "/locked").c_str(), 0555))
            return "chmod failed";
        if (std::string why = kxtest::mount_read_only(disk + "/mount"); !why.empty()) return why;
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
        return {};
    };
    auto body = [&] {
        std::string out;
        for (const FileCase &c : cases) {
            const Seen seen = use(c);
            out += seen.connect + '\x1f' + seen.read + '\x1f' + seen.write + '\x1e';
        }
        return out;
    };
    std::string why;
    const std::optional<std::string> out =
        kxtest::run_isolated({{dir.file("disk"), "512k"}, {dir.file("full"), "64k"}}, prepare, body, &why);
    if (!out) GTEST_SKIP() << "no isolated child: " << why;

    size_t at = 0;
    for (const FileCase &c : cases) {
        Seen seen;
        for (std::string *field : {&seen.connect, &seen.read, &seen.write}) {
            const size_t end = out->find_first_of("\x1f\x1e", at);
            if (end == std::string::npos) break;
            *field = out->substr(at, end - at);
            at = end + 1;
        }
        expect(c, seen);
    }
}

}  // namespace
