/*
 * Runs a gate that fills with blocks and opens its three numbered doors as the fill grows. A block
 * tagged "voxel" that meets the gate's trigger is flown along the waypoints to the boiler; on
 * landing it adds to the fill, which may open a door and then updates the rope, boiler and panel.
 * The fill links these steps: its band picks the door, and the visuals are computed from it.
 * PlusNumber answers with the number of the door passed and turns off all three door colliders.
 */
#include "game/track/BoilerDoor.h"

#include <algorithm>
#include <functional>

#include "engine/anim/TweenSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/render/AssetFields.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameEvents.h"
#include "game/track/Door.h"
#include "game/track/machineAnim.h"

namespace {
// Panel x-scale: 2.2 when empty, 0.1 when full.
constexpr float kPanelSlope = -2.1f;
constexpr float kPanelEmpty = 2.2f;

// A null object or one without a box is passed over, so callers can hand in a door field that may
// be empty.
void disableBox(engine::GameObject* o) {
    if (!o) return;
    if (auto* box = o->getComponent<engine::BoxCollider>()) box->setEnabled(false);
}
}  // namespace

void BoilerDoor::registerType() {
    engine::ComponentRegistry::global()
        .add<BoilerDoor>("BoilerDoor")
        .field("AddAnimFloat", &BoilerDoor::AddAnimFloat)
        .field("pos1", &BoilerDoor::pos1)
        .field("pos2", &BoilerDoor::pos2)
        .field("pos3", &BoilerDoor::pos3)
        .field("boiler", &BoilerDoor::boiler)
        .field("leftDoorNumber", &BoilerDoor::leftDoorNumber)
        .field("midleDoorNumber", &BoilerDoor::midleDoorNumber)
        .field("rightDoorNumber", &BoilerDoor::rightDoorNumber)
        .field("leftText", &BoilerDoor::leftText)
        .field("midText", &BoilerDoor::midText)
        .field("rightText", &BoilerDoor::rightText)
        .field("leftDoor", &BoilerDoor::leftDoor)
        .field("midDoor", &BoilerDoor::midDoor)
        .field("rightDoor", &BoilerDoor::rightDoor)
        .field("greenMaterial", &BoilerDoor::greenMaterial)
        .field("panel", &BoilerDoor::panel)
        .field("blendRope", &BoilerDoor::blendRope)
        .field("anim", &BoilerDoor::anim)
        .validate(&BoilerDoor::validate);
    // The walk-through takes the gate from the door collider's grandparent: a "boilerDoor" object
    // without one would be a door that nothing can count.
    engine::ComponentRegistry::global().addSceneCheck(
        "boilerDoor colliders", [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
            // The lambda calls itself, hence std::function; t tells template objects from those
            // placed in the scene.
            std::function<void(const engine::GameObject&, bool)> walk = [&](const engine::GameObject& o, bool t) {
                if (o.compareTag("boilerDoor")) {
                    const engine::GameObject* grand = o.parent() ? o.parent()->parent() : nullptr;
                    if (!grand || !grand->getComponent<BoilerDoor>()) {
                        engine::ValidationProblem p;
                        p.object = o.path();
                        p.inTemplate = t;
                        p.message =
                            "an object tagged \"boilerDoor\" needs a BoilerDoor on its grandparent (the gate it belongs to)";
                        out.push_back(std::move(p));
                    }
                }
                for (const auto& c : o.children()) walk(*c, t);
            };
            for (const auto& root : scene.roots()) walk(*root, false);
            for (const auto& [name, root] : scene.templates()) walk(*root, true);
        });
}

std::vector<std::pair<std::string, std::string>> BoilerDoor::validate(const BoilerDoor& b) {
    std::vector<std::pair<std::string, std::string>> problems;
    // Returns whether the field is set, so the checks that look inside a reference run only when
    // there is one.
    const auto required = [&](const char* field, bool set) {
        if (!set) problems.emplace_back(field, "not set");
        return set;
    };
    required("pos1", b.pos1);
    required("pos2", b.pos2);
    required("pos3", b.pos3);
    if (required("boiler", b.boiler) && b.boiler->childCount() == 0)
        problems.emplace_back("boiler", "the boiler '" + b.boiler->path() +
                                            "' needs its receptacle (where blocks land) as its first child");
    required("leftText", b.leftText);
    required("midText", b.midText);
    required("rightText", b.rightText);
    const std::pair<const char*, const engine::Ref<engine::GameObject>*> doors[] = {
        {"leftDoor", &b.leftDoor}, {"midDoor", &b.midDoor}, {"rightDoor", &b.rightDoor}};
    for (const auto& [field, ref] : doors) {
        if (!required(field, *ref)) continue;
        const engine::GameObject& d = **ref;
        const std::string name = "the door '" + d.path() + "'";
        if (!d.getComponent<engine::BoxCollider>()) problems.emplace_back(field, name + " has no BoxCollider");
        if (!d.getComponent<engine::MeshRenderer>()) problems.emplace_back(field, name + " has no MeshRenderer");
        // Tag and depth mirror the scene check above: from a tagged door, two steps up must lead
        // to this gate.
        if (!d.compareTag("boilerDoor"))
            problems.emplace_back(field, name + " must be tagged \"boilerDoor\", it is tagged \"" + d.tag() + "\"");
        if (!d.parent() || d.parent()->parent() != &b.gameObject())
            problems.emplace_back(field, name + " must be a grandchild of the gate '" + b.gameObject().path() + "'");
    }
    required("greenMaterial", b.greenMaterial != nullptr);
    required("panel", b.panel);
    if (required("blendRope", b.blendRope)) {
        const auto* skin = b.blendRope->getComponent<engine::SkinnedMeshRenderer>();
        if (!skin) problems.emplace_back("blendRope", "'" + b.blendRope->path() + "' has no SkinnedMeshRenderer");
        else if (!skin->sharedMesh || skin->sharedMesh->blendShapeCount() < 1)
            problems.emplace_back("blendRope", "the SkinnedMeshRenderer on '" + b.blendRope->path() +
                                                   "' needs a mesh with a blend shape 0");
    }
    // The belt blocks arrive through the gate's own trigger.
    const auto colliders = b.gameObject().getComponents<engine::Collider>();
    if (std::none_of(colliders.begin(), colliders.end(), [](const engine::Collider* c) { return c->isTrigger(); }))
        problems.emplace_back("", "the gate needs a trigger collider of its own, which the belt blocks meet");
    return problems;
}

void BoilerDoor::Start() { createDoor(); }

void BoilerDoor::createDoor() {
    if (rightText) rightText->text = Door::numberText(rightDoorNumber);
    if (midText) midText->text = Door::numberText(midleDoorNumber);
    if (leftText) leftText->text = Door::numberText(leftDoorNumber);
}

void BoilerDoor::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (!o.compareTag("voxel")) return;
    // Once in, the block reports no further contact.
    disableBox(&o);
    VoxelMove(o);
}

// Flies one block to the boiler in up to four legs and counts it only on arrival. The block gets
// the gate as its parent before its local scale is set, so a scale of 1 is relative to the gate
// and not to the block's former parent.
void BoilerDoor::VoxelMove(engine::GameObject& voxel) {
    // The completion action holds weak references: a gate or block destroyed meanwhile counts nothing.
    engine::Ref<BoilerDoor> self(this);
    engine::Ref<engine::GameObject> block(&voxel);
    auto delivered = [self, block] {
        if (self && block) self->PanelOpenAndBoilerDown(*block);
    };
    if (machineAnim* belt = machineAnim::GetInstance()) belt->removeVoxel(&voxel);
    voxel.setParent(&gameObject(), true);
    voxel.setLocalScale({1.0f, 1.0f, 1.0f});

    // Each block gets a new sequence, so several can be in flight; the field then refers to the
    // newest.
    mySeq = scene().system<engine::TweenSystem>().sequence();
    // Without a receptacle the last leg aims near the spot where the block is now, and its arrival
    // still counts.
    engine::GameObject* receptacle = boiler && boiler->childCount() > 0 ? boiler->child(0) : nullptr;
    const engine::Vec3 p = receptacle ? receptacle->position() : voxel.position();
    const float dx = engine::Rand::range(-kLandingSpread, kLandingSpread);
    const float dz = engine::Rand::range(-kLandingSpread, kLandingSpread);
    // Targets are read now; a waypoint that moves later is not followed. A missing one is skipped.
    const auto leg = [&](const engine::Ref<engine::GameObject>& to, float seconds) {
        if (to) mySeq->append(engine::moveTween(voxel, to->position(), seconds));
    };
    leg(pos1, kLeg1);
    leg(pos2, kLeg2);
    leg(pos3, kLeg3);
    engine::MoveTween last = engine::moveTween(voxel, {p.x + dx, p.y, p.z + dz}, kLeg4);
    last.onComplete = std::move(delivered);
    mySeq->append(std::move(last));
}

// Counts one landed block: the fill changes by AddAnimFloat and is clamped before the bands are
// tested. With a step of 0.1, a fill of 0.95 becomes 1, not 1.05. The reparenting has to come
// before doorAnim, which moves the boiler and with it the blocks that are its descendants.
void BoilerDoor::PanelOpenAndBoilerDown(engine::GameObject& voxel) {
    // From now on the block sinks with the boiler.
    if (boiler && boiler->childCount() > 0) voxel.setParent(boiler->child(0), true);
    anim = anim + AddAnimFloat;
    // Held within 0..1; a drained boiler (0) lies in no band.
    anim = anim < 0.0f ? 0.0f : std::min(anim, 1.0f);
    GameEvents::record("boiler", {{"what", "fill"}, {"block", voxel.path()}, {"anim", engine::reportFloat(anim)}});
    // One band test: the band the new fill lies in. A fill that jumps over a band leaves that door shut.
    if (anim > kRightBand) {
        // The flag lets a door open once: later blocks in the same band, or a fill that falls back
        // into it, do not open it again.
        if (!rightBool) {
            rightBool = true;
            rightDoorOpen();
        }
    } else if (anim > kMidBand) {
        if (!midBool) {
            midBool = true;
            midDoorOpen();
        }
    } else if (anim > kLeftBand) {
        // The bounds are exclusive: a fill exactly at kLeftBand opens nothing, and one exactly at
        // kRightBand goes on to the mid test.
        if (!leftBool) {
            leftBool = true;
            leftDoorOpen();
        }
    }
    doorAnim();
}

void BoilerDoor::rightDoorOpen() { openDoor(rightDoor.get(), "right"); }
void BoilerDoor::midDoorOpen() { openDoor(midDoor.get(), "mid"); }
void BoilerDoor::leftDoorOpen() { openDoor(leftDoor.get(), "left"); }

// Opening means switching the box collider on and swapping in the green material; while its box is
// off, that box reports no contact with the door.
void BoilerDoor::openDoor(engine::GameObject* door, const char* which) {
    if (!door) return;
    if (auto* box = door->getComponent<engine::BoxCollider>()) box->setEnabled(true);
    // Slot 0 only; the green asset stays shared, so open doors draw together.
    if (auto* r = door->getComponent<engine::MeshRenderer>()) r->setSharedMaterial(greenMaterial);
    GameEvents::record("boiler", {{"what", "open"}, {"door", which}, {"anim", engine::reportFloat(anim)}});
}

void BoilerDoor::doorAnim() {
    const float a = anim;
    if (blendRope)
        if (auto* skin = blendRope->getComponent<engine::SkinnedMeshRenderer>())
            skin->setBlendShapeWeight(0, a * 100.0f);
    if (boiler) {
        const engine::Vec3 p = boiler->position();
        boiler->setPosition({p.x, -a, p.z});
    }
    if (panel) {
        const engine::Vec3 s = panel->localScale();
        panel->setLocalScale({a * kPanelSlope + kPanelEmpty, s.y, s.z});
    }
}

// Matches the door by identity, not by tag or name, and returns its number, or 0 when it is none
// of the three. If one object fills two fields, left wins over mid and mid over right. The three
// boxes go off in either case, so the doors that were not taken can no longer be touched through
// them.
int32_t BoilerDoor::PlusNumber(engine::GameObject* door) {
    int32_t n = 0;
    const char* which = nullptr;
    // An empty door field never matches, not even a null argument.
    if (door && leftDoor.get() == door) {
        n = leftDoorNumber;
        which = "left";
    } else if (door && midDoor.get() == door) {
        n = midleDoorNumber;
        which = "mid";
    } else if (door && rightDoor.get() == door) {
        n = rightDoorNumber;
        which = "right";
    }
    // A match implies a non-null door, so the call needs no test of its own; an unmatched object
    // is left active.
    if (which) door->SetActive(false);
    disableBox(leftDoor.get());
    disableBox(midDoor.get());
    disableBox(rightDoor.get());
    GameEvents::record("boiler",
                       {{"what", "pass"}, {"door", which ? nlohmann::json(which) : nlohmann::json()}, {"number", n}});
    return n;
}
