#pragma once
// Drawing a scene: walks its active objects and turns renderers, labels, particle sources and the
// camera into a frame for the GL renderer.
#include "engine/core/Scene.h"
#include "engine/render/Frame.h"
#include "engine/render/Renderer.h"

namespace engine {

// Registers MeshRenderer, SkinnedMeshRenderer, Camera and TextLabel with the component registry.
void registerRenderComponents();

// Fills `frame` with what `scene` shows now. The camera is the first active and enabled Camera on an
// object tagged "MainCamera", else the first active and enabled Camera in tree order; without one the
// frame keeps its camera. The light is left as it is. The frame borrows meshes, materials and weights
// from the scene's components: use it before the scene changes.
void collectScene(const Scene& scene, FrameDesc& frame);

// collectScene, then draw into `target`.
FrameStats renderScene(const Scene& scene, Renderer& renderer, RenderTarget& target, const DirectionalLight& light = {});

}  // namespace engine
