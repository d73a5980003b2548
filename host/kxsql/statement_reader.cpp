#include "statement_reader.h"

#include <cctype>
#include <vector>

namespace kxsql {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The first words of a statement, passing over blanks, comments and
// skip_chars; any other character comes back as a word of its own and ends
// the list.
std::vector<std::string_view> leading_words(std::string_view text, std::string_view skip_chars, std::size_t max_words) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size() && words.size() < max_words) {
        const char c = text[i];
        if (is_blank(c) || skip_chars.find(c) != std::string_view::npos) {
            ++i;
        } else if (text.substr(i, 2) == "--") {
            const auto end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text.substr(i, 2) == "/*") {
            const auto end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            words.push_back(text.substr(start, i - start));
        } else {
            words.push_back(text.substr(i, 1));  // anything else ends the words that matter
            break;
        }
    }
    return words;
}

}  // namespace

std::optional<std::string> StatementReader::add_line(std::string_view line) {
    if (pending_lines_ == 0) {
        const std::string_view content = trim(line);
        if (content.empty() || content.substr(0, 2) == "--") return std::nullopt;
    }
    if (pending_lines_ > 0) text_ += '\n';
    text_ += line;
    ++pending_lines_;

    bool line_comment = false;
    for (std::size_t i = 0; i < line.size() && !line_comment; ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        switch (state_) {
        case Lexeme::Code:
            if (c == '\'') state_ = Lexeme::Literal;
            else if (c == '"') state_ = Lexeme::Identifier;
            else if (c == '-' && next == '-') line_comment = true;
            else if (c == '/' && next == '*') {
                state_ = Lexeme::BlockComment;
                ++i;
            }
            break;
        case Lexeme::Literal:
        case Lexeme::Identifier:
            // A doubled quote closes and reopens at once.
            if (c == (state_ == Lexeme::Literal ? '\'' : '"')) state_ = Lexeme::Code;
            break;
        case Lexeme::BlockComment:
            if (c == '*' && next == '/') {
                state_ = Lexeme::Code;
                ++i;
            }
            break;
        }
    }

    const std::string_view content = trim(line);
    if (state_ != Lexeme::Code || line_comment || content.empty() || content.back() != ';') return std::nullopt;

    std::string_view statement = trim(text_);
    statement.remove_suffix(1);  // the ';'
    std::string result(trim(statement));
    text_.clear();
    pending_lines_ = 0;
    if (result.empty()) return std::nullopt;  // a lone ';'
    return result;
}

std::optional<std::string> StatementReader::finish() {
    std::string result(trim(text_));
    text_.clear();
    pending_lines_ = 0;
    state_ = Lexeme::Code;
    if (result.empty()) return std::nullopt;
    return result;
}

StatementKind classify(std::string_view statement) {
    const auto words = leading_words(statement, "(", 1);
    if (!words.empty() && (equals_ignoring_case(words[0], "select") || equals_ignoring_case(words[0], "with")))
        return StatementKind::Query;

    const auto all = leading_words(statement, "", 3);
    const bool work_or_nothing = all.size() == 1 || (all.size() == 2 && equals_ignoring_case(all[1], "work"));
    if (!all.empty() && work_or_nothing) {
        if (equals_ignoring_case(all[0], "commit")) return StatementKind::Commit;
        if (equals_ignoring_case(all[0], "rollback")) return StatementKind::Rollback;
    }
    return StatementKind::Other;
}

bool is_quit_command(std::string_view line) {
    std::string_view word = trim(line);
    if (!word.empty() && word.back() == ';') word = trim(word.substr(0, word.size() - 1));
    return equals_ignoring_case(word, "exit") || equals_ignoring_case(word, "quit");
}

}  // namespace kxsql
