#pragma once
// Single steps of the hook mechanism (game/hook/HookMechanism.h): closing a plain gate, setting a
// block down on the belt, the rope segments' looks, the grab's copies, the hand-over, level checks.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/rig/SoftBones.h"
#include "game/track/Door.h"

namespace thrower {

// How far a block flying to the belt or the back point rises at each step, world units.
inline constexpr float kBeltRise = 0.2f;

// A plain gate's collider was met: the Door on its parent, with the gate closed and its twin's
// collider switched off; nullptr (and nothing done) when the parent bears no Door.
Door* openDoor(engine::GameObject& gateCollider);

// The end of a belt flight: the block sits at `landing`, joins the belt (when the machine has one),
// loses its hookable part and becomes a trigger box; records the "belt" event.
void landOnBelt(engine::Scene& scene, engine::GameObject& voxel, engine::GameObject& machine, engine::Vec3 landing,
                float dif);

// Destroys every child of `parent` (null: nothing).
void destroyChildren(engine::Scene& scene, engine::GameObject* parent);

// A block for the belt (or the throw-back) made from `tmpl` at pos/rot under `parent`, drawn in `mat`,
// without the children the template brings.
engine::GameObject* beltBlock(engine::Scene& scene, const engine::GameObject& tmpl, engine::MaterialPtr mat,
                              engine::Vec3 pos, engine::Quat rot, engine::GameObject* parent);

// The conveyor: the object tagged "machine" and its parent, which holds the belt blocks. Without one
// an error names the thrower (`who` on its path) and both stay empty.
void findConveyor(const engine::Scene& scene, const engine::GameObject& self, const char* who,
                  engine::Ref<engine::GameObject>& Machine, engine::Ref<engine::GameObject>& MachineParent);

// The selected copy that replaces a grabbed block: made from `tmpl` at the block's place under
// `parent`, popping from there, named like the block and drawn in its select material; the block
// itself is destroyed.
engine::GameObject* selectCopy(engine::Scene& scene, const engine::GameObject& tmpl, engine::GameObject& hitObj,
                               engine::GameObject* parent);

// Hangs the grabbed copies under `holder` as one soft-body chain rooted at its first child, colliding
// with the road, the two hook entries, then every block left in `structure` (null: none). Without
// SoftBones on the holder nothing hangs.
void hangCluster(engine::GameObject& holder, engine::Collider* road, engine::Collider* entry1, engine::Collider* entry2,
                 engine::GameObject* structure);

// Whether `o` is in the list.
bool inList(const std::vector<engine::Ref<engine::GameObject>>& list, const engine::GameObject* o);

// Every bone of the hanging chain whose blended position has passed `line` (z) and that is not yet in
// machineList goes to the belt once: it joins machineList, goMachine gets its material, blended
// position and rotation, its renderer is switched off and machineIndex counts it.
void handOver(const engine::SoftBones& bones, float line, std::vector<engine::Ref<engine::GameObject>>& machineList,
              int32_t& machineIndex,
              const std::function<void(engine::MaterialPtr, engine::Vec3, engine::Quat)>& goMachine);

// Hands every copy of `list` that is not yet in machineList to the belt at once, at the pose it has
// now, as handOver does for a bone that passes the line: a grab that its thrower can no longer haul
// (still popping, hanging or half reeled in when the double-hook pickup switches it off).
void handOverAll(const std::vector<engine::Ref<engine::GameObject>>& list,
                 std::vector<engine::Ref<engine::GameObject>>& machineList, int32_t& machineIndex,
                 const std::function<void(engine::MaterialPtr, engine::Vec3, engine::Quat)>& goMachine);

// Starts a block's own routine (a flight, the debris' shrink) on the block itself, so that it runs as
// long as the block lives, whatever becomes of the thrower that made it; a block without a
// MeshRenderer runs it on `fallback`.
engine::RoutineHandle startOnBlock(engine::GameObject& block, engine::Component& fallback, engine::Routine routine);

// One fixed step of a block's flight to the belt: false once the flight's time is up (the block then
// lands by landOnBelt). It rises, is pulled toward `landing` and turns upright, both eased by the time.
bool beltFlightStep(engine::GameObject& voxel, float& time, engine::Vec3 landing);

// The rope segments below `segments` ease by the factor k toward their outward look (texture offset,
// thinner, tilted) or their home look; snapSegments sets the look at once. Null segments: nothing.
void easeSegments(engine::GameObject* segments, bool outward, float k);
void snapSegments(engine::GameObject* segments, bool outward);

// One rendered-frame step of a block's flight to the back point: false once the flight's time is up
// (the block is then set at the target by the caller). Timed by rendered frames; at time scale 0 the
// pull stands still but the rise goes on.
bool backFlightStep(engine::GameObject& voxel, float& time, engine::Vec3 target);

// Level checks both throwers make: (field, message) pairs are added for what is wrong.
using Problems = std::vector<std::pair<std::string, std::string>>;
// A hook-end holder: set, with SoftBones and hookEndPos, and without children of its own.
void checkHookEnd(Problems& problems, const engine::Ref<engine::GameObject>& holder, const char* field);
// The selected-copy template (popHookable, MeshRenderer, BoxCollider, no children) and the belt-block
// template (MeshRenderer, BoxCollider).
void checkTemplates(Problems& problems, const engine::Ref<engine::GameObject>& selectVoxelTemplate,
                    const engine::Ref<engine::GameObject>& voxelTemplate);

}  // namespace thrower
