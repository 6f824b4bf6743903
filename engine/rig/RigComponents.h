#pragma once

namespace engine {

// Registers the rig's component types (fields a level may set) with the component registry.
void registerRigComponents();

}  // namespace engine
