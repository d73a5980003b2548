// Where kxsql's input lines come from: -c text, a file, standard input, or a
// terminal with line editing.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace kxsql {

class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end; nullopt at the end of the input.
    // prompt is shown only by interactive sources.
    virtual std::optional<std::string> next_line(const std::string &prompt) = 0;
    virtual bool interactive() const { return false; }
};

std::unique_ptr<LineSource> text_lines(std::string text);
// A file; nullptr when it cannot be opened.
std::unique_ptr<LineSource> file_lines(const std::string &path);
// Standard input: with prompts (and line editing when built in) on a terminal.
std::unique_ptr<LineSource> standard_input_lines();

}  // namespace kxsql
