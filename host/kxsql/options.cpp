#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

namespace kxsql {

namespace {

constexpr int kMaxArraySize = 1000000;
enum LongOnly { kAutocommit = 256, kEcho };

bool parse_array_size(const char *text, int &size) {
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > kMaxArraySize) return false;
    size = static_cast<int>(value);
    return true;
}

// USER or USER/PASSWORD.
void split_credentials(const std::string &text, Options &options) {
    const auto slash = text.find('/');
    options.user = text.substr(0, slash);
    options.password = slash == std::string::npos ? std::string() : text.substr(slash + 1);
}

}  // namespace

const char *usage_text() {
    return "usage: kxsql [options] [file]\n"
           "Runs SQL statements through an Oracle driver variant, from -c TEXT, a file\n"
           "or standard input.  A statement ends with ';' at the end of a line.\n"
           "\n"
           "  -d DRIVER        driver: a path, a file name in the lib folder, or a variant\n"
           "                   (8.thread, 7.thread, 7); default liboradrv.so.8.thread\n"
           "  -u USER[/PASS]   user name and password\n"
           "  -s CONNECT       connect string: a database file (the connection is named\n"
           "                   KXSQL unless -n names it)\n"
           "  -n NAME          connection name (alone: a named connection to the default\n"
           "                   database); without -s and -n: the default connection\n"
           "  -c TEXT          statements to run instead of a file\n"
           "  -a N             rows per fetch (default 100; 0: one row per fetch)\n"
           "  -e               stop at the first failing statement\n"
           "  --autocommit     commit after every statement that succeeds\n"
           "  --echo           print each statement before its result\n"
           "  -h, --help       this text\n"
           "\n"
           "Environment: SQLRT_DEFAULT_DB (database of the default connection),\n"
           "KYTSQLDATEFORMAT (session date format).  Exit status 1 when a statement\n"
           "failed, 2 when nothing could run.\n";
}

ParseOutcome parse_options(int argc, char **argv, Options &options, std::string &error) {
    static const option kLongOptions[] = {
        {"driver", required_argument, nullptr, 'd'},   {"user", required_argument, nullptr, 'u'},
        {"connect", required_argument, nullptr, 's'},  {"name", required_argument, nullptr, 'n'},
        {"command", required_argument, nullptr, 'c'},  {"array-size", required_argument, nullptr, 'a'},
        {"stop-on-error", no_argument, nullptr, 'e'},  {"autocommit", no_argument, nullptr, kAutocommit},
        {"echo", no_argument, nullptr, kEcho},         {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    optind = 1;
    int opt;
    while ((opt = getopt_long(argc, argv, "+d:u:s:n:c:a:eh", kLongOptions, nullptr)) != -1) {
        switch (opt) {
        case 'd': options.driver = optarg; break;
        case 'u': split_credentials(optarg, options); break;
        case 's': options.connect_string = optarg; break;
        case 'n': options.connection_name = optarg; break;
        case 'c': options.command = optarg; break;
        case 'a':
            if (!parse_array_size(optarg, options.array_size)) {
                error = std::string("invalid array size '") + optarg + "' (0 to " + std::to_string(kMaxArraySize) + ")";
                return ParseOutcome::Error;
            }
            break;
        case 'e': options.stop_on_error = true; break;
        case kAutocommit: options.autocommit = true; break;
        case kEcho: options.echo = true; break;
        case 'h': return ParseOutcome::Help;
        default:
            if (optopt != 0 && optopt < 256)
                error = std::string("invalid option or missing argument: -") + static_cast<char>(optopt);
            else
                error = std::string("invalid option: ") + argv[optind - 1];
            return ParseOutcome::Error;
        }
    }
    if (optind < argc) options.script = argv[optind++];
    if (optind < argc) {
        error = std::string("unexpected argument: ") + argv[optind];
        return ParseOutcome::Error;
    }
    if (options.command && !options.script.empty()) {
        error = "give either -c TEXT or a file, not both";
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}

}  // namespace kxsql
