#include "game/hook/ThrowerSteps.h"

#include "engine/core/FieldCodec.h"
#include "engine/physics/Collider.h"
#include "game/GameEvents.h"
#include "game/hook/hookableObj.h"
#include "game/track/machineAnim.h"

using engine::GameObject;
using engine::Vec3;

namespace thrower {

void recordGate(const GameObject& gate, const char* mode, int32_t number, float targetLenght, float attackSpeed,
                int32_t attackPower, int32_t stage) {
    GameEvents::record("gate", {{"what", "passed"},
                                {"gate", gate.path()},
                                {"mode", mode},
                                {"number", number},
                                {"targetLenght", engine::reportFloat(targetLenght)},
                                {"attackSpeed", engine::reportFloat(attackSpeed)},
                                {"attackPower", attackPower},
                                {"stage", stage}});
}

void doorEffect(engine::Scene& scene, GameObject& thrower, const engine::Ref<GameObject>& green,
                const engine::Ref<GameObject>& red, bool raised) {
    const engine::Ref<GameObject>& effect = raised ? green : red;
    if (effect) scene.instantiate(*effect, thrower.position(), engine::identityRotation(), &thrower);
}

Door* openDoor(GameObject& gateCollider) {
    GameObject* gate = gateCollider.parent();
    Door* d = gate ? gate->getComponent<Door>() : nullptr;
    if (!d) return nullptr;
    gate->SetActive(false);
    if (d->doubleDoor)
        if (auto* box = d->doubleDoor->getComponent<engine::BoxCollider>()) box->setEnabled(false);
    return d;
}

void landOnBelt(engine::Scene& scene, GameObject& voxel, GameObject& machine, Vec3 landing, float dif) {
    voxel.setPosition(landing);
    if (auto* belt = machine.getComponent<machineAnim>()) belt->machineAddVoxel(&voxel);
    voxel.setRotation(engine::identityRotation());
    if (auto* block = voxel.getComponent<hookableObj>()) scene.destroy(block);
    if (auto* box = voxel.getComponent<engine::BoxCollider>()) {
        box->setEnabled(true);
        box->setIsTrigger(true);
    }
    GameEvents::record("belt", {{"block", voxel.path()}, {"dif", engine::reportFloat(dif)}});
}

}  // namespace thrower
