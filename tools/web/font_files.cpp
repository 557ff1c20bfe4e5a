// font_files DESC...: the font file the platform's text layer opens for each description
// (face|height|width|weight|pitch-and-family), one a line, as this machine's fontconfig chooses
// it. The web build embeds these files.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace {

// Succeeds only if the whole text is a number: decimal, or hexadecimal after a lowercase 0x, which
// is stripped because from_chars does not take the prefix itself. "0x22" gives 34; "12a" and an
// empty field fail.
bool parse_int(std::string_view s, int& out) {
    int base = 10;
    if (s.starts_with("0x")) {
        s.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && end == s.data() + s.size();
}

// On false, desc may already hold some of the numbers, so the caller must drop it.
bool parse_desc(std::string_view arg, text::FontDesc& desc) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = arg.find('|', start);
        // Without a further bar the count is npos, which takes the rest; a trailing bar therefore
        // yields an empty last part.
        parts.push_back(arg.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    int pitch = 0;
    // The count is tested first, since the later operands index parts[1] to parts[4]. The range
    // test keeps the cast below from wrapping 256 to 0.
    if (parts.size() != 5 || !parse_int(parts[1], desc.height) ||
        !parse_int(parts[2], desc.width) || !parse_int(parts[3], desc.weight) ||
        !parse_int(parts[4], pitch) || pitch < 0 || pitch > 0xFF)
        return false;
    desc.face = std::string(parts[0]);
    desc.pitch_and_family = std::uint8_t(pitch);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    text::FontCache fonts;
    for (int i = 1; i < argc; ++i) {
        text::FontDesc desc;
        if (!parse_desc(argv[i], desc)) {
            std::fprintf(stderr, "font_files: not face|height|width|weight|pitch: '%s'\n", argv[i]);
            return 2;
        }
        const std::string& file = fonts.get(desc)->file();
        // Paths of earlier arguments are already printed when a later one stops the run.
        if (file.empty()) {
            std::fprintf(stderr, "font_files: no font file for '%s'\n", argv[i]);
            return 1;
        }
        std::printf("%s\n", file.c_str());
    }
    return 0;
}
