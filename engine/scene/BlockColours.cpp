/*
 * Holds the one table of colour functions, built when global() is first called.
 */
#include "engine/scene/BlockColours.h"

namespace engine {

BlockColours& BlockColours::global() {
    static BlockColours colours;
    return colours;
}

}  // namespace engine
