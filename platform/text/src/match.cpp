/*
 * Finds installed faces through fontconfig in two ways: one best match for a family, or a listing
 * of the scalable faces, reduced to facts that ranked_faces puts in order. FontconfigFaces owns
 * the configuration and lends it to the free functions; when loading it failed it is null, and
 * both ways then give nothing. Requested weights pass through fc_weight on either path, so they
 * are compared on fontconfig's own scale.
 */
#include "match.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <tuple>

namespace text {

namespace {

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

// A font can carry several family names, for example one per language, so the wanted name may
// match at any index, whatever its case.
bool has_family(FcPattern* font, const std::string& wanted) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(wanted.c_str())) == 0)
            return true;
    return false;
}

// FcFontMatch gives the nearest font even when the family is not installed, so a non-null
// wanted_family is checked against the result. The pattern is changed in place by the
// substitutions.
std::optional<MatchedFace> run_match(FcConfig* config, FcPattern* pattern,
                                     const std::string* wanted_family) {
    if (!config || !pattern)
        return std::nullopt;
    // Both substitutions must come before FcFontMatch: the configuration's rules first, then
    // defaults for what is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(config, pattern, &result));
    if (!font)
        return std::nullopt;
    FcBool scalable = FcFalse;
    // Scalability in the pattern is only a preference when matching, so a bitmap font can still
    // win and is refused here.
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

std::optional<FaceFacts> listed_facts(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    FaceFacts f;
    f.face.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(font, FC_INDEX, 0, &f.face.index) != FcResultMatch)
        f.face.index = 0;

    // A face without letters (symbols, say) shows boxes for the text.
    FcCharSet* chars = nullptr;
    // Without a character set latin is false, and the && below then keeps the null pointer from
    // FcCharSetHasChar.
    f.latin = FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && chars;
    for (const FcChar32 c : {U'A', U'Z', U'a', U'z', U'0', U'9'})
        f.latin = f.latin && FcCharSetHasChar(chars, c);

    // A failed read leaves the default, so a face that states no spacing counts as proportional.
    // Dual (90), mono (100) and character cell (110) all count as fixed.
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    f.fixed = spacing >= FC_DUAL;

    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        f.families.emplace_back(reinterpret_cast<const char*>(family));
    if (!f.families.empty())
        f.face.family = f.families.front();

    // These defaults stand for a property the font lacks. Oblique counts as italic too, since only
    // roman is excluded.
    int slant = FC_SLANT_ROMAN;
    f.weight = FC_WEIGHT_REGULAR;
    f.width = FC_WIDTH_NORMAL;
    f.normal_width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &f.weight);
    FcPatternGetInteger(font, FC_WIDTH, 0, &f.width);
    f.italic = slant != FC_SLANT_ROMAN;
    return f;
}

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// The faces fontconfig knows, through the system's configuration.
class FontconfigFaces final : public Faces {
  public:
    FontconfigFaces() : config_(FcInitLoadConfigAndFonts()) {}

    std::optional<MatchedFace> match_family(const FamilyChoice& choice, int weight,
                                            bool italic) const override {
        // The qualification is needed: the member of the same name hides the free function.
        return text::match_family(config_.get(), choice, weight, italic);
    }
    std::vector<MatchedFace> list_faces(const FontDesc& desc) const override {
        return text::list_faces(config_.get(), desc);
    }
    const char* unavailable() const override {
        return config_ ? nullptr : "fontconfig could not be initialised";
    }

  private:
    std::unique_ptr<FcConfig, ConfigDeleter> config_;
};

} // namespace

// Zero and negative weights become 400. For example, 550 converts to 140, midway between medium
// (100) and demibold (180), and is held down to 100; 700 converts to 200 and stays.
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
    // A generic name such as sans-serif resolves to a real family with another name, so the family
    // check is left out for it.
    Pattern p = make_pattern(choice.name.c_str(), weight, italic);
    return run_match(config, p.get(), choice.generic ? nullptr : &choice.name);
}

std::vector<MatchedFace> list_faces(FcConfig* config, const FontDesc& desc) {
    if (!config) // fontconfig would otherwise load its default configuration again
        return {};
    Pattern pattern(FcPatternCreate());
    // Listed patterns carry only the properties named here, so whatever listed_facts reads must be
    // among them; without FC_CHARSET no face would count as Latin.
    ObjectSet objects(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_SPACING, FC_SLANT,
                                       FC_WEIGHT, FC_WIDTH, FC_CHARSET, nullptr));
    if (!pattern || !objects)
        return {};
    // Unlike matching, listing filters: a font that is not scalable is left out.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FontSet fonts(FcFontList(config, pattern.get(), objects.get()));
    if (!fonts)
        return {};

    std::vector<FaceFacts> facts;
    for (int i = 0; i < fonts->nfont; ++i)
        if (auto f = listed_facts(fonts->fonts[i]))
            facts.push_back(std::move(*f));
    return ranked_faces(std::move(facts), desc, fc_weight(desc.weight));
}

std::unique_ptr<Faces> installed_faces() {
    return std::make_unique<FontconfigFaces>();
}

} // namespace text
