// reel whole for soak::ticks() ticks (sprite_soak.h).

#include "sprite_soak.h"

namespace {

using ReelSoak = soak::SpriteSoak<progtest::Reel>;

TEST_F(ReelSoak, KeepsItsInvariantsItsObjectsAndItsSize) {
    soak();
}

} // namespace
