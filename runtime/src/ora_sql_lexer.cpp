// Splitting Oracle statement text into tokens.
#include "ora_sql_lexer.h"

#include <cctype>

namespace sqlrt {
namespace {

bool is_word_start(char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || c == '_' || u >= 0x80;
}
bool is_word_char(char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || u >= 0x80;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The closing delimiter of q'<open> ... <close>'.
char q_quote_close(char open) {
    switch (open) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return open;
    }
}

constexpr std::string_view kTwoCharSymbols[] = {"||", "<=", ">=", "<>", "!=", "^=", "~=", "=>", ":=", "::", "**", ".."};

}  // namespace

bool Token::is_word(std::string_view upper_word) const {
    if (kind != TokenKind::Word || text.size() != upper_word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper_word[i]) return false;
    return true;
}

int32_t tokenize(std::string_view text, std::vector<Token> *tokens) {
    tokens->clear();
    const size_t n = text.size();
    size_t i = 0;
    auto emit = [&](TokenKind kind, size_t start) { tokens->push_back({kind, text.substr(start, i - start)}); };
    while (i < n) {
        const size_t start = i;
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            emit(TokenKind::Blank, start);
        } else if (c == '-' && next == '-') {
            while (i < n && text[i] != '\n') ++i;
            emit(TokenKind::Comment, start);
        } else if (c == '/' && next == '*') {
            const size_t close = text.find("*/", i + 2);
            if (close == std::string_view::npos) return -1742;
            i = close + 2;
            emit(TokenKind::Comment, start);
        } else if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < n) {
            const char close = q_quote_close(text[i + 2]);
            size_t at = i + 3;
            while (at + 1 < n && !(text[at] == close && text[at + 1] == '\'')) ++at;
            if (at + 1 >= n) return -1756;
            i = at + 2;
            emit(TokenKind::String, start);
        } else if (c == '\'' || ((c == 'n' || c == 'N') && next == '\'')) {
            i += c == '\'' ? 1 : 2;
            for (;;) {
                if (i >= n) return -1756;
                if (text[i] == '\'') {
                    if (i + 1 < n && text[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            emit(TokenKind::String, start);
        } else if (c == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return -1740;
            i = close + 1;
            emit(TokenKind::QuotedIdent, start);
        } else if (c == ':' && (is_digit(next) || std::isalpha(static_cast<unsigned char>(next)))) {
            ++i;
            while (i < n && is_word_char(text[i])) ++i;
            emit(TokenKind::Placeholder, start);
        } else if (is_word_start(c)) {
            while (i < n && is_word_char(text[i])) ++i;
            emit(TokenKind::Word, start);
        } else if (is_digit(c) || (c == '.' && is_digit(next))) {
            while (i < n && is_digit(text[i])) ++i;
            if (i < n && text[i] == '.' && !(i + 1 < n && text[i + 1] == '.')) {
                ++i;
                while (i < n && is_digit(text[i])) ++i;
            }
            if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                size_t at = i + 1;
                if (at < n && (text[at] == '+' || text[at] == '-')) ++at;
                if (at < n && is_digit(text[at])) {
                    i = at;
                    while (i < n && is_digit(text[i])) ++i;
                }
            }
            emit(TokenKind::Number, start);
        } else {
            switch (c) {
            case '?': case '$': case '@': case '#': case '[': case ']': case '`': case '\\': return -911;
            default: break;
            }
            i += 1;
            for (std::string_view two : kTwoCharSymbols)
                if (text.substr(start, 2) == two) {
                    i = start + 2;
                    break;
                }
            emit(TokenKind::Symbol, start);
        }
    }
    return 0;
}

std::string literal_value(const Token &t) {
    std::string_view s = t.text;
    if (s.size() >= 2 && (s[0] == 'q' || s[0] == 'Q')) return std::string(s.substr(3, s.size() - 5));
    if (s.size() >= 1 && (s[0] == 'n' || s[0] == 'N')) s.remove_prefix(1);
    std::string r;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        r += s[i];
        if (s[i] == '\'') ++i;  // '' stands for one quote
    }
    return r;
}

std::string engine_literal(const Token &t) {
    if (t.text[0] == '\'') return std::string(t.text);
    std::string r = "'";
    for (char c : literal_value(t)) {
        r += c;
        if (c == '\'') r += '\'';
    }
    r += '\'';
    return r;
}

}  // namespace sqlrt
