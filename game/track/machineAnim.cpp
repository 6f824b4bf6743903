/*
 * Moves a conveyor belt and the blocks lying on it in step. Other code reaches the current belt
 * through the static instance, set in Awake and cleared in OnDestroy, and adds or removes the
 * blocks kept in machineVoxel. In a fixed step taken while the game is in the Playing state,
 * machineAnimation shifts the texture and machineVoxelMove shifts the blocks, both with the same
 * time step and speed.
 */
#include "game/track/machineAnim.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "game/state/GameManager.h"

machineAnim* machineAnim::instance = nullptr;

void machineAnim::registerType() {
    engine::ComponentRegistry::global().add<machineAnim>("machineAnim").singleton().validate(&machineAnim::validate);
}

std::vector<std::pair<std::string, std::string>> machineAnim::validate(const machineAnim& m) {
    std::vector<std::pair<std::string, std::string>> problems;
    const auto* r = m.gameObject().getComponent<engine::MeshRenderer>();
    if (!r || !r->sharedMaterial())
        problems.emplace_back("", "the conveyor needs a MeshRenderer with the belt material in its first slot");
    // The throwers find the conveyor by its tag and lay their blocks under its parent.
    if (!m.gameObject().compareTag("machine"))
        problems.emplace_back("",
                              "the conveyor must be tagged \"machine\", it is tagged \"" + m.gameObject().tag() + "\"");
    if (!m.gameObject().parent())
        problems.emplace_back("", "the conveyor needs a parent object, which takes the laid blocks");
    return problems;
}

void machineAnim::Awake() { instance = this; }

void machineAnim::OnDestroy() {
    // Cleared only by the object it points to, so the late end of an old belt cannot wipe out the
    // pointer to a newer one.
    if (instance == this) instance = nullptr;
}

void machineAnim::Start() {
    // The belt pattern repeats once per unit of the belt's length scale.
    if (auto* r = gameObject().getComponent<engine::MeshRenderer>())
        if (engine::MaterialPtr mat = r->material()) mat->mainTextureScale = {1.0f, gameObject().localScale().z};
}

void machineAnim::FixedUpdate() {
    const GameManager* gm = GameManager::GetInstance();
    if (!gm || gm->state != GameManager::State::Playing) return;
    const float fs = engine::Time::deltaTime();
    machineAnimation(fs);
    machineVoxelMove(fs);
}

void machineAnim::machineAnimation(float fs) {
    // Own material instance: scrolling it changes no other object.
    auto* r = gameObject().getComponent<engine::MeshRenderer>();
    if (!r) return;
    engine::MaterialPtr mat = r->material();
    if (!mat) return;
    // The offset falls while the blocks' z grows: a step of 0.02 s gives -0.26 here and +0.26
    // there.
    mat->mainTextureOffset.y = mat->mainTextureOffset.y + fs * -kBeltSpeed;
}

void machineAnim::machineVoxelMove(float fs) {
    const size_t n = machineVoxel.size();
    for (size_t i = 0; i < n; ++i) {
        engine::GameObject* v = machineVoxel[i].get();
        if (!v) continue;  // destroyed behind the belt's back: nothing to move
        engine::Vec3 p = v->position();
        p.z = p.z + fs * kBeltSpeed;
        v->setPosition(p);
    }
}

// Duplicates are not filtered: a block listed twice would move twice per step, so add it once per
// stay.
void machineAnim::machineAddVoxel(engine::GameObject* voxel) { machineVoxel.emplace_back(voxel); }

void machineAnim::removeVoxel(engine::GameObject* voxel) {
    // The entry of a destroyed block also reads as null, so without this test a null argument
    // would erase such an entry.
    if (!voxel) return;
    for (auto it = machineVoxel.begin(); it != machineVoxel.end(); ++it) {
        if (it->get() == voxel) {
            machineVoxel.erase(it);
            return;
        }
    }
}
