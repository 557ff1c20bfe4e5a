// What the host reads of an X server itself, over a connection of its own: the default screen,
// the RandR monitors, the Xft.dpi resource; first on a thread of its own while SDL starts.

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <string_view>

#include "x11.h"

namespace host::sdl::x11 {
namespace {

// Xft.dpi in RESOURCE_MANAGER's lines ("Xft.dpi:\t192", as xrdb writes them), or 0. Read here
// rather than by Xrm, whose tables are the process's and not to be touched beside SDL's thread.
double dpi_of(std::string_view resources) {
    constexpr std::string_view kName = "Xft.dpi";
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (!line.starts_with(kName))
            continue;
        line.remove_prefix(kName.size());
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (!line.starts_with(':'))
            continue;
        const std::string value(line.substr(1));
        char* after = nullptr;
        const double dpi = std::strtod(value.c_str(), &after);
        return after != value.c_str() && std::isfinite(dpi) && dpi > 0 ? dpi : 0;
    }
    return 0;
}

Desktop read_from(xcb_connection_t* c, int screen) {
    Desktop d;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem > 0 && screen > 0; --screen)
        xcb_screen_next(&it);
    if (it.rem <= 0)
        return d;
    const xcb_window_t root = it.data->root;
    d.depth = it.data->root_depth;
    // Both asked at once, then both answers waited for.
    const xcb_get_property_cookie_t resources =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    xcb_randr_query_version_cookie_t version{};
    if (randr && randr->present)
        version = xcb_randr_query_version(c, 1, 5);
    if (auto* r = xcb_get_property_reply(c, resources, nullptr)) {
        d.xft_dpi = dpi_of({static_cast<const char*>(xcb_get_property_value(r)),
                            std::size_t(xcb_get_property_value_length(r))});
        std::free(r);
    }
    if (!randr || !randr->present)
        return d;
    auto* v = xcb_randr_query_version_reply(c, version, nullptr);
    const bool monitors = v && (v->major_version > 1 || v->minor_version >= 5);
    std::free(v);
    if (!monitors)
        return d;
    if (auto* r = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr)) {
        for (auto m = xcb_randr_get_monitors_monitors_iterator(r); m.rem > 0;
             xcb_randr_monitor_info_next(&m))
            if (m.data->width > 0 && m.data->height > 0)
                d.monitors.push_back(
                    {m.data->x, m.data->y, m.data->width, m.data->height, m.data->primary != 0});
        std::free(r);
    }
    return d;
}

// The read begun ahead, once for each display opened (a process may open several, one after
// another). A future of std::async waits for its thread when it is let go.
std::future<Desktop>& reading() {
    static std::future<Desktop> read;
    return read;
}

} // namespace

Desktop read_desktop(const std::string& display) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
    const Desktop d = xcb_connection_has_error(c) ? Desktop{} : read_from(c, screen);
    xcb_disconnect(c);
    return d;
}

void read_desktop_ahead(const std::string& display) {
    reading() = std::async(std::launch::async, [display] { return read_desktop(display); });
}

Desktop desktop_read() {
    std::future<Desktop>& read = reading();
    return read.valid() ? read.get() : Desktop{};
}

} // namespace host::sdl::x11
