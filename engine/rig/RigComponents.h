#pragma once

namespace engine {

// Registers the rig's component types (fields a level may set) with the component registry, and has
// soft bones collide with the physics colliders they list.
void registerRigComponents();

}  // namespace engine
