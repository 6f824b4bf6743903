/*
 * Carries out the single steps of a throw that change the scene: opening a gate, posing the rope
 * segments, swapping a grabbed block for its copy, hanging the copies on soft bones, and moving
 * blocks to the belt or the back point. The functions keep no state of their own; timers, lists
 * and counters come in by reference and stay with the caller. A grabbed block passes through
 * selectCopy, hangCluster and then handOver or handOverAll, whose goMachine callback makes the
 * belt block. The flight steps advance one tick per call until they return false. The two check
 * functions report level data that these steps could not work with.
 */
#include "game/hook/ThrowerSteps.h"

#include <algorithm>

#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/rig/SoftBones.h"
#include "game/GameEvents.h"
#include "game/hook/hookEndPos.h"
#include "game/hook/hookableObj.h"
#include "game/hook/popHookable.h"
#include "game/track/machineAnim.h"

using engine::GameObject;
using engine::Vec3;

namespace {

// Pose of the rope segments while the hook flies out; the way back uses offset 0, scale 1 and no
// turn.
const engine::Vec2 kOutwardOffset{10.0f, 0.0f};
constexpr float kOutwardScale = 0.85f;
const Vec3 kOutwardEuler{0.0f, 0.0f, 5.0f};

// The limits are compared with the flight timer; pulls and turn are multiplied by it to give the
// share of the remaining way covered in one step.
constexpr float kBeltFlightLimit = 0.7f;
constexpr float kBeltPull = 0.6f;
constexpr float kBeltTurn = 0.3f;
constexpr float kBackFlightLimit = 0.7f;
constexpr float kBackPull = 0.6f;

}  // namespace

namespace thrower {

// Returns null with nothing changed when the collider has no parent or that parent has no Door.
// Otherwise the whole gate is switched off, and the box of its paired door is disabled so that the
// pair cannot be triggered as well.
Door* openDoor(GameObject& gateCollider) {
    GameObject* gate = gateCollider.parent();
    Door* d = gate ? gate->getComponent<Door>() : nullptr;
    if (!d) return nullptr;
    gate->SetActive(false);
    if (d->doubleDoor)
        if (auto* box = d->doubleDoor->getComponent<engine::BoxCollider>()) box->setEnabled(false);
    return d;
}

// Ends a belt flight by snapping the block onto the landing point, since the easing stops short of
// it. dif goes into the event record and has no effect on the pose.
void landOnBelt(engine::Scene& scene, GameObject& voxel, GameObject& machine, Vec3 landing, float dif) {
    voxel.setPosition(landing);
    if (auto* belt = machine.getComponent<machineAnim>()) belt->machineAddVoxel(&voxel);
    voxel.setRotation(engine::identityRotation());
    // Removes just the hookableObj component; the block itself stays on the belt.
    if (auto* block = voxel.getComponent<hookableObj>()) scene.destroy(block);
    if (auto* box = voxel.getComponent<engine::BoxCollider>()) {
        box->setEnabled(true);
        box->setIsTrigger(true);
    }
    GameEvents::record("belt", {{"block", voxel.path()}, {"dif", engine::reportFloat(dif)}});
}

void easeSegments(GameObject* segments, bool outward, float k) {
    if (!segments) return;
    const engine::Vec2 offset = outward ? kOutwardOffset : engine::Vec2(0.0f);
    const Vec3 scale(outward ? kOutwardScale : 1.0f);
    const engine::Quat rotation = outward ? engine::eulerToQuat(kOutwardEuler) : engine::identityRotation();
    for (const auto& seg : segments->children()) {
        if (auto* r = seg->getComponent<engine::MeshRenderer>())
            if (engine::MaterialPtr m = r->material())
                m->mainTextureOffset = m->mainTextureOffset + (offset - m->mainTextureOffset) * k;
        seg->setLocalScale(engine::lerp(seg->localScale(), scale, k));
        seg->setRotation(engine::nlerp(seg->rotation(), rotation, k));
    }
}

void snapSegments(GameObject* segments, bool outward) {
    if (!segments) return;
    for (const auto& seg : segments->children()) {
        if (auto* r = seg->getComponent<engine::MeshRenderer>())
            if (engine::MaterialPtr m = r->material())
                m->mainTextureOffset = outward ? kOutwardOffset : engine::Vec2(0.0f);
        seg->setLocalScale(Vec3(outward ? kOutwardScale : 1.0f));
        seg->setRotation(outward ? engine::eulerToQuat(kOutwardEuler) : engine::identityRotation());
    }
}

void destroyChildren(engine::Scene& scene, GameObject* parent) {
    if (!parent) return;
    // Destruction waits for the end of the frame, so the list does not change during the pass.
    for (const auto& c : parent->children()) scene.destroy(c.get());
}

// The new block takes over the given material and loses whatever children the template brought
// along.
GameObject* beltBlock(engine::Scene& scene, const GameObject& tmpl, engine::MaterialPtr mat, Vec3 pos, engine::Quat rot,
                      GameObject* parent) {
    GameObject* b = scene.instantiate(tmpl, pos, rot, parent);
    if (auto* r = b->getComponent<engine::MeshRenderer>()) r->setMaterial(std::move(mat));
    destroyChildren(scene, b);
    return b;
}

void findConveyor(const engine::Scene& scene, const GameObject& self, const char* who, engine::Ref<GameObject>& Machine,
                  engine::Ref<GameObject>& MachineParent) {
    // With no conveyor found, Machine becomes empty and MachineParent keeps its former value.
    Machine = scene.findWithTag("machine");
    if (Machine) MachineParent = Machine->parent();
    else
        engine::Log::error(std::string(who) + " on '" + self.path() +
                           "': no active object tagged \"machine\" (the conveyor); "
                           "blocks cannot be laid on a belt. Tag the conveyor, or set backMachine");
}

// The copy takes the block's pose and name, plus its select material if the block has a
// hookableObj; otherwise the template's material stays. Everything is read from hitObj before it
// is given up for destruction, so callers should go on with the returned copy.
GameObject* selectCopy(engine::Scene& scene, const GameObject& tmpl, GameObject& hitObj, GameObject* parent) {
    const Vec3 at = hitObj.position();
    GameObject* copy = scene.instantiate(tmpl, at, hitObj.rotation(), parent);
    if (auto* p = copy->getComponent<popHookable>()) p->startPoint = at;
    copy->setName(hitObj.name());
    if (auto* r = copy->getComponent<engine::MeshRenderer>())
        if (auto* block = hitObj.getComponent<hookableObj>()) r->setSharedMaterial(block->selectMaterial());
    scene.destroy(&hitObj);
    return copy;
}

void hangCluster(GameObject& holder, engine::Collider* road, engine::Collider* entry1, engine::Collider* entry2,
                 GameObject* structure) {
    const size_t n = structure ? structure->childCount() : 0;
    std::vector<engine::Ref<engine::Component>> colliders;
    colliders.reserve(n + 3);
    colliders.emplace_back(road);
    colliders.emplace_back(entry1);
    colliders.emplace_back(entry2);
    // Block j of the structure lands at index j + 3, behind the road and the two entry colliders;
    // a child without a collider leaves an empty reference there.
    for (size_t j = 0; j < n; ++j) colliders.emplace_back(structure->child(j)->getComponent<engine::Collider>());

    auto* bones = holder.getComponent<engine::SoftBones>();
    if (!bones) return;
    bones->setColliders(std::move(colliders));
    // The chain starts at the holder's first child, so the copies must already hang under the
    // holder when this is called. Colliders and root are set before the bones are enabled.
    bones->setRoot(holder.childCount() > 0 ? holder.child(0) : nullptr);
    bones->setEnabled(true);
}

bool inList(const std::vector<engine::Ref<GameObject>>& list, const GameObject* o) {
    return std::any_of(list.begin(), list.end(), [o](const engine::Ref<GameObject>& r) { return r.get() == o; });
}

void handOver(const engine::SoftBones& bones, float line, std::vector<engine::Ref<GameObject>>& machineList,
              int32_t& machineIndex, const std::function<void(engine::MaterialPtr, Vec3, engine::Quat)>& goMachine) {
    for (const engine::SoftBoneChain& chain : bones.chains()) {
        for (const engine::SoftBone& bone : chain.bones) {
            GameObject* o = bone.object.get();
            if (!o || !(bone.blendedPosition.z < line) || inList(machineList, o)) continue;
            machineList.emplace_back(o);
            auto* r = o->getComponent<engine::MeshRenderer>();
            goMachine(r ? r->material() : nullptr, bone.blendedPosition, bone.blendedRotation);
            // The copy is hidden, not destroyed, because the bone chain still runs through it. Its
            // material was read above.
            if (r) r->setEnabled(false);
            machineIndex = machineIndex + 1;
        }
    }
}

// Like handOver but without a line or bones: whatever is left in the list goes at once, from the
// object's own pose. Copies already in machineList are skipped, so it can follow a haul that was
// cut short.
void handOverAll(const std::vector<engine::Ref<GameObject>>& list, std::vector<engine::Ref<GameObject>>& machineList,
                 int32_t& machineIndex, const std::function<void(engine::MaterialPtr, Vec3, engine::Quat)>& goMachine) {
    for (const auto& ref : list) {
        GameObject* o = ref.get();
        if (!o || inList(machineList, o)) continue;
        machineList.emplace_back(o);
        auto* r = o->getComponent<engine::MeshRenderer>();
        goMachine(r ? r->material() : nullptr, o->position(), o->rotation());
        if (r) r->setEnabled(false);
        machineIndex = machineIndex + 1;
    }
}

engine::RoutineHandle startOnBlock(GameObject& block, engine::Component& fallback, engine::Routine routine) {
    // A routine hosted by the block's renderer does not depend on the thrower staying active. The
    // fallback serves blocks that have no renderer or are inactive.
    engine::Component* host = block.getComponent<engine::MeshRenderer>();
    if (!host || !block.activeInHierarchy()) host = &fallback;
    return host->StartCoroutine(std::move(routine));
}

// The caller keeps time between calls. The limit is tested before time grows, so the last step may
// run slightly past it. At time 0.5 with a 0.02 step the block covers 0.52 x 0.6 = 0.312 of the
// remaining way and 0.156 of the turn. False means that the flight is over and nothing was moved.
bool beltFlightStep(GameObject& voxel, float& time, Vec3 landing) {
    if (time > kBeltFlightLimit) return false;
    time = time + engine::Time::fixedDeltaTime();
    // The lift comes before the pull, so the pull also takes back part of it, more strongly as the
    // timer grows.
    voxel.setPosition(voxel.position() + Vec3(0.0f, kBeltRise, 0.0f));
    voxel.setPosition(engine::lerp(voxel.position(), landing, engine::clamp01(time * kBeltPull)));
    voxel.setRotation(engine::nlerp(voxel.rotation(), engine::identityRotation(), engine::clamp01(time * kBeltTurn)));
    return true;
}

// Same scheme as beltFlightStep, but timed by deltaTime and without turning the block.
bool backFlightStep(GameObject& voxel, float& time, Vec3 target) {
    if (time > kBackFlightLimit) return false;
    time = time + engine::Time::deltaTime();
    voxel.setPosition(voxel.position() + Vec3(0.0f, kBeltRise, 0.0f));
    voxel.setPosition(engine::lerp(voxel.position(), target, engine::clamp01(time * kBackPull)));
    return true;
}

void checkHookEnd(Problems& problems, const engine::Ref<GameObject>& holder, const char* field) {
    if (!holder) {
        problems.emplace_back(field, "the hook-end holder is not set");
        // The checks below dereference the holder, so an unset one ends here with a single
        // problem.
        return;
    }
    if (!holder->getComponent<engine::SoftBones>()) problems.emplace_back(field, "the holder needs SoftBones");
    if (!holder->getComponent<hookEndPos>()) problems.emplace_back(field, "the holder needs hookEndPos");
    // hangCluster takes child 0 as the chain's root, so a child placed by the level would be taken
    // for the first copy.
    if (holder->childCount() != 0)
        problems.emplace_back(field,
                              "the holder must have no children of its own: its bone chain is the grabbed copies");
}

// The belt block may have children, since beltBlock destroys them; the selected copy may not.
void checkTemplates(Problems& problems, const engine::Ref<GameObject>& selectVoxelTemplate,
                    const engine::Ref<GameObject>& voxelTemplate) {
    auto need = [&](bool ok, const char* field, const char* message) {
        if (!ok) problems.emplace_back(field, message);
    };
    if (!selectVoxelTemplate) {
        problems.emplace_back("selectVoxelTemplate", "the selected-copy template is not set");
    } else {
        const GameObject& t = *selectVoxelTemplate;
        need(t.getComponent<popHookable>() && t.getComponent<engine::MeshRenderer>() &&
                 t.getComponent<engine::BoxCollider>(),
             "selectVoxelTemplate", "the selected copy needs popHookable, MeshRenderer and BoxCollider");
        need(t.childCount() == 0, "selectVoxelTemplate", "the selected copy must have no children");
    }
    if (!voxelTemplate) problems.emplace_back("voxelTemplate", "the belt-block template is not set");
    else
        need(voxelTemplate->getComponent<engine::MeshRenderer>() && voxelTemplate->getComponent<engine::BoxCollider>(),
             "voxelTemplate", "the belt block needs MeshRenderer and BoxCollider");
}

}  // namespace thrower
