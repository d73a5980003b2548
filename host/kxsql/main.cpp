// kxsql: runs SQL through an Oracle driver variant the way a host CLI layer
// does.  Exit status: 0 all statements succeeded, 1 a statement failed,
// 2 nothing could run (usage, driver, connection).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "line_source.h"
#include "options.h"
#include "session.h"
#include "statement_reader.h"

namespace {

constexpr int kExitFailedStatement = 1;
constexpr int kExitCannotRun = 2;
constexpr const char *kDefaultDriver = "liboradrv.so.8.thread";

// The lib folder beside the bin folder that holds this executable.
std::string library_folder() {
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return "lib";
    std::string path(exe, static_cast<std::size_t>(length));  // absolute: .../bin/kxsql
    path.erase(path.find_last_of('/'));                        // .../bin
    path.erase(path.find_last_of('/') + 1);                    // .../
    return path + "lib";
}

// A path is taken as it is; a file name is looked up in the lib folder; a
// variant ("8.thread", "7.thread", "7") names liboradrv.so.<variant> there.
std::string driver_path(const std::string &choice) {
    if (choice.find('/') != std::string::npos) return choice;
    if (choice.empty()) return library_folder() + "/" + kDefaultDriver;
    if (choice.rfind("lib", 0) == 0) return library_folder() + "/" + choice;
    return library_folder() + "/liboradrv.so." + choice;
}

void echo_statement(const std::string &statement, bool first) {
    if (!first) std::putchar('\n');
    std::string prefix = "SQL> ";
    std::size_t start = 0;
    for (;;) {
        const auto end = statement.find('\n', start);
        std::printf("%s%s\n", prefix.c_str(), statement.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
        prefix = "     ";
    }
}

std::string prompt_for(const kxsql::StatementReader &reader) {
    if (reader.pending_lines() == 0) return "SQL> ";
    char prompt[32];
    std::snprintf(prompt, sizeof prompt, "%3d  ", reader.pending_lines() + 1);
    return prompt;
}

}  // namespace

int main(int argc, char **argv) {
    kxsql::Options options;
    std::string error;
    switch (kxsql::parse_options(argc, argv, options, error)) {
    case kxsql::ParseOutcome::Help:
        std::fputs(kxsql::usage_text(), stdout);
        return 0;
    case kxsql::ParseOutcome::Error:
        kxsql::print_problem(error);
        std::fputs(kxsql::usage_text(), stderr);
        return kExitCannotRun;
    case kxsql::ParseOutcome::Run:
        break;
    }

    std::unique_ptr<kxsql::LineSource> input;
    if (options.command) input = kxsql::text_lines(*options.command);
    else if (options.script.empty() || options.script == "-") input = kxsql::standard_input_lines();
    else input = kxsql::file_lines(options.script);
    if (!input) {
        kxsql::print_problem("cannot open " + options.script);
        return kExitCannotRun;
    }

    kxsql::Session session(options);
    if (!session.load(driver_path(options.driver)) || !session.connect()) {
        session.disconnect();
        return kExitCannotRun;
    }

    bool any_failed = false;
    bool first = true;
    auto run = [&](const std::string &statement) {
        if (options.echo) echo_statement(statement, first);
        first = false;
        const bool ok = session.run(statement);
        any_failed = any_failed || !ok;
        return ok || !options.stop_on_error;
    };

    kxsql::StatementReader reader;
    bool go_on = true;
    while (go_on) {
        const auto line = input->next_line(input->interactive() ? prompt_for(reader) : std::string());
        if (!line) break;
        if (reader.pending_lines() == 0 && kxsql::is_quit_command(*line)) break;
        if (auto statement = reader.add_line(*line)) go_on = run(*statement);
    }
    if (go_on) {
        if (auto statement = reader.finish()) run(*statement);
    }

    if (!session.disconnect()) any_failed = true;
    std::fflush(stdout);
    return any_failed ? kExitFailedStatement : 0;
}
