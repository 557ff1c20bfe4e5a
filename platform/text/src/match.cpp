#include "match.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace text {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Faces the programs ask for by their Windows names, and the installed families that keep their
// metrics, so text keeps the width it was laid out for.
struct Alias {
    std::string_view windows_name;
    std::string_view family;
};
constexpr std::array<Alias, 3> kMetricAliases = {{
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
}};

constexpr std::uint8_t kFixedPitch = 0x01;
constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t kRoman = 0x10;
constexpr std::uint8_t kModern = 0x30;
constexpr std::uint8_t kScript = 0x40;
constexpr std::uint8_t kDecorative = 0x50;

enum class Style { Serif, Sans, Mono };

// Fixed pitch wins over the family bits; roman, decorative and script faces are closest to a
// serif; swiss and "don't care" take a sans.
Style style_of(std::uint8_t pitch_and_family) {
    const std::uint8_t family = pitch_and_family & kFamilyMask;
    if ((pitch_and_family & 0x03) == kFixedPitch || family == kModern)
        return Style::Mono;
    if (family == kRoman || family == kDecorative || family == kScript)
        return Style::Serif;
    return Style::Sans;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

Pattern make_pattern(const char* family, int weight, bool italic) {
    Pattern p(FcPatternCreate());
    if (!p)
        return p;
    if (family)
        FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(p.get(), FC_WEIGHT, fc_weight(weight));
    FcPatternAddInteger(p.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    return p;
}

bool has_family(FcPattern* font, const std::string& wanted) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(wanted.c_str())) == 0)
            return true;
    return false;
}

std::optional<MatchedFace> run_match(FcConfig* config, FcPattern* pattern,
                                     const std::string* wanted_family) {
    if (!config || !pattern)
        return std::nullopt;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(config, pattern, &result));
    if (!font)
        return std::nullopt;
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(font.get(), FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable)
        return std::nullopt;
    if (wanted_family && !has_family(font.get(), *wanted_family))
        return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    MatchedFace face;
    face.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(font.get(), FC_INDEX, 0, &face.index) != FcResultMatch)
        face.index = 0;
    FcChar8* family = nullptr;
    if (FcPatternGetString(font.get(), FC_FAMILY, 0, &family) == FcResultMatch && family)
        face.family = reinterpret_cast<const char*>(family);
    return face;
}

} // namespace

std::vector<FamilyChoice> family_choices(const FontDesc& desc) {
    std::vector<FamilyChoice> choices;
    auto add = [&](std::string_view name, bool generic) {
        FamilyChoice c{std::string(name), generic};
        if (std::find(choices.begin(), choices.end(), c) == choices.end())
            choices.push_back(std::move(c));
    };
    // The face as named comes first, so a real Times New Roman wins where one is installed.
    const std::string_view face(desc.face.c_str()); // up to an embedded terminator, as fontconfig
    if (!face.empty()) {
        add(face, false);
        for (const Alias& a : kMetricAliases)
            if (same_name(face, a.windows_name))
                add(a.family, false);
    }
    // A face that is not installed ("Stop", say) is replaced by its kind: Liberation first for
    // the metrics, DejaVu next, then whatever the system's configuration calls that kind.
    switch (style_of(desc.pitch_and_family)) {
    case Style::Serif:
        add("Liberation Serif", false);
        add("DejaVu Serif", false);
        add("serif", true);
        break;
    case Style::Sans:
        add("Liberation Sans", false);
        add("DejaVu Sans", false);
        add("sans-serif", true);
        break;
    case Style::Mono:
        add("Liberation Mono", false);
        add("DejaVu Sans Mono", false);
        add("monospace", true);
        break;
    }
    return choices;
}

int fc_weight(int weight) {
    if (weight <= 0)
        weight = 400; // FW_DONTCARE
    weight = std::min(weight, 1000);
    const int fc = FcWeightFromOpenType(weight);
    // Between FC_WEIGHT_MEDIUM and FC_WEIGHT_DEMIBOLD a two-style family is a tie or a near tie
    // for fontconfig; keep below 600 on the regular side and from 600 on the bold side.
    return weight >= 600 ? std::max(fc, int(FC_WEIGHT_DEMIBOLD))
                         : std::min(fc, int(FC_WEIGHT_MEDIUM));
}

std::optional<MatchedFace> match_family(FcConfig* config, const FamilyChoice& choice, int weight,
                                        bool italic) {
    Pattern p = make_pattern(choice.name.c_str(), weight, italic);
    return run_match(config, p.get(), choice.generic ? nullptr : &choice.name);
}

std::optional<MatchedFace> match_any(FcConfig* config, int weight, bool italic) {
    Pattern p = make_pattern(nullptr, weight, italic);
    return run_match(config, p.get(), nullptr);
}

} // namespace text
