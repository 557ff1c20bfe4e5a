#pragma once
// The web host: the programs' screen is a canvas on a page, in a browser, the program built as
// WebAssembly and run on the page's main thread. Its waits (for input, a timer, the display's
// next frame) hand the thread back to the browser until one of them comes (Asyncify).
//
// The page (tools/web) holds the canvas and says what it wants before the program starts:
// Module.starfall = {scale: "sharp" | "whole" | "nearest", film: {seed, fps, width, height,
// frames: [k, ...]}} (film optional).

#include <cstdint>
#include <memory>
#include <vector>

#include "host/host.h"
#include "raster/scale.h"
#include "raster/surface.h"

namespace host {

// The host of a page's canvas; its screen is the canvas's size divided by the page's pixel
// scale (devicePixelRatio to a quarter, 1 to 4), its pixels scaled sharply onto the canvas's
// device pixels, and follows the canvas when the page resizes it.
std::unique_ptr<Host> make_web_host(raster::ScaleMode scale);

namespace web {

// A film: the program on the virtual clock with a fixed seed, as the desktop's recorder runs it,
// the frames asked for shown one at a time on the canvas.
struct Film {
    std::uint32_t seed = 1;
    int fps = 30;
    int width = 0, height = 0;
    std::vector<int> frames; // frame k shows the screen at k / fps seconds; ascending
};

struct PageSettings {
    raster::ScaleMode scale = raster::ScaleMode::Sharp;
    bool film = false;
    Film film_settings;
};

// What the page asks for; read once, before the program starts.
PageSettings page_settings();

// The film's canvas: made the film's size, then each frame shown whole on it. After a frame is
// shown, the page is told its number and the program waits until the page asks for the next.
class FilmCanvas {
  public:
    FilmCanvas(int width, int height);
    ~FilmCanvas();
    void show(const raster::Surface& screen, int frame);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// Tells the page the program has ended through its own close path, with its status.
void program_ended(int status);

} // namespace web
} // namespace host
