// The installed faces of a build without fontconfig: the font files of the folder the build
// names (STARFALL_FONT_FOLDER), which the web build embeds in the page.
#include "folder_faces.h"

namespace text {

std::unique_ptr<Faces> installed_faces() {
    return folder_faces(STARFALL_FONT_FOLDER);
}

} // namespace text
