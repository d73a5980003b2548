#include "ora_sql_scope.h"

#include "ora_sql_keywords.h"
#include "ora_table_rules.h"

namespace sqlrt {
namespace {

// [AS] alias after a table or subquery at *k.
std::string read_alias(const Statement &s, size_t *k) {
    size_t at = *k;
    if (s.at(at).is_word("AS")) ++at;
    if (!is_plain_name(s.at(at))) return {};
    *k = at + 1;
    return object_name(s.at(at));
}

}  // namespace

bool is_clause_keyword(const Token &t) {
    for (const char *w : {"WHERE", "GROUP", "HAVING", "ORDER", "CONNECT", "START", "UNION", "INTERSECT", "MINUS",
                          "EXCEPT", "FETCH", "OFFSET", "LIMIT", "FOR", "WINDOW", "MODEL", "RETURNING", "SET",
                          "USING"})
        if (t.is_word(w)) return true;
    return false;
}

void Scope::read_table(const Statement &s, size_t *k) {
    FromItem item;
    if (is_plain_name(s.at(*k))) {
        item.table = object_name(s.at(*k));
        ++*k;
        while (s.at(*k).is_symbol(".") && is_name(s.at(*k + 1))) {
            item.schema = std::move(item.table);
            item.table = object_name(s.at(*k + 1));
            *k += 2;
        }
    }
    item.alias = read_alias(s, k);
    items_.push_back(std::move(item));
}

void Scope::read_from_clause(const Statement &s, size_t k, size_t end) {
    while (k < end) {
        if (s.at(k).is_symbol("(")) {
            k = s.closing(k) + 1;
            FromItem item;
            item.alias = read_alias(s, &k);
            items_.push_back(std::move(item));
        } else if (is_plain_name(s.at(k)) && !s.at(k + 1).is_symbol("(")) {
            read_table(s, &k);
        } else {
            items_.emplace_back();  // TABLE(...), LATERAL ...: columns unknown
        }
        // Past join conditions to the next item.
        while (k < end && !s.at(k).is_symbol(",") && !s.at(k).is_word("JOIN"))
            k = s.at(k).is_symbol("(") ? s.closing(k) + 1 : k + 1;
        ++k;
    }
}

bool Scope::known(FromItem &item) const {
    if (!item.read) {
        item.read = true;
        bool cte = false;
        if (ctes_ && item.schema.empty())
            for (const std::string &name : *ctes_) cte = cte || same_name(name, item.table);
        item.known = !item.table.empty() && !cte && catalog_ && catalog_->columns(item.schema, item.table, &item.columns);
    }
    return item.known;
}

const CatalogColumn *Scope::find(FromItem &item, std::string_view name) const {
    for (const CatalogColumn &c : item.columns)
        if (same_name(c.name, name)) return &c;
    return nullptr;
}

ColumnKind Scope::column(std::string_view qualifier, std::string_view name) const {
    for (const Scope *scope = this; scope; scope = scope->parent_) {
        bool uncertain = false;
        for (FromItem &item : scope->items_) {
            if (!qualifier.empty()) {
                if (!same_name(item.alias.empty() ? item.table : item.alias, qualifier)) continue;
                const CatalogColumn *c = scope->known(item) ? scope->find(item, name) : nullptr;
                return c ? c->kind : ColumnKind{};
            }
            if (!scope->known(item)) {
                uncertain = true;
            } else if (const CatalogColumn *c = scope->find(item, name)) {
                return c->kind;
            }
        }
        if (uncertain) return {};
    }
    return {};
}

}  // namespace sqlrt
