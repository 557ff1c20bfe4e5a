/*
 * Reads the font files below one folder through FreeType and answers family matches and ranked
 * lists from what it found. The scan runs once, while the object is built: it turns each scalable
 * face into plain facts, then closes the faces and the library. Later queries therefore only read
 * the stored list. Both queries convert the wanted weight to OpenType's scale first, because the
 * stored weights are in that scale.
 */
#include "folder_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace text {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using Library = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using Face = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

FaceFacts facts_of(FT_Face face, const std::string& file, int index) {
    FaceFacts f;
    f.face.file = file;
    f.face.index = index;
    f.face.family = face->family_name ? face->family_name : "";
    f.families = {f.face.family};
    f.latin = true;
    // Six probe characters stand for the whole Latin set; glyph index 0 means the face lacks the
    // character.
    for (const FT_ULong c : {U'A', U'Z', U'a', U'z', U'0', U'9'})
        f.latin = f.latin && FT_Get_Char_Index(face, c) != 0;
    f.fixed = FT_IS_FIXED_WIDTH(face);
    f.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // Style flags give a coarse weight that stays when the OS/2 table is absent or its value is
    // out of range.
    f.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    f.width = f.normal_width = 5;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
            f.weight = os2->usWeightClass;
        if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9)
            f.width = os2->usWidthClass;
    }
    return f;
}

// Every scalable face of every file FreeType opens, in file order.
std::vector<FaceFacts> scan(const std::string& folder) {
    std::vector<FaceFacts> faces;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0)
        return faces;
    // Declared outside the loop, so each face is closed before the library that owns it.
    const Library library(raw);
    std::vector<std::string> files;
    std::error_code ec;
    // A folder that can't be opened gives an empty list; a later failure ends the walk but keeps
    // the files found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // The number of faces is known only once face 0 is open, so count starts at 1. A
        // collection of three then runs through indexes 0, 1 and 2.
        for (FT_Long index = 0, count = 1; index < count; ++index) {
            FT_Face raw_face = nullptr;
            if (FT_New_Face(library.get(), file.c_str(), index, &raw_face) != 0)
                break;
            const Face face(raw_face);
            count = face->num_faces;
            if (FT_IS_SCALABLE(face.get()))
                faces.push_back(facts_of(face.get(), file, int(index)));
        }
    }
    return faces;
}

std::optional<Style> generic_style(std::string_view name) {
    if (same_name(name, "serif"))
        return Style::Serif;
    if (same_name(name, "sans-serif") || same_name(name, "sans"))
        return Style::Sans;
    if (same_name(name, "monospace") || same_name(name, "mono"))
        return Style::Mono;
    return std::nullopt;
}

class FolderFaces final : public Faces {
  public:
    explicit FolderFaces(const std::string& folder) : faces_(scan(folder)) {}

    std::optional<MatchedFace> match_family(const FamilyChoice& choice, int weight,
                                            bool italic) const override {
        const std::optional<Style> generic =
            choice.generic ? generic_style(choice.name) : std::nullopt;
        if (choice.generic && !generic)
            return std::nullopt;
        auto fits = [&](const FaceFacts& f) {
            if (!generic)
                return same_name(f.face.family, choice.name);
            if (*generic == Style::Mono)
                return f.fixed;
            // A family whose name states no kind yields nullopt here, so it never fits a generic
            // serif or sans.
            return !f.fixed && named_style(f.face.family) == generic;
        };
        const int wanted = open_type_weight(weight);
        const FaceFacts* best = nullptr;
        // Compared left to right, so the right slant beats any closeness in weight. File and index
        // settle ties.
        auto key = [&](const FaceFacts& f) {
            return std::make_tuple(f.italic == italic ? 0 : 1, std::abs(f.weight - wanted),
                                   std::abs(f.width - f.normal_width), f.face.file, f.face.index);
        };
        for (const FaceFacts& f : faces_)
            if (fits(f) && (!best || key(f) < key(*best)))
                best = &f;
        if (!best)
            return std::nullopt;
        return best->face;
    }

    std::vector<MatchedFace> list_faces(const FontDesc& desc) const override {
        // Ranking moves faces out of its own copy, leaving the stored list intact for the next
        // call.
        return ranked_faces(faces_, desc, open_type_weight(desc.weight));
    }

    const char* unavailable() const override { return nullptr; }

  private:
    std::vector<FaceFacts> faces_;
};

} // namespace

// Keeps weights out of the gap between 500 and 600. With faces at 400 and 700, 550 would be 150
// from both; lowered to 500 it is 100 from regular and 200 from bold.
int open_type_weight(int weight) {
    if (weight <= 0)
        weight = 400; // FW_DONTCARE
    weight = std::min(weight, 1000);
    return weight >= 600 ? std::max(weight, 600) : std::min(weight, 500);
}

std::unique_ptr<Faces> folder_faces(const std::string& folder) {
    return std::make_unique<FolderFaces>(folder);
}

} // namespace text
