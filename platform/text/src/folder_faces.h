#pragma once
// The faces of the font files in one folder and the folders below it, read with FreeType: the
// installed faces where there is no fontconfig (the web build, whose files are embedded in the
// page). Named families come back as themselves; serif, sans-serif and monospace as the closest
// face of that kind.

#include <memory>
#include <string>

#include "faces.h"

namespace text {

std::unique_ptr<Faces> folder_faces(const std::string& folder);

// A description's weight in OpenType's scale, with 600 as the threshold between the regular and
// the bold face of a family that has only those two (as fontconfig's matcher is asked).
int open_type_weight(int weight);

} // namespace text
