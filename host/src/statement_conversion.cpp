// conv_host_val: the application writes parameter markers as '?'; Oracle
// wants numbered placeholders.  Every '?' outside a '...' literal, a "..."
// quoted identifier, a -- line comment and a /* */ comment becomes :1, :2,
// ... in text order; everything else is copied unchanged.  A doubled quote
// inside a literal or identifier needs no rule of its own: it ends the
// literal and opens it again at once.
//
// The result goes NUL-terminated into out, which has room for
// KX_CONVERTED_TEXT_MAX characters and the NUL; nothing is written beyond
// it.  Result: the number of markers, or -1 (out then holds the empty
// string) for a NULL argument, an unterminated literal, identifier or block
// comment, or a converted text longer than KX_CONVERTED_TEXT_MAX.  A line
// comment may end with the text.
#include <cstddef>
#include <cstdio>

#include "kx_host.h"

namespace {

// Appends to the caller's buffer and remembers whether anything was dropped.
class BoundedText {
public:
    explicit BoundedText(char *out) : out_(out) {}

    void put(char c) {
        if (length_ == KX_CONVERTED_TEXT_MAX) {
            overflow_ = true;
            return;
        }
        out_[length_++] = c;
    }
    void put(const char *s) {
        while (*s) put(*s++);
    }
    bool overflow() const { return overflow_; }
    void finish() { out_[length_] = '\0'; }
    int fail() {
        out_[0] = '\0';
        return -1;
    }

private:
    char *out_;
    std::size_t length_ = 0;
    bool overflow_ = false;
};

enum class Lexeme { Code, Literal, Identifier, LineComment, BlockComment };

}  // namespace

extern "C" KXHOST_API int conv_host_val(const char *text, char *out) {
    if (out == nullptr) return -1;
    BoundedText result(out);
    if (text == nullptr) return result.fail();

    int markers = 0;
    Lexeme state = Lexeme::Code;
    for (const char *p = text; *p != '\0' && !result.overflow(); ++p) {
        const char c = *p;
        switch (state) {
        case Lexeme::Code:
            if (c == '?') {
                char number[16];
                std::snprintf(number, sizeof number, ":%d", ++markers);
                result.put(number);
                continue;
            }
            if (c == '\'') state = Lexeme::Literal;
            else if (c == '"') state = Lexeme::Identifier;
            else if (c == '-' && p[1] == '-') state = Lexeme::LineComment;
            else if (c == '/' && p[1] == '*') {
                // Take both characters now so that "/*/" does not close itself.
                result.put(c);
                result.put(*++p);
                state = Lexeme::BlockComment;
                continue;
            }
            result.put(c);
            break;
        case Lexeme::Literal:
        case Lexeme::Identifier: {
            const char quote = state == Lexeme::Literal ? '\'' : '"';
            result.put(c);
            if (c == quote) state = Lexeme::Code;
            break;
        }
        case Lexeme::LineComment:
            result.put(c);
            if (c == '\n') state = Lexeme::Code;
            break;
        case Lexeme::BlockComment:
            result.put(c);
            if (c == '*' && p[1] == '/') {
                result.put(*++p);
                state = Lexeme::Code;
            }
            break;
        }
    }

    const bool unterminated = state == Lexeme::Literal || state == Lexeme::Identifier ||
                              state == Lexeme::BlockComment;
    if (result.overflow() || unterminated) return result.fail();
    result.finish();
    return markers;
}
