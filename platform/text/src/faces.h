#pragma once
// The faces a font description is matched against, and how close each comes: the part of
// matching that does not depend on where the faces are listed. The build chooses the list: the
// faces fontconfig knows (match.h), or the font files of one folder (folder_faces.h).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace text {

// A family to ask for. A named family must come back as itself (fontconfig always returns some
// font, often of another family); a generic one (serif, sans-serif, monospace) is taken as the
// list resolves it.
struct FamilyChoice {
    std::string name;
    bool generic = false;
    friend bool operator==(const FamilyChoice&, const FamilyChoice&) = default;
};

// The families to try, best first: the face itself, its metric-compatible stand-in, then the
// stand-ins for its family and pitch.
std::vector<FamilyChoice> family_choices(const FontDesc& desc);

struct MatchedFace {
    std::string file;
    int index = 0; // face index within a collection file
    std::string family;
};

enum class Style { Serif, Sans, Mono };

// The kind a description asks for: fixed pitch wins over the family bits; roman, decorative
// and script faces are closest to a serif; swiss and "don't care" take a sans.
Style style_of(std::uint8_t pitch_and_family);
// The kind a family's name says it is, if it says one ("DejaVu Sans Mono", "Liberation Serif").
std::optional<Style> named_style(std::string_view family);
// Case-insensitive ASCII comparison, as family names are compared.
bool same_name(std::string_view a, std::string_view b);

// What a listed face is, as far as choosing among faces goes. Weights and widths are in one
// scale chosen by the list (fontconfig's, or OpenType's), the wanted weight in the same.
struct FaceFacts {
    MatchedFace face;
    std::vector<std::string> families; // every name it is listed under, the first one shown
    bool latin = false;                // has the letters and digits text needs
    bool fixed = false;                // fixed pitch
    bool italic = false;               // any slant
    int weight = 0;
    int width = 0, normal_width = 0;
};

// How far a face is from the description; smaller is closer: faces with Latin letters, then
// those of its pitch, then of its kind, then the nearest slant, weight and width.
using Rank = std::array<int, 6>;
Rank rank_face(const FaceFacts& facts, Style style, int weight, bool italic);

// Faces ranked for a description, closest first; ties go by family and file, so the order does
// not depend on the order in which they were listed.
std::vector<MatchedFace> ranked_faces(std::vector<FaceFacts> facts, const FontDesc& desc,
                                      int weight);

// The installed faces, as FontCache asks for them.
class Faces {
  public:
    virtual ~Faces() = default;
    // The closest style of the family, or nothing when the family is not there.
    virtual std::optional<MatchedFace> match_family(const FamilyChoice& choice, int weight,
                                                    bool italic) const = 0;
    // Every scalable face, the closest to the description first.
    virtual std::vector<MatchedFace> list_faces(const FontDesc& desc) const = 0;
    // Why there are no faces at all ("fontconfig could not be initialised"), or null.
    virtual const char* unavailable() const = 0;
};

// The build's list of installed faces.
std::unique_ptr<Faces> installed_faces();

} // namespace text
