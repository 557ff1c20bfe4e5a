#include "rc/compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>

#include "files/files.h"
#include "raster/bmp.h"

namespace rc {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
// Longest token a message repeats: enough to recognise it, short enough to read.
constexpr std::size_t kTokenLimit = 80;

// Memory options of the 16-bit resource compiler; Win32 ignores them and so do we.
constexpr std::array<std::string_view, 7> kMemoryOptions = {
    "PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_name_char(char c) {
    return is_name_start(c) || is_digit(c);
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return upper(c); });
    return out;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

// One line's words, with the position after the last one read.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : line_(line) {}

    void skip_space() {
        while (pos_ < line_.size() && is_space(line_[pos_])) {
            ++pos_;
        }
    }
    // True at the end of the line or at a trailing comment.
    bool at_end() {
        skip_space();
        return pos_ >= line_.size() || line_.substr(pos_).starts_with("//");
    }
    bool at_quote() {
        skip_space();
        return pos_ < line_.size() && line_[pos_] == '"';
    }
    std::string_view word() {
        skip_space();
        std::size_t start = pos_;
        while (pos_ < line_.size() && !is_space(line_[pos_]) && line_[pos_] != '"') {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }
    // A quoted string: "" stands for one quote, as in the classic syntax. Empty when unterminated.
    std::optional<std::string> quoted() {
        skip_space();
        std::string out;
        for (std::size_t i = pos_ + 1; i < line_.size(); ++i) {
            if (line_[i] != '"') {
                out += line_[i];
            } else if (i + 1 < line_.size() && line_[i + 1] == '"') {
                out += '"';
                ++i;
            } else {
                pos_ = i + 1;
                return out;
            }
        }
        return std::nullopt;
    }
    std::string_view rest() {
        skip_space();
        return line_.substr(pos_);
    }

  private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

// Windows file names in the classic syntax use backslashes, written single or doubled.
std::filesystem::path file_name(std::string_view written) {
    std::string out;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\') {
            if (i + 1 < written.size() && written[i + 1] == '\\') {
                ++i;
            }
            out += '/';
        } else {
            out += written[i];
        }
    }
    return std::filesystem::path(out);
}

// No picture the decoder accepts is larger, and no description of a program's resources is
// anywhere near.
constexpr std::size_t kMaxPictureBytes = raster::kMaxBytes;
constexpr std::size_t kMaxDescriptionBytes = std::size_t(16) << 20;

constexpr char kHex[] = "0123456789ABCDEF";

void append_hex(std::string& out, std::uint8_t b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

bool is_printable(std::uint8_t b) {
    return b >= 0x20 && b < 0x7F;
}

// A name in a comment of the generated source: a line splice (a backslash at the end), a
// trigraph or a comment end could otherwise turn the rest of it into code.
std::string comment_text(std::string_view s) {
    std::string out;
    for (char c : s) {
        std::uint8_t b = std::uint8_t(c);
        if (is_printable(b) && c != '\\' && c != '"' && c != '*' && c != '?') {
            out += c;
        } else {
            append_hex(out, b);
        }
    }
    return out;
}

// Why a written file name is refused, or empty when it is fine. A NUL would cut the name short
// where the system reads it, a control character has no place in a hand-written name, and a
// backslash is a separator, single or doubled: \" is how C writes a quote, which this syntax
// writes "", so taking it for a separator would read a name other than the one meant.
std::string refusal(std::string_view written) {
    for (std::size_t i = 0; i < written.size(); ++i) {
        std::uint8_t b = std::uint8_t(written[i]);
        if (b == 0) {
            return "holds a NUL byte";
        }
        if (b < 0x20 || b == 0x7F) {
            std::string why = "holds the control character ";
            append_hex(why, b);
            return why;
        }
        if (b != '\\') {
            continue;
        }
        std::size_t run = written.find_first_not_of('\\', i);
        std::size_t end = run == std::string_view::npos ? written.size() : run;
        if (end - i > 2) {
            return "holds the invalid escape " + shown(written.substr(i, end - i), kTokenLimit) +
                   " (a separator is written \\ or \\\\)";
        }
        if (end == written.size() || written[end] == '"') {
            return "holds the invalid escape \\\" (a quote is written \"\")";
        }
        i = end - 1;
    }
    return {};
}

class Parser {
  public:
    explicit Parser(const std::filesystem::path& origin)
        : origin_(origin.string()), folder_(origin.parent_path()) {}

    void line(std::string_view text, int number) {
        LineReader in(text);
        if (in.at_end()) {
            return;
        }
        std::string_view key = in.word();
        if (key.empty() || in.at_end() || in.at_quote()) {
            fail(number, "unknown statement " + quoted_token(key.empty() ? in.rest() : key));
            return;
        }
        std::string_view type = in.word();
        if (!equal_nocase(type, "BITMAP")) {
            fail(number, "unknown statement " + quoted_token(type) +
                             " (only BITMAP resources are supported)");
            return;
        }
        Resource r;
        r.line = number;
        if (!identify(key, r, number)) {
            return;
        }
        while (!in.at_end() && !in.at_quote()) {
            std::string_view option = in.word();
            if (std::find_if(kMemoryOptions.begin(), kMemoryOptions.end(), [&](std::string_view o) {
                    return equal_nocase(o, option);
                }) == kMemoryOptions.end()) {
                fail(number, "expected a quoted file name, found " + quoted_token(option));
                return;
            }
        }
        if (!in.at_quote()) {
            fail(number, "expected a quoted file name");
            return;
        }
        std::optional<std::string> written = in.quoted();
        if (!written) {
            fail(number, "unterminated file name");
            return;
        }
        if (std::string why = refusal(*written); !why.empty()) {
            fail(number, "file name " + quoted_token(*written) + " " + why);
            return;
        }
        if (!in.at_end()) {
            fail(number, "unexpected " + quoted_token(in.rest()) + " after the file name");
            return;
        }
        if (written->empty()) {
            fail(number, "empty file name");
            return;
        }
        r.file = file_name(*written);
        if (!load(r, *written, number) || duplicate(r, number)) {
            return;
        }
        description_.resources.push_back(std::move(r));
    }

    Description finish() { return std::move(description_); }

    void fail(int number, const std::string& message) {
        description_.errors.push_back(shown(origin_) + ":" + std::to_string(number) +
                                      ": error: " + message);
    }

  private:
    bool identify(std::string_view key, Resource& r, int number) {
        if (is_digit(key.front())) {
            unsigned value = 0;
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
            if (ec == std::errc::result_out_of_range ||
                (ec == std::errc() && end == key.data() + key.size() && value > 0xFFFF)) {
                fail(number,
                     "identifier " + shown(key, kTokenLimit) + " is out of range (0..65535)");
                return false;
            }
            if (ec != std::errc() || end != key.data() + key.size()) {
                fail(number, "bad resource identifier " + quoted_token(key));
                return false;
            }
            r.id = std::uint16_t(value);
            return true;
        }
        if (!is_name_start(key.front()) || !std::all_of(key.begin(), key.end(), is_name_char)) {
            fail(number, "bad resource name " + quoted_token(key));
            return false;
        }
        r.name = upper(key);
        return true;
    }

    bool load(Resource& r, const std::string& written, int number) {
        std::filesystem::path path = r.file.is_absolute() ? r.file : folder_ / r.file;
        std::string why;
        std::optional<std::vector<std::uint8_t>> bytes =
            files::read_regular(path.string(), kMaxPictureBytes, why);
        if (!bytes) {
            fail(number, "cannot read " + quoted_token(written) + ": " + why);
            return false;
        }
        raster::DibResult decoded = raster::decode_bmp_file(*bytes);
        if (!decoded || bytes->size() < kFileHeaderSize) {
            fail(number, quoted_token(written) + " is not a BMP file" +
                             (decoded.error.empty() ? std::string() : ": " + decoded.error));
            return false;
        }
        r.dib.assign(bytes->begin() + kFileHeaderSize, bytes->end());
        return true;
    }

    bool duplicate(const Resource& r, int number) {
        for (const Resource& other : description_.resources) {
            if (other.name == r.name && (!r.name.empty() || other.id == r.id)) {
                fail(number,
                     "duplicate resource " +
                         (r.name.empty() ? std::to_string(r.id) : shown(r.name, kTokenLimit)) +
                         " (first defined at line " + std::to_string(other.line) + ")");
                return true;
            }
        }
        return false;
    }

    std::string origin_;
    std::filesystem::path folder_;
    Description description_;
};

// Bytes as string-literal pieces: compilers take a long literal far faster than a braced list
// of as many integers. Octal escapes are always three digits, so a following digit stays itself.
void append_literal_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kOctal[] = "01234567";
    for (std::uint8_t b : bytes) {
        bool plain = is_printable(b) && b != '"' && b != '\\' && b != '?';
        if (plain) {
            out += char(b);
        } else {
            out += '\\';
            out += kOctal[b >> 6];
            out += kOctal[(b >> 3) & 7];
            out += kOctal[b & 7];
        }
    }
}

void append_literal(std::string& out, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kBytesPerLine = 40;
    if (bytes.empty()) {
        out += "    \"\"";
    }
    for (std::size_t i = 0; i < bytes.size(); i += kBytesPerLine) {
        out += "    \"";
        append_literal_bytes(out, bytes.subspan(i, std::min(kBytesPerLine, bytes.size() - i)));
        out += "\"\n";
    }
}

std::string string_literal(std::string_view s) {
    std::string out = "\"";
    append_literal_bytes(out, {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    return out + "\"";
}

} // namespace

std::string quoted_token(std::string_view bytes) {
    return "'" + shown(bytes, kTokenLimit) + "'";
}

Description parse_description(std::string_view text, const std::filesystem::path& origin) {
    Parser parser(origin);
    // Windows editors like to start a file with a UTF-8 byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    int number = 0;
    while (!text.empty()) {
        ++number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        parser.line(line, number);
    }
    return parser.finish();
}

Description read_description(const std::filesystem::path& path) {
    std::string why;
    std::optional<std::vector<std::uint8_t>> bytes =
        files::read_regular(path.string(), kMaxDescriptionBytes, why);
    if (!bytes) {
        Description d;
        d.errors.push_back(shown(path.string()) +
                           ": error: cannot read the resource description: " + why);
        return d;
    }
    std::string text(bytes->begin(), bytes->end());
    return parse_description(text, path);
}

std::string generate_source(const Description& description, std::string_view origin_name) {
    std::string out;
    std::size_t total = 0;
    for (const Resource& r : description.resources) {
        total += r.dib.size();
    }
    out.reserve(total * 2 + 1024);
    out += "// Resource table compiled by tools/rc from ";
    out += comment_text(origin_name);
    out += ". Generated; do not edit.\n";
    out += "#include \"res/res.h\"\n\nnamespace {\n";
    if (description.resources.empty()) {
        out += "} // namespace\n";
        return out;
    }
    for (std::size_t i = 0; i < description.resources.size(); ++i) {
        const Resource& r = description.resources[i];
        out += "\n// ";
        out += r.name.empty() ? std::to_string(r.id) : comment_text(r.name);
        out += " BITMAP ";
        out += comment_text(r.file.generic_string());
        out += "\nalignas(4) const unsigned char kData" + std::to_string(i) + "[] =\n";
        append_literal(out, r.dib);
        out += ";\n";
    }
    out += "\nconst res::Entry kTable[] = {\n";
    for (std::size_t i = 0; i < description.resources.size(); ++i) {
        const Resource& r = description.resources[i];
        out += "    {";
        out += r.name.empty() ? "nullptr" : string_literal(r.name);
        out += ", " + std::to_string(r.id) + ", res::kTypeBitmap, kData" + std::to_string(i) +
               ", " + std::to_string(r.dib.size()) + "},\n";
    }
    out += "};\n\n"
           "struct Registration {\n"
           "    Registration() { res::register_table(kTable); }\n"
           "};\n"
           "const Registration kRegistration;\n\n"
           "} // namespace\n";
    return out;
}

} // namespace rc
