// The table of entry points and the symbols each variant exports.
#include <cstdio>
#include <set>
#include <string>

#include "driver_fixture.h"

namespace {

using kxtest::Driver;
using kxtest::Variant;

class EntryTable : public testing::TestWithParam<Variant> {};

TEST_P(EntryTable, SlotsHoldTheEntryPointsInOrder) {
    Driver driver(GetParam());
    void *const *slots = reinterpret_cast<void *const *>(&driver.fn());
    const char *exported[] = {"ORAConnect", "ORADisconnect", "ORAPrepare",  "ORAExecute",  "ORAExecDirect",
                              "ORAFetch",   "ORAFreeStmt",   "ORATransact", "ORACancel",   nullptr,
                              "ORASetConnectionInfo",        "ORAAllocContext", "ORAFreeContext"};
    for (int slot = 0; slot < CLI_DBMS_FUNCTION_COUNT; ++slot) {
        ASSERT_NE(slots[slot], nullptr) << slot;
        if (exported[slot]) {
            EXPECT_EQ(slots[slot], driver.symbol(exported[slot])) << exported[slot];
        }
    }
    // Slot 9 is reachable only through the table.
    EXPECT_EQ(driver.symbol("ORASetErrorInfo"), nullptr);
    CLIErrorInfo info{};
    info.nativeerr = -942;
    driver.fn().SetErrorInfo(&info);
    EXPECT_STREQ(info.sqlstate, "S0002");
}

TEST_P(EntryTable, SetupRestoresAnOverwrittenSlotAndKeepsItsAddress) {
    Driver driver(GetParam());
    auto setup = reinterpret_cast<CLISetupDBmsFunctionProc>(driver.symbol(CLI_SETUP_SYMBOL));
    ASSERT_NE(setup, nullptr);
    CLIDbmsFunctions *first = setup();
    auto *original_fetch = first->Fetch;
    first->Fetch = nullptr;
    first->Cancel = nullptr;
    CLIDbmsFunctions *second = setup();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->Fetch, original_fetch);
    EXPECT_NE(second->Cancel, nullptr);
}

std::set<std::string> exported_symbols(const char *path) {
    std::set<std::string> names;
    const std::string command = std::string(KX_NM) + " -D --defined-only " + path;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[256];
        if (std::sscanf(line, "%63s %7s %255s", address, type, name) == 3) names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST_P(EntryTable, ExportsExactlyTheDriverInterface) {
    std::set<std::string> expected = {"ORASetupDBmsFunction", "ORAConnect",      "ORADisconnect", "ORAPrepare",
                                      "ORAExecute",           "ORAExecDirect",   "ORAFetch",      "ORAFreeStmt",
                                      "ORATransact",          "ORACancel",       "ORASetConnectionInfo",
                                      "ORAAllocContext",      "ORAFreeContext",  "ORAErr",        "ORAerrnum",
                                      "sqlca"};
    if (GetParam().contexts) {
        for (int i = 0; i < 16; ++i) expected.insert("holctx" + std::to_string(i));
        expected.insert("holctx99");
    }
    EXPECT_EQ(exported_symbols(GetParam().path), expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, EntryTable, testing::ValuesIn(kxtest::variants()), kxtest::variant_name);

}  // namespace
