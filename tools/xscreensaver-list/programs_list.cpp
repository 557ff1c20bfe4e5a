#include "programs_list.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace saverlist {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kSeparator = "\\n"; // the two characters between entries

bool blank(std::string_view s) {
    return s.find_first_not_of(kBlanks) == std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool continues(std::string_view line) {
    return !line.empty() && line.back() == '\\';
}

// The file as lines without their line feeds; `final_newline` says whether the last had one.
struct Lines {
    std::vector<std::string> lines;
    bool final_newline = true;

    explicit Lines(std::string_view file) {
        std::size_t at = 0;
        while (at < file.size()) {
            const std::size_t end = file.find('\n', at);
            if (end == std::string_view::npos) {
                lines.emplace_back(file.substr(at));
                final_newline = false;
                break;
            }
            lines.emplace_back(file.substr(at, end - at));
            at = end + 1;
        }
    }

    std::string text() const {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += lines[i];
            if (i + 1 < lines.size() || final_newline) {
                out += '\n';
            }
        }
        return out;
    }
};

// Where the list lies: its first and last lines, and where its value starts on the first.
struct Block {
    std::size_t first = 0, last = 0, value_start = 0;
};

// The `programs:` resource, found only where a resource may start: not inside another one's
// continued lines, and not in a comment.
std::optional<Block> find_block(const std::vector<std::string>& lines) {
    bool continued = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const bool starts_resource = !continued;
        continued = continues(line);
        if (!starts_resource) {
            continue;
        }
        const std::size_t key = line.find_first_not_of(kBlanks);
        if (key == std::string_view::npos || line.substr(key, 8) != "programs") {
            continue;
        }
        const std::size_t colon = line.find_first_not_of(kBlanks, key + 8);
        if (colon == std::string_view::npos || line[colon] != ':') {
            continue;
        }
        Block b{i, i, colon + 1};
        while (continues(lines[b.last]) && b.last + 1 < lines.size()) {
            ++b.last;
        }
        return b;
    }
    return std::nullopt;
}

// A character of the list's value, and where it is in the file.
struct Spot {
    std::size_t line, column;
};

struct Entry {
    std::size_t begin, end; // in the joined value, without the space around it
};

// The list's value with its line joins taken out, each character's place in the file beside it,
// and the entries in it.
struct Value {
    std::string text;
    std::vector<Spot> spots;
    std::vector<Entry> entries;

    Value(const std::vector<std::string>& lines, const Block& b) {
        for (std::size_t i = b.first; i <= b.last; ++i) {
            const std::string& line = lines[i];
            const std::size_t from = i == b.first ? b.value_start : 0;
            const std::size_t to = continues(line) ? line.size() - 1 : line.size();
            for (std::size_t c = from; c < to; ++c) {
                text += line[c];
                spots.push_back({i, c});
            }
        }
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find(kSeparator, at);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string_view piece = std::string_view(text).substr(at, end - at);
            const std::size_t first = piece.find_first_not_of(kBlanks);
            if (first != std::string_view::npos) {
                entries.push_back({at + first, at + piece.find_last_not_of(kBlanks) + 1});
            }
            at = end + kSeparator.size();
        }
    }

    std::string_view entry(const Entry& e) const {
        return std::string_view(text).substr(e.begin, e.end - e.begin);
    }
};

std::string base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The first word of a shell command, its quotes taken out.
std::string first_word(std::string_view s) {
    std::string word;
    char quote = 0;
    for (const char c : s) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ' ' || c == '\t') {
            break;
        } else {
            word += c;
        }
    }
    return word;
}

bool is_ours(std::string_view entry, const std::vector<Program>& programs) {
    const std::string name = command_name(entry);
    return std::any_of(programs.begin(), programs.end(),
                       [&](const Program& p) { return base_name(p.path) == name; });
}

std::string shell_word(std::string_view word) {
    const bool plain =
        !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "abcdefghijklmnopqrstuvwxyz"
                                                "0123456789/._+-,=:@%") == std::string_view::npos;
    if (plain) {
        return std::string(word);
    }
    std::string out = "'";
    for (const char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The lines that hold the new entries, each continued on the next but the last when `ends`.
std::vector<std::string> entry_lines(const std::vector<const Program*>& added, bool ends) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < added.size(); ++i) {
        const bool last = i + 1 == added.size();
        out.push_back("\t\t\t\t" + entry_for(*added[i]) + " \\n" + (last && ends ? "" : "\\"));
    }
    return out;
}

// The edit, once its text gives exactly the list expected of it.
Edit checked(std::string text, std::vector<std::string> changed,
             const std::vector<std::string>& expected) {
    Edit e;
    if (listed_entries(text) != expected) {
        e.error = "its programs list is laid out in a way this command does not edit safely";
        return e;
    }
    e.text = std::move(text);
    e.changed = std::move(changed);
    return e;
}

} // namespace

std::string command_name(std::string_view entry) {
    std::string_view s = trim(entry);
    if (!s.empty() && s.front() == '-') {
        s = trim(s.substr(1));
    }
    // A visual ("GL:", "default-n:") is a word ending in a colon before the command.
    const std::size_t word_end = s.find_first_of(" \t\"");
    const std::string_view word = s.substr(0, word_end);
    if (!word.empty() && word.back() == ':' && word_end != std::string_view::npos) {
        s = trim(s.substr(word_end));
    }
    if (!s.empty() && s.front() == '"') {
        const std::size_t close = s.find('"', 1);
        s = close == std::string_view::npos ? std::string_view() : trim(s.substr(close + 1));
    }
    return base_name(first_word(s));
}

std::vector<std::string> listed_entries(std::string_view file) {
    const Lines l(file);
    const std::optional<Block> b = find_block(l.lines);
    std::vector<std::string> out;
    if (!b) {
        return out;
    }
    const Value v(l.lines, *b);
    for (const Entry& e : v.entries) {
        out.emplace_back(v.entry(e));
    }
    return out;
}

std::string entry_for(const Program& program) {
    return "\"" + program.name + "\" " + shell_word(program.path) + " --root";
}

Edit add_programs(std::string_view file, const std::vector<Program>& programs) {
    Lines l(file);
    const std::optional<Block> b = find_block(l.lines);
    std::vector<std::string> expected = listed_entries(file);
    std::vector<const Program*> added;
    std::vector<std::string> names;
    for (const Program& p : programs) {
        const bool listed = std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
            return command_name(e) == base_name(p.path);
        });
        if (!listed) {
            added.push_back(&p);
            names.push_back(p.name);
        }
    }
    if (added.empty()) {
        Edit e;
        e.text = std::string(file);
        return e;
    }
    for (const Program* p : added) {
        expected.push_back(entry_for(*p));
    }

    std::vector<std::string>& lines = l.lines;
    if (!b) {
        // A new list at the end, closed by an empty line.
        lines.emplace_back("programs:\t\\");
        for (std::string& s : entry_lines(added, false)) {
            lines.push_back(std::move(s));
        }
        lines.emplace_back();
        l.final_newline = true;
        return checked(l.text(), names, expected);
    }

    std::string& last = lines[b->last];
    const auto at = lines.begin() + std::ptrdiff_t(b->last);
    if (b->last > b->first && blank(last)) {
        // Continued onto an empty line, as the settings dialog writes it: the new lines go before.
        const std::vector<std::string> add = entry_lines(added, false);
        lines.insert(at, add.begin(), add.end());
    } else if (continues(last)) {
        // Continued to the end of the file.
        std::vector<std::string> add = entry_lines(added, false);
        add.emplace_back();
        lines.insert(at + 1, add.begin(), add.end());
        l.final_newline = true;
    } else {
        // Ended on a line of its own: that line goes on onto the new ones, the last of which ends
        // the list.
        const std::string_view value =
            std::string_view(last).substr(b->last == b->first ? b->value_start : 0);
        if (blank(value)) {
            last += "\t\\";
        } else if (std::string_view t = trim(value); t.size() >= 2 && t.ends_with(kSeparator)) {
            last += "\\";
        } else {
            last += " \\n\\";
        }
        const std::vector<std::string> add = entry_lines(added, true);
        lines.insert(at + 1, add.begin(), add.end());
    }
    return checked(l.text(), names, expected);
}

Edit remove_programs(std::string_view file, const std::vector<Program>& programs) {
    Lines l(file);
    const std::optional<Block> b = find_block(l.lines);
    Edit unchanged;
    unchanged.text = std::string(file);
    if (!b) {
        return unchanged;
    }
    const Value v(l.lines, *b);
    std::vector<bool> gone(v.text.size(), false);
    std::vector<std::string> expected, names;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < v.entries.size(); ++i) {
        const Entry& e = v.entries[i];
        if (!is_ours(v.entry(e), programs)) {
            expected.emplace_back(v.entry(e));
            ++kept;
            continue;
        }
        for (const Program& p : programs) {
            if (base_name(p.path) == command_name(v.entry(e))) {
                names.push_back(p.name);
                break;
            }
        }
        // The entry with the separator after it, or for the last one the separator before it.
        std::size_t from = e.begin, to = e.end;
        const std::size_t next = v.text.find(kSeparator, e.end);
        if (next != std::string::npos &&
            blank(std::string_view(v.text).substr(e.end, next - e.end))) {
            to = next + kSeparator.size();
        } else if (const std::size_t before = v.text.rfind(kSeparator, e.begin);
                   before != std::string::npos && i > 0) {
            from = before;
        }
        std::fill(gone.begin() + std::ptrdiff_t(from), gone.begin() + std::ptrdiff_t(to), true);
    }
    if (names.empty()) {
        return unchanged;
    }

    std::vector<std::string>& lines = l.lines;
    const auto first = lines.begin() + std::ptrdiff_t(b->first);
    const auto end = lines.begin() + std::ptrdiff_t(b->last) + 1;
    if (kept == 0) {
        // Nothing of the list is left: it goes, lines and all.
        l.final_newline = l.final_newline || end == lines.end();
        lines.erase(first, end);
        return checked(l.text(), names, expected);
    }

    // Each line without what went from it; a line left with nothing on it goes too.
    const bool ended_on_content = !blank(lines[b->last]);
    std::vector<std::string> block(first, end);
    std::vector<bool> touched(block.size(), false);
    for (std::size_t i = v.text.size(); i-- > 0;) {
        if (gone[i]) {
            const Spot s = v.spots[i];
            block[s.line - b->first].erase(s.column, 1);
            touched[s.line - b->first] = true;
        }
    }
    std::vector<std::string> rebuilt;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const std::string_view rest =
            i == 0 ? std::string_view(block[i]).substr(b->value_start) : std::string_view(block[i]);
        const std::string_view content = continues(rest) ? rest.substr(0, rest.size() - 1) : rest;
        if (i > 0 && touched[i] && blank(content)) {
            continue;
        }
        rebuilt.push_back(std::move(block[i]));
    }
    // Where the line that ended the list went, the one now last ends it instead of going on into
    // whatever follows.
    if (ended_on_content && continues(rebuilt.back())) {
        std::string& last = rebuilt.back();
        last.pop_back();
        last.erase(last.find_last_not_of(kBlanks) + 1);
    }
    const auto at = lines.erase(first, end);
    lines.insert(at, rebuilt.begin(), rebuilt.end());
    return checked(l.text(), names, expected);
}

} // namespace saverlist
