/*
 * Turns SDL events, one at a time, into the host's Event, carrying the modifiers and held buttons
 * from call to call. Key events refresh mods_, which later mouse events report, so events must be
 * passed in the order SDL delivered them. Button events keep buttons_ up to date, while motion
 * uses the mask in its own event. SDL window ids are looked up at each call in a map held by
 * reference, which must outlive the translator.
 */
#include "events.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace host::sdl {
namespace {

// Keys whose codes do not follow from a range.
constexpr std::pair<SDL_Keycode, int> kKeys[] = {
    {SDLK_ESCAPE, 0x1B},       {SDLK_RETURN, 0x0D},       {SDLK_KP_ENTER, 0x0D},
    {SDLK_SPACE, 0x20},        {SDLK_TAB, 0x09},          {SDLK_BACKSPACE, 0x08},
    {SDLK_LEFT, 0x25},         {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},         {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},        {SDLK_RCTRL, 0x11},        {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},         {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
    {SDLK_PAGEUP, 0x21},       {SDLK_PAGEDOWN, 0x22},     {SDLK_END, 0x23},
    {SDLK_HOME, 0x24},         {SDLK_PRINTSCREEN, 0x2C},  {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},       {SDLK_KP_0, 0x60},         {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_LGUI, 0x5B},         {SDLK_RGUI, 0x5C},         {SDLK_APPLICATION, 0x5D},
    {SDLK_SEMICOLON, 0xBA},    {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},        {SDLK_PERIOD, 0xBE},       {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

// KMOD_SHIFT and KMOD_CTRL each cover the left and right key, so either side counts. Alt has no
// bit here; key events carry it in Event::alt.
std::uint8_t held_of(std::uint32_t sdl_buttons, std::uint16_t mods) {
    std::uint8_t h = 0;
    if (sdl_buttons & SDL_BUTTON_LMASK)
        h |= held::kLeft;
    if (sdl_buttons & SDL_BUTTON_RMASK)
        h |= held::kRight;
    if (sdl_buttons & SDL_BUTTON_MMASK)
        h |= held::kMiddle;
    if (mods & KMOD_SHIFT)
        h |= held::kShift;
    if (mods & KMOD_CTRL)
        h |= held::kControl;
    return h;
}

} // namespace

// Tries the ranges, then the table, and the physical position last, so a key the layout gives a
// known code keeps it.
int vk_from_key(SDL_Keycode key, SDL_Scancode scan) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 0x70 + (key - SDLK_F1);
    // SDL's codes jump between F12 and F13, hence two ranges, though the results run on: F12 gives
    // 0x70 + 11 = 0x7B, F13 gives 0x7C.
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return 0x7C + (key - SDLK_F13);
    // SDL puts keypad 0 after 9, so 0 is in the table instead; keypad 3 gives 0x61 + 2 = 0x63.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 0x61 + (key - SDLK_KP_1);
    const auto* it = std::find_if(std::begin(kKeys), std::end(kKeys),
                                  [key](const auto& entry) { return entry.first == key; });
    if (it != std::end(kKeys))
        return it->second;
    // Layouts whose letters are not Latin still give the key's position.
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z)
        return 'A' + (scan - SDL_SCANCODE_A);
    return 0;
}

// 0 stands for an id not in the map, which the key events below rely on to fall back to
// keys_target_.
WindowId InputEvents::window_of(Uint32 sdl_id) const {
    auto it = windows_.find(sdl_id);
    return it == windows_.end() ? 0 : it->second;
}

InputEvents::Result InputEvents::translate(const SDL_Event& e, Event& out) {
    switch (e.type) {
    case SDL_QUIT:
        out = Event{};
        out.type = Event::Type::Quit;
        return Result::Event;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out = Event{};
        // Modifiers as of this key, not as of the whole batch SDL has already read.
        mods_ = e.key.keysym.mod;
        out.window = window_of(e.key.windowID);
        if (!out.window)
            out.window = keys_target_;
        out.type = e.type == SDL_KEYDOWN ? Event::Type::KeyDown : Event::Type::KeyUp;
        out.vk = vk_from_key(e.key.keysym.sym, e.key.keysym.scancode);
        out.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        // Even a dropped key has updated mods_ and overwritten out.
        return out.vk != 0 ? Result::Event : Result::Dropped;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Mouse events SDL makes up from touches leave before buttons_ changes, as do extra
        // buttons below, so neither shows up as held.
        if (e.button.which == SDL_TOUCH_MOUSEID)
            return Result::Dropped;
        Button button;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            button = Button::Left;
            break;
        case SDL_BUTTON_RIGHT:
            button = Button::Right;
            break;
        case SDL_BUTTON_MIDDLE:
            button = Button::Middle;
            break;
        default:
            return Result::Dropped;
        }
        out = Event{};
        out.window = window_of(e.button.windowID);
        out.type = e.type == SDL_MOUSEBUTTONDOWN ? Event::Type::ButtonDown : Event::Type::ButtonUp;
        out.button = button;
        out.x = e.button.x;
        out.y = e.button.y;
        // The state after the event, as the platform reports it with the message. Kept here
        // because SDL's own state is already past a click whose press and release came in one
        // batch.
        const std::uint32_t mask = SDL_BUTTON(e.button.button);
        // With left held (1), a right press adds SDL_BUTTON(3) = 4 and makes 5; its release clears
        // that bit and leaves 1.
        buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? buttons_ | mask : buttons_ & ~mask;
        out.held = held_of(buttons_, mods_);
        return Result::Event;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            return Result::Dropped;
        out = Event{};
        out.window = window_of(e.motion.windowID);
        out.type = Event::Type::MouseMove;
        out.x = e.motion.x;
        out.y = e.motion.y;
        // The event's mask belongs to the moment of the motion; buttons_ stays as the presses and
        // releases left it.
        out.held = held_of(e.motion.state, mods_);
        return Result::Event;
    default:
        return Result::NotInput;
    }
}

} // namespace host::sdl
