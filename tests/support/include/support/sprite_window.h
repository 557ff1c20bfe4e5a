#pragma once
// The sprite window of skiff and reel as the tests and benchmarks look at it: what the programs'
// own window classes see of the window they derive from (its sprite table, the pictures a slot is
// drawn with, its timer handler), and the running program's main window.

#include <owl/applicat.h>

#include "sprites/spritewin.h"

namespace support {

// Never made; it only names those members, for reading them and for calling a tick.
template <int Slots> struct WindowView : TZSpriteWindow<Slots> {
    static sprites::SpriteTable<Slots>& table(TZSpriteWindow<Slots>& w) { return w; }
    static const sprites::SpriteTable<Slots>& table(const TZSpriteWindow<Slots>& w) { return w; }
    static sprites::SlotImages pictures(const TZSpriteWindow<Slots>& w, int i) {
        return (w.*&WindowView::SlotPictures)(i);
    }
    static void tick(TZSpriteWindow<Slots>& w) { w.EvTimer(1); }
};

// The program's main window as a Window while its application lives, else null.
template <class Window> Window* main_window() {
    auto* app = dynamic_cast<TApplication*>(::Module);
    return app && app->GetMainWindow() ? dynamic_cast<Window*>(app->GetMainWindow()) : nullptr;
}

} // namespace support
