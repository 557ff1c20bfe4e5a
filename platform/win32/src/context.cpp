#include "context.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/headless.h"
#include "win32/platform.h"

namespace win32::detail {
namespace {

// The current context, if one has begun. Not ended at exit by itself: static objects of a program
// may still call GDI after main.
Context* g_context = nullptr;
// Where the next context's handles start: each takes up the count where the one before it
// stopped, so a handle kept from an ended context never names an object of a later one.
std::uintptr_t g_first_handle = 0x10000;

LOGFONTA make_logfont(LONG height, BYTE pitch_family, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = pitch_family;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

} // namespace

Context::Context(std::uintptr_t first_handle) : next_handle(first_handle) {
    struct StockBrush {
        int index;
        COLORREF colour;
        bool hollow;
    };
    for (auto [index, colour, hollow] :
         {StockBrush{WHITE_BRUSH, 0xFFFFFF, false}, StockBrush{LTGRAY_BRUSH, 0xC0C0C0, false},
          StockBrush{GRAY_BRUSH, 0x808080, false}, StockBrush{DKGRAY_BRUSH, 0x404040, false},
          StockBrush{BLACK_BRUSH, 0x000000, false}, StockBrush{NULL_BRUSH, 0, true}}) {
        auto h = new_handle();
        brushes[h] = std::make_unique<Brush>(Brush{colour, hollow, true});
        stock_objects[index] = handle_of<HGDIOBJ>(h);
    }

    struct StockFont {
        int index;
        LOGFONTA lf;
    };
    const LOGFONTA system = make_logfont(16, FF_SWISS | VARIABLE_PITCH, "");
    const LOGFONTA fixed = make_logfont(16, FF_MODERN | FIXED_PITCH, "");
    for (const auto& [index, lf] :
         {StockFont{SYSTEM_FONT, system}, StockFont{DEVICE_DEFAULT_FONT, system},
          StockFont{ANSI_VAR_FONT, make_logfont(13, FF_SWISS | VARIABLE_PITCH, "")},
          StockFont{DEFAULT_GUI_FONT, make_logfont(13, FF_SWISS | VARIABLE_PITCH, "")},
          StockFont{ANSI_FIXED_FONT, fixed}, StockFont{OEM_FIXED_FONT, fixed},
          StockFont{SYSTEM_FIXED_FONT, fixed}}) {
        auto h = new_handle();
        auto font = std::make_unique<Font>();
        font->logfont = lf;
        font->stock = true;
        fonts[h] = std::move(font);
        stock_objects[index] = handle_of<HGDIOBJ>(h);
    }
    default_font = static_cast<HFONT>(stock_objects[SYSTEM_FONT]);

    auto mono = std::make_unique<Bitmap>();
    mono->surface = raster::Surface::create(1, 1, raster::PixelFormat::Index1);
    const raster::Rgb black_white[2] = {{0, 0, 0}, {255, 255, 255}};
    mono->surface.set_palette(black_white);
    mono->stock = true;
    auto mh = new_handle();
    bitmaps[mh] = std::move(mono);
    stock_bitmap = handle_of<HBITMAP>(mh);

    for (int id : {32512, 32513, 32514, 32515, 32516, 32646, 32648, 32649, 32650}) {
        auto h = new_handle();
        cursors[h] = id;
        system_cursors[id] = handle_of<HCURSOR>(h);
    }
    for (int id : {32512, 32513, 32514, 32515, 32516, 32517}) {
        auto h = new_handle();
        icons[h] = id;
        system_icons[id] = handle_of<HICON>(h);
    }
    current_cursor = system_cursors[32512];
    random_state = 1;
}

Context::~Context() {
    for (auto& [id, f] : files)
        ::close(f.fd);
}

host::Host& Context::host() {
    if (host::Host* h = host::current())
        return *h;
    if (!headless)
        headless = host::make_headless();
    return *headless;
}

Context& ctx() {
    if (!g_context)
        begin_context();
    return *g_context;
}

void begin_context() {
    end_context();
    g_context = new Context(g_first_handle);
}

void end_context() {
    if (!g_context)
        return;
    auto& c = *g_context;
    // The layers above first, newest first: their state may still name windows and GDI objects.
    while (!c.slots.empty()) {
        std::unique_ptr<SlotBase> slot = std::move(c.slots.back().second);
        c.slots.pop_back();
        slot.reset();
    }
    for (auto& [h, w] : c.windows)
        if (w->host_id != 0)
            c.host().destroy_window(w->host_id);
    g_first_handle = c.next_handle;
    delete std::exchange(g_context, nullptr);
}

SlotBase* find_slot(const void* key) {
    for (auto& [k, slot] : ctx().slots)
        if (k == key)
            return slot.get();
    return nullptr;
}

SlotBase& keep_slot(const void* key, std::unique_ptr<SlotBase> slot) {
    return *ctx().slots.emplace_back(key, std::move(slot)).second;
}

namespace {

template <class T>
T* find_object(const std::unordered_map<std::uintptr_t, std::unique_ptr<T>>& objects,
               const void* handle) {
    auto it = objects.find(key(handle));
    return it == objects.end() ? nullptr : it->second.get();
}

} // namespace

Window* find_window(HWND hwnd) {
    return find_object(ctx().windows, hwnd);
}
Dc* find_dc(HDC hdc) {
    return find_object(ctx().dcs, hdc);
}
Bitmap* find_bitmap(HGDIOBJ h) {
    return find_object(ctx().bitmaps, h);
}
Font* find_font(HGDIOBJ h) {
    return find_object(ctx().fonts, h);
}
Brush* find_brush(HGDIOBJ h) {
    return find_object(ctx().brushes, h);
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

} // namespace win32::detail

namespace win32 {

PlatformContext::PlatformContext() {
    detail::begin_context();
}

PlatformContext::~PlatformContext() {
    detail::end_context();
}

void reset_for_tests() {
    detail::begin_context();
}

host::Host& host() {
    return detail::ctx().host();
}

HINSTANCE instance() {
    // A fixed value, as a module's load address is.
    return reinterpret_cast<HINSTANCE>(std::uintptr_t(0x400000));
}

host::WindowId host_window(HWND window) {
    auto* w = detail::find_window(window);
    return w ? w->host_id : 0;
}

HWND window_from_host(host::WindowId id) {
    if (id == 0)
        return nullptr;
    for (auto& [h, w] : detail::ctx().windows)
        if (w->host_id == id && !w->destroying)
            return w->handle;
    return nullptr;
}

void on_activation(std::function<void(HWND, bool)> hook) {
    detail::ctx().activation_hook = std::move(hook);
}

void fix_random_seed(std::optional<unsigned> seed) {
    detail::ctx().fixed_seed = seed;
}

} // namespace win32
