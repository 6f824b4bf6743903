#include "engine/rig/RigComponents.h"

#include "engine/rig/Rope.h"
#include "engine/rig/SoftBones.h"
#include "engine/rig/VirtualCamera.h"

namespace engine {

void registerRigComponents() {
    Rope::registerType();
    SoftBones::registerType();
    VirtualCamera::registerType();
}

}  // namespace engine
