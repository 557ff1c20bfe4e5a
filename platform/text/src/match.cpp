#include "match.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <tuple>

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

struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// The kind a family's name says it is: fontconfig records a face's spacing but not its serifs.
std::optional<Style> named_style(std::string_view family) {
    bool sans = false, serif = false;
    while (!family.empty()) {
        const std::size_t end = std::min(family.find_first_of(" -_"), family.size());
        const std::string_view word = family.substr(0, end);
        if (same_name(word, "Mono") || same_name(word, "Monospace") ||
            same_name(word, "Monospaced"))
            return Style::Mono;
        sans = sans || same_name(word, "Sans");
        serif = serif || same_name(word, "Serif");
        family.remove_prefix(std::min(end + 1, family.size()));
    }
    if (sans) // "Sans Serif" included
        return Style::Sans;
    if (serif)
        return Style::Serif;
    return std::nullopt;
}

// A listed face and how far it is from the description; smaller is closer.
struct Listed {
    MatchedFace face;
    std::array<int, 6> rank{};
};

std::optional<Listed> rank_listed(FcPattern* font, Style style, int weight, bool italic) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    Listed l;
    l.face.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(font, FC_INDEX, 0, &l.face.index) != FcResultMatch)
        l.face.index = 0;

    // A face without letters (symbols, say) shows boxes for the text.
    FcCharSet* chars = nullptr;
    bool latin = FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && chars;
    for (const FcChar32 c : {U'A', U'Z', U'a', U'z', U'0', U'9'})
        latin = latin && FcCharSetHasChar(chars, c);

    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    const bool fixed = spacing >= FC_DUAL;

    std::optional<int> kind; // 0 when one of its names fits, 2 when they name another kind
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        const std::string_view name = reinterpret_cast<const char*>(family);
        if (i == 0)
            l.face.family = std::string(name);
        if (const auto named = named_style(name))
            kind = std::min(kind.value_or(2), *named == style ? 0 : 2);
    }

    int slant = FC_SLANT_ROMAN, font_weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &font_weight);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);

    l.rank = {latin ? 0 : 1,
              fixed == (style == Style::Mono) ? 0 : 1,
              kind.value_or(1), // a name that says nothing sits between the two
              (slant != FC_SLANT_ROMAN) == italic ? 0 : 1,
              std::abs(font_weight - weight),
              std::abs(width - FC_WIDTH_NORMAL)};
    return l;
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

std::vector<MatchedFace> list_faces(FcConfig* config, const FontDesc& desc) {
    if (!config) // fontconfig would otherwise load its default configuration again
        return {};
    Pattern pattern(FcPatternCreate());
    ObjectSet objects(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_SPACING, FC_SLANT,
                                       FC_WEIGHT, FC_WIDTH, FC_CHARSET, nullptr));
    if (!pattern || !objects)
        return {};
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FontSet fonts(FcFontList(config, pattern.get(), objects.get()));
    if (!fonts)
        return {};

    const Style style = style_of(desc.pitch_and_family);
    const int weight = fc_weight(desc.weight);
    std::vector<Listed> listed;
    for (int i = 0; i < fonts->nfont; ++i)
        if (auto face = rank_listed(fonts->fonts[i], style, weight, desc.italic))
            listed.push_back(std::move(*face));
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return std::tie(a.rank, a.face.family, a.face.file, a.face.index) <
               std::tie(b.rank, b.face.family, b.face.file, b.face.index);
    });
    std::vector<MatchedFace> faces;
    faces.reserve(listed.size());
    for (Listed& l : listed)
        faces.push_back(std::move(l.face));
    return faces;
}

} // namespace text
