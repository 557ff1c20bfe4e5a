/*
 * Turns the text of an input script into timed host events, one script line at a time. Each line
 * loses its comment and is split into words; the first is read as the time, and the second picks
 * the branch that checks the arguments and builds the events. The first bad line ends the parse
 * with an error and no events. Entries keep the order of the script: times are neither sorted nor
 * compared with each other.
 */
#include "input_script.h"

#include <charconv>
#include <sstream>
#include <string_view>
#include <utility>

#include "files/files.h"
#include "host/virtual_clock.h"

namespace startup {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Virtual-key codes of the keys a script can press, named in any case.
int key_code(std::string_view written) {
    // Codes are matched after folding, so the names here must be in lower case.
    static const std::pair<std::string_view, int> named[] = {
        {"escape", 0x1B}, {"return", 0x0D}, {"enter", 0x0D}, {"space", 0x20}, {"tab", 0x09},
        {"left", 0x25},   {"up", 0x26},     {"right", 0x27}, {"down", 0x28},  {"print", 0x2C},
    };
    const std::string name = lower(written);
    for (const auto& [n, vk] : named)
        if (n == name)
            return vk;
    // A letter's code is its upper-case ASCII value and a digit's its own, so "a" gives 0x41 and
    // "7" gives 0x37. Digits sort below letters, so one comparison tells them apart.
    if (name.size() == 1 &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0];
    // A lone "f" has already returned as the letter. "f12" gives 0x70 + 11 = 0x7B; "f13" and "f1x"
    // fall through to 0.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 12)
            return 0x70 + n - 1;
    }
    // No key has code 0, so the caller takes it as an unknown name.
    return 0;
}

// from_chars stops quietly at the first character that is no digit, so the end is checked too:
// "12x" is refused, as are an empty word and a number too big for long long.
bool whole(std::string_view text, long long& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Bytes of a script line shown in a message.
std::string shown(std::string_view text) {
    return files::shown(text, 40);
}

} // namespace

InputScript parse_input_script(const std::string& text, int screen_w, int screen_h) {
    InputScript script;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::istringstream in(text.substr(text.rfind(kByteOrderMark, 0) == 0 ? 3 : 0));
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches the line in an
    // editor.
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        // Splitting at white space also drops the carriage return of a CRLF line end.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        // Events of earlier good lines are dropped, so a caller never gets half a script along
        // with an error.
        auto fail = [&](const std::string& why) {
            script.events.clear();
            script.error = "line " + std::to_string(number) + ": " + why;
            return script;
        };
        long long time = 0;
        if (!whole(w[0], time) || time < 0 || time > 3'600'000)
            return fail("'" + shown(w[0]) + "' is not a time in milliseconds");
        if (w.size() < 2)
            return fail("an event must follow the time");
        TimedEvent ev{std::uint64_t(time), {}};
        const std::string& what = w[1];
        if (what == "click") {
            host::Button button = host::Button::Left;
            // Index of X: 2 in "2500 click 400 300", 3 when a button is named.
            std::size_t at = 2;
            if (w.size() > 2 && (w[2] == "left" || w[2] == "right" || w[2] == "middle")) {
                button = w[2] == "left"    ? host::Button::Left
                         : w[2] == "right" ? host::Button::Right
                                           : host::Button::Middle;
                at = 3;
            }
            // The word count is tested first, as it guards both accesses to w.
            long long x = 0, y = 0;
            if (w.size() < at + 2 || !whole(w[at], x) || !whole(w[at + 1], y))
                return fail("a click needs a position: click [left|right|middle] X Y");
            if (w.size() > at + 2)
                return fail("'" + shown(w[at + 2]) +
                            "' after a click's position: click [left|right|middle] X Y");
            // Compared as long long, before the casts to int below can cut a large value short. A
            // screen 1920 wide takes x from 0 to 1919.
            if (x < 0 || y < 0 || x >= screen_w || y >= screen_h)
                return fail("(" + w[at] + ", " + w[at + 1] + ") is off the " +
                            std::to_string(screen_w) + "x" + std::to_string(screen_h) + " screen");
            const std::uint8_t flag = host::held::of(button);
            ev.events.push_back(host::script::button_down(button, int(x), int(y), flag));
            ev.events.push_back(host::script::button_up(button, int(x), int(y), 0));
        } else if (what == "key") {
            // Any count but three words leaves the name empty, which key_code answers with 0.
            // "Alt+F4" becomes alt with "F4", code 0x73; "Alt+" alone leaves nothing and is
            // refused.
            std::string_view name = w.size() == 3 ? std::string_view(w[2]) : std::string_view();
            const bool alt = lower(name.substr(0, 4)) == "alt+";
            if (alt)
                name.remove_prefix(4);
            const int vk = key_code(name);
            if (w.size() != 3 || vk == 0)
                return fail("'" + shown(w.size() > 2 ? w[2] : "") +
                            "' is not a key this script knows");
            ev.events.push_back(host::script::key_down(vk, alt));
            ev.events.push_back(host::script::key_up(vk, alt));
        } else if (what == "focus-lost" || what == "focus-gained") {
            if (w.size() != 2)
                return fail(what + " takes nothing after it");
            ev.events.push_back(what == "focus-lost" ? host::script::focus_lost()
                                                     : host::script::focus_gained());
        } else {
            return fail("'" + shown(what) +
                        "' is not an event (click, key, focus-lost, focus-gained)");
        }
        script.events.push_back(std::move(ev));
    }
    return script;
}

} // namespace startup
