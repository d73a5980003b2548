// Where kxsql's input lines come from: -c text, a file, standard input, or a
// terminal with line editing.
#pragma once

#include <memory>
#include <string>

namespace kxsql {

struct InputLine {
    enum class Kind { Line, End, Interrupted, Failed };
    Kind kind = Kind::End;
    std::string text;  // the line without its line end, or why reading failed
};

class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line; prompt is shown only by interactive sources.  A line
    // cut short by Ctrl-C comes back as Interrupted and is gone.
    virtual InputLine next_line(const std::string &prompt) = 0;
    virtual bool interactive() const { return false; }
};

std::unique_ptr<LineSource> text_lines(std::string text);
// A file; nullptr and the reason when it cannot be read.  A UTF-8 byte-order
// mark before its first line is skipped, as on standard input.
std::unique_ptr<LineSource> file_lines(const std::string &path, std::string &reason);
// Standard input: with prompts (and line editing when built in) on a
// terminal, where the lines typed are kept as history between sessions.
std::unique_ptr<LineSource> standard_input_lines();

}  // namespace kxsql
