#include "ora_sql_edits.h"

#include <algorithm>

namespace sqlrt {

TokenEdits::TokenEdits(const Statement &s, size_t token_count)
    : s_(s), replacement_(token_count), replaced_(token_count, false), dropped_(token_count, false) {}

void TokenEdits::replace(size_t k, size_t end, std::string text) {
    const size_t from = s_.token_index(k), last = s_.token_index(end - 1);
    for (size_t i = from + 1; i <= last; ++i) dropped_[i] = true;
    replacement_[from] = std::move(text);
    replaced_[from] = true;
}

void TokenEdits::wrap(size_t first, size_t last, std::string open, std::string close) {
    wraps_.push_back({s_.token_index(first), s_.token_index(last), std::move(open), std::move(close)});
}

void TokenEdits::write(const std::vector<Token> &tokens, size_t cut, std::string *out, std::vector<size_t> *begin_at,
                       std::vector<size_t> *end_at) const {
    // Per token, the wraps that open before it (outermost first) and close
    // after it (innermost first).  Among wraps of the same tokens the later
    // one is the outer.
    std::vector<std::vector<size_t>> opens(tokens.size()), closes(tokens.size());
    for (size_t w = 0; w < wraps_.size(); ++w) {
        opens[wraps_[w].first].push_back(w);
        closes[wraps_[w].last].push_back(w);
    }
    auto outer_first = [&](size_t a, size_t b) {
        return wraps_[a].last != wraps_[b].last ? wraps_[a].last > wraps_[b].last : a > b;
    };
    auto inner_first = [&](size_t a, size_t b) {
        return wraps_[a].first != wraps_[b].first ? wraps_[a].first > wraps_[b].first : a < b;
    };
    begin_at->assign(tokens.size() + 1, 0);
    end_at->assign(tokens.size() + 1, 0);
    for (size_t i = 0; i < cut; ++i) {
        (*begin_at)[i] = out->size();
        std::sort(opens[i].begin(), opens[i].end(), outer_first);
        for (size_t w : opens[i]) *out += wraps_[w].open;
        if (replaced_[i]) *out += replacement_[i];
        else if (!dropped_[i]) *out += tokens[i].text;
        std::sort(closes[i].begin(), closes[i].end(), inner_first);
        for (size_t w : closes[i]) *out += wraps_[w].close;
        (*end_at)[i] = out->size();
    }
    for (size_t i = cut; i <= tokens.size(); ++i) (*begin_at)[i] = (*end_at)[i] = out->size();
}

}  // namespace sqlrt
