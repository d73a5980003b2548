// Command line of kxsql.
#pragma once

#include <optional>
#include <string>

namespace kxsql {

struct Options {
    std::string driver;                  // path, file name in the lib folder, or variant ("7.thread")
    std::string user;
    std::string password;
    std::string connect_string;          // database file; empty: none
    std::string connection_name;         // empty: none
    std::optional<std::string> command;  // -c text
    std::string script;                  // file (-f or the argument); empty or "-": standard input
    int array_size = 100;                // rows per fetch; 0: single-row fetches
    bool autocommit = false;
    bool stop_on_error = false;
    bool echo = false;
};

enum class ParseOutcome { Run, Help, Version, Error };

// Parses argv into options; on Error the reason is in error.
ParseOutcome parse_options(int argc, char **argv, Options &options, std::string &error);
const char *usage_text();
const char *version_text();

}  // namespace kxsql
