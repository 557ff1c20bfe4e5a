#pragma once
// The contact sheet: every picture of the programs, each with its resource name under it, grouped
// per program under a heading, on a dark ground. Written as PNG for the README.

#include <string>
#include <vector>

#include "font.h"
#include "raster/surface.h"

namespace artgen {

struct SheetPicture {
    std::string name; // the resource name the program's description gives it
    raster::Surface surface;
    int scale; // drawn at this whole multiple, pixels as squares
};

// Pictures side by side, spread over the sheet's width; a row's pictures share one size.
using SheetRow = std::vector<SheetPicture>;

struct SheetSection {
    std::string heading;
    std::vector<SheetRow> rows;
    // Rows that follow the one before closely, as an image's mask under the image: their index.
    std::vector<std::size_t> close_to_previous;
};

RgbImage contact_sheet(const std::vector<SheetSection>& sections);

} // namespace artgen
