#include "engine/rig/RigComponents.h"

#include "engine/rig/Rope.h"
#include "engine/rig/SoftBones.h"

namespace engine {

void registerRigComponents() {
    Rope::registerType();
    SoftBones::registerType();
}

}  // namespace engine
