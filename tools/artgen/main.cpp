// artgen: renders every picture the three programs carry and writes them as BMP files.
//   artgen ROOT
// writes ROOT/glimmer/art, ROOT/skiff/art, ROOT/reel/art (the programs' pictures and their
// icons), the three resource descriptions, and ROOT/docs/contact.png, a sheet of every picture
// under its resource name. The output is byte-for-byte the same on every run and every build.

#include <cstdio>
#include <filesystem>

#include "art.h"
#include "png/png.h"
#include "store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen ROOT\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::vector<artgen::SheetSection> sheet;
    bool ok = true;
    for (const auto write :
         {artgen::write_glimmer_art, artgen::write_skiff_art, artgen::write_reel_art}) {
        ok &= write(root, sheet);
    }
    // The sheet shows what was written, so only a whole set.
    if (!ok) {
        return 1;
    }
    const artgen::RgbImage contact = artgen::contact_sheet(sheet);
    return artgen::write_file(
               root / "docs/contact.png",
               png::encode({contact.px, contact.w, contact.h, false}, png::Effort::Smallest))
               ? 0
               : 1;
}
