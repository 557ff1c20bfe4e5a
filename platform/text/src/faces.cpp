#include "faces.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace text {

namespace {

// Faces the programs ask for by their Windows names, and the families that keep their metrics,
// so text keeps the width it was laid out for.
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

} // namespace

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

Style style_of(std::uint8_t pitch_and_family) {
    const std::uint8_t family = pitch_and_family & kFamilyMask;
    if ((pitch_and_family & 0x03) == kFixedPitch || family == kModern)
        return Style::Mono;
    if (family == kRoman || family == kDecorative || family == kScript)
        return Style::Serif;
    return Style::Sans;
}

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

Rank rank_face(const FaceFacts& facts, Style style, int weight, bool italic) {
    std::optional<int> kind; // 0 when one of its names fits, 2 when they name another kind
    for (const std::string& name : facts.families)
        if (const auto named = named_style(name))
            kind = std::min(kind.value_or(2), *named == style ? 0 : 2);
    return {facts.latin ? 0 : 1,
            facts.fixed == (style == Style::Mono) ? 0 : 1,
            kind.value_or(1), // a name that says nothing sits between the two
            facts.italic == italic ? 0 : 1,
            std::abs(facts.weight - weight),
            std::abs(facts.width - facts.normal_width)};
}

std::vector<MatchedFace> ranked_faces(std::vector<FaceFacts> facts, const FontDesc& desc,
                                      int weight) {
    const Style style = style_of(desc.pitch_and_family);
    struct Ranked {
        Rank rank;
        MatchedFace* face;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(facts.size());
    for (FaceFacts& f : facts)
        ranked.push_back({rank_face(f, style, weight, desc.italic), &f.face});
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return std::tie(a.rank, a.face->family, a.face->file, a.face->index) <
               std::tie(b.rank, b.face->family, b.face->file, b.face->index);
    });
    std::vector<MatchedFace> faces;
    faces.reserve(ranked.size());
    for (const Ranked& r : ranked)
        faces.push_back(std::move(*r.face));
    return faces;
}

} // namespace text
