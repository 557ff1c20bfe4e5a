#pragma once
// Each program's art: its pictures in the stored forms its resources need, its resource
// description and its icons, written under the tree's root, and its section of the contact sheet.

#include <filesystem>
#include <vector>

#include "contact.h"

namespace artgen {

// False, having said why, when a picture could not be made or written.
bool write_glimmer_art(const std::filesystem::path& root, std::vector<SheetSection>& sheet);
bool write_skiff_art(const std::filesystem::path& root, std::vector<SheetSection>& sheet);
bool write_reel_art(const std::filesystem::path& root, std::vector<SheetSection>& sheet);

} // namespace artgen
