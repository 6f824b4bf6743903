#pragma once
// Registers every game component type (fields, operations callable by name) with the engine's registry.
// Call once at start-up, before loading a level.
void registerGameComponents();
