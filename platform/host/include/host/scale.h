#pragma once
// How an exclusive mode's frame is scaled onto a screen of another size. The start-up code takes
// it from --scale; the SDL host and the recorder show frames with it.

namespace host {

enum class ScaleMode {
    // The largest fit; every source pixel covers the same area, and only where a source edge
    // falls inside a screen pixel are the two blended. A whole factor gives exact blocks.
    Sharp,
    // The largest whole factor, 1x included, centred on black; Sharp on a screen smaller than
    // the frame.
    Whole,
    // Nearest neighbour: a whole factor when the frame fits twice, else the largest fit, with
    // source pixels of uneven sizes.
    Nearest,
};

} // namespace host
