// A build without Xlib: SDL draws on X11 by itself, and what the host does there itself (its
// own wait, its window image, other clients' windows) is not to be had.

#include "x11_parts.h"

namespace host::sdl::x11 {

void end_on_lost_connection(std::string_view) {}

void read_desktop_ahead(const std::string&) {}

Desktop desktop_read() {
    return {};
}

Desktop read_desktop(const std::string&) {
    return {};
}

void enter_fullscreen_state(SDL_Window*) {}

void resume_screen_saver(SDL_Window*) {}

void watch_screen_size(SDL_Window*) {}

bool screen_resized(const SDL_Event&, int&, int&) {
    return false;
}

std::unique_ptr<Waiter> make_waiter(SDL_Window*) {
    return nullptr;
}

std::unique_ptr<DisplayPixels> make_image(SDL_Window*, int, int, Waiter*) {
    return nullptr;
}

SDL_Window* open_foreign(bool, std::uint64_t, int&, int&, std::string& why_not) {
    why_not = "drawing into an existing window needs X11, which this build lacks";
    return nullptr;
}

bool foreign_gone() {
    return false;
}

void settle_foreign_errors() {}

} // namespace host::sdl::x11
