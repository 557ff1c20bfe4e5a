#include "res/res.h"

#include <vector>

namespace res {
namespace {

// Generated sources register from their static initialisers, which may run before this unit's
// own globals are constructed; a function-local static is ready whenever it is first asked for.
std::vector<std::span<const Entry>>& tables() {
    static std::vector<std::span<const Entry>> registered;
    return registered;
}

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool same_name(const char* stored, std::string_view wanted) {
    std::size_t i = 0;
    for (; i < wanted.size(); ++i) {
        if (stored[i] == '\0' || fold(stored[i]) != fold(wanted[i])) {
            return false;
        }
    }
    return stored[i] == '\0';
}

template <class Match> const Entry* search(std::uint16_t type, Match match) {
    const auto& all = tables();
    for (auto table = all.rbegin(); table != all.rend(); ++table) {
        for (const Entry& entry : *table) {
            if (entry.type == type && match(entry)) {
                return &entry;
            }
        }
    }
    return nullptr;
}

} // namespace

void register_table(std::span<const Entry> entries) {
    tables().push_back(entries);
}

void clear() {
    tables().clear();
}

const Entry* find(std::string_view name, std::uint16_t type) {
    return search(type, [name](const Entry& e) { return e.name && same_name(e.name, name); });
}

const Entry* find(std::uint16_t id, std::uint16_t type) {
    return search(type, [id](const Entry& e) { return !e.name && e.id == id; });
}

} // namespace res
