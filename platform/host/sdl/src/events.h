#pragma once
// SDL's input events as the host's: keys as virtual-key codes, mouse buttons with what is held.
// Window events are the host's own business (sdl_host.cpp).

#include <SDL.h>

#include <cstdint>
#include <map>

#include "host/host.h"

namespace host::sdl {

// The virtual-key code of a key, 0 for keys the platform has no code for.
int vk_from_key(SDL_Keycode key, SDL_Scancode scan);

class InputEvents {
  public:
    // windows: the host's window of each SDL window id.
    explicit InputEvents(const std::map<Uint32, WindowId>& windows) : windows_(windows) {}

    enum class Result { Event, Dropped, NotInput };
    // Event: out holds the event. Dropped: input the host does not report (unknown keys, touch,
    // extra buttons). NotInput: e is something else, out untouched.
    Result translate(const SDL_Event& e, Event& out);

    // The keyboard focus came back: modifiers may have changed while it was away.
    void focus_gained() { mods_ = std::uint16_t(SDL_GetModState()); }

    WindowId window_of(Uint32 sdl_id) const;

    // Keys SDL gives no window (it has not seen the keyboard focus arrive, as on a window of
    // someone else's) go to this one.
    void set_keys_target(WindowId window) { keys_target_ = window; }

  private:
    const std::map<Uint32, WindowId>& windows_;
    WindowId keys_target_ = 0;
    std::uint32_t buttons_ = 0;
    std::uint16_t mods_ = 0;
};

} // namespace host::sdl
