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

void StatementReader::add_line(std::string_view line, std::vector<Statement> &out) {
    ++line_;
    if (started_) text_ += '\n';
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        switch (state_) {
        case Lexeme::Code:
            if (c == ';') {
                end_statement(out);
            } else if (c == '-' && next == '-') {
                if (started_) text_.append(line.substr(i));
                i = line.size();
            } else if (c == '/' && next == '*') {
                if (!started_) start_line_ = line_;
                state_ = Lexeme::BlockComment;
                append(c, false);
                append(next, false);
                ++i;
            } else {
                if (c == '\'') state_ = Lexeme::Literal;
                else if (c == '"') state_ = Lexeme::QuotedName;
                append(c, !is_blank(c));
            }
            break;
        case Lexeme::Literal:
        case Lexeme::QuotedName:
            // A doubled quote closes and reopens at once.
            if (c == (state_ == Lexeme::Literal ? '\'' : '"')) state_ = Lexeme::Code;
            append(c, true);
            break;
        case Lexeme::BlockComment:
            append(c, false);
            if (c == '*' && next == '/') {
                append(next, false);
                ++i;
                state_ = Lexeme::Code;
            }
            break;
        }
    }
}

// Blanks and comments count only inside a statement.
void StatementReader::append(char c, bool token) {
    if (!started_) {
        if (!token) return;
        started_ = true;
        start_line_ = line_;
    }
    text_ += c;
    if (token) token_end_ = text_.size();
}

void StatementReader::end_statement(std::vector<Statement> &out) {
    if (started_) {
        text_.resize(token_end_);
        out.push_back({std::move(text_), start_line_});
    }
    text_.clear();
    token_end_ = 0;
    started_ = false;
}

int StatementReader::pending_lines() const {
    if (!started_ && state_ != Lexeme::BlockComment) return 0;
    return line_ - start_line_ + 1;
}

StatementReader::Open StatementReader::open() const {
    switch (state_) {
    case Lexeme::Literal: return Open::Literal;
    case Lexeme::QuotedName: return Open::QuotedName;
    case Lexeme::BlockComment: return Open::Comment;
    case Lexeme::Code: break;
    }
    return Open::Nothing;
}

std::optional<Statement> StatementReader::take_unfinished() {
    std::optional<Statement> statement;
    if (started_) statement = Statement{text_.substr(0, token_end_), start_line_};
    discard();
    return statement;
}

void StatementReader::discard() {
    text_.clear();
    token_end_ = 0;
    started_ = false;
    state_ = Lexeme::Code;
}

SplitText split_statements(std::string_view text) {
    SplitText split;
    StatementReader reader;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        reader.add_line(line, split.statements);
    }
    split.unfinished = reader.take_unfinished();
    return split;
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
