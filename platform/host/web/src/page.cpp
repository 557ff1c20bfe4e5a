// What the page asks of the program before it starts, the film's canvas, and the word that the
// program has ended.

#include <algorithm>

#include "canvas.h"
#include "host/web.h"

extern "C" {
// web_host.js
int starfall_settings(int* fields, int count, int* frames, int max_frames);
void starfall_film_shown(int frame); // waits until the page asks for the next frame
void starfall_ended(int status);
}

namespace host::web {

PageSettings page_settings() {
    // scale, film, seed, fps, width, height
    int f[6] = {};
    std::vector<int> frames(4096);
    const int n = starfall_settings(f, 6, frames.data(), int(frames.size()));
    PageSettings s;
    s.scale = f[0] == 1   ? raster::ScaleMode::Whole
              : f[0] == 2 ? raster::ScaleMode::Nearest
                          : raster::ScaleMode::Sharp;
    s.film = f[1] != 0;
    s.film_settings.seed = std::uint32_t(f[2]);
    s.film_settings.fps = std::max(f[3], 1);
    s.film_settings.width = f[4];
    s.film_settings.height = f[5];
    frames.resize(std::size_t(std::clamp(n, 0, int(frames.size()))));
    std::sort(frames.begin(), frames.end());
    s.film_settings.frames = std::move(frames);
    return s;
}

struct FilmCanvas::State {
    Canvas canvas;
};

FilmCanvas::FilmCanvas(int width, int height) : s_(std::make_unique<State>()) {
    s_->canvas.resize(width, height);
}
FilmCanvas::~FilmCanvas() = default;

void FilmCanvas::show(const raster::Surface& screen, int frame) {
    s_->canvas.show(screen, screen.bounds(), 0, 0);
    starfall_film_shown(frame);
}

void program_ended(int status) {
    starfall_ended(status);
}

} // namespace host::web
