#pragma once
// The window's sprite table as the programs' window classes, derived from it, see it; the timer
// handler is public.

#include "sprites/spritewin.h"

struct TZSpriteWindowProbe {
    template <int S> struct View : TZSpriteWindow<S> {
        static sprites::SpriteTable<S>& table(TZSpriteWindow<S>& w) { return w; }
    };
    template <int S> static sprites::SpriteTable<S>& table(TZSpriteWindow<S>& w) {
        return View<S>::table(w);
    }
    template <int S> static void tick(TZSpriteWindow<S>& w) { w.EvTimer(1); }
};
