#include "line_source.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#ifdef KXSQL_LINE_EDITING
#include <editline/readline.h>
#endif

namespace kxsql {

namespace {

void drop_carriage_return(std::string &line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

class StreamLines : public LineSource {
public:
    explicit StreamLines(std::unique_ptr<std::istream> owned) : owned_(std::move(owned)), in_(*owned_) {}
    explicit StreamLines(std::istream &in) : in_(in) {}

    std::optional<std::string> next_line(const std::string &) override {
        std::string line;
        if (!std::getline(in_, line)) return std::nullopt;
        drop_carriage_return(line);
        return line;
    }

private:
    std::unique_ptr<std::istream> owned_;
    std::istream &in_;
};

#ifndef KXSQL_LINE_EDITING
// A terminal without line editing: plain prompts on standard output.
class PromptedLines : public LineSource {
public:
    std::optional<std::string> next_line(const std::string &prompt) override {
        std::fputs(prompt.c_str(), stdout);
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line)) {
            std::fputc('\n', stdout);
            return std::nullopt;
        }
        drop_carriage_return(line);
        return line;
    }
    bool interactive() const override { return true; }
};
#endif

#ifdef KXSQL_LINE_EDITING
class EditedLines : public LineSource {
public:
    std::optional<std::string> next_line(const std::string &prompt) override {
        char *raw = readline(prompt.c_str());
        if (raw == nullptr) {
            std::fputc('\n', stdout);
            return std::nullopt;
        }
        std::string line(raw);
        std::free(raw);
        if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
        return line;
    }
    bool interactive() const override { return true; }
};
#endif

}  // namespace

std::unique_ptr<LineSource> text_lines(std::string text) {
    return std::make_unique<StreamLines>(std::make_unique<std::istringstream>(std::move(text)));
}

std::unique_ptr<LineSource> file_lines(const std::string &path) {
    auto file = std::make_unique<std::ifstream>(path);
    if (!*file) return nullptr;
    return std::make_unique<StreamLines>(std::move(file));
}

std::unique_ptr<LineSource> standard_input_lines() {
    if (!isatty(STDIN_FILENO)) return std::make_unique<StreamLines>(std::cin);
#ifdef KXSQL_LINE_EDITING
    return std::make_unique<EditedLines>();
#else
    return std::make_unique<PromptedLines>();
#endif
}

}  // namespace kxsql
