// skiff whole for soak::ticks() ticks (sprite_soak.h).

#include "sprite_soak.h"

namespace {

using SkiffSoak = soak::SpriteSoak<progtest::Skiff>;

TEST_F(SkiffSoak, KeepsItsInvariantsItsObjectsAndItsSize) {
    soak();
}

} // namespace
