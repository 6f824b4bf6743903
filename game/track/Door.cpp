/*
 * Draws a gate from its level data at the start and again after each hook hit. The drawing methods
 * take everything from the fields, with doorMultiple as the state that changes: Start draws body,
 * number, step and title through createDoor, while PopDoor changes the number and then runs
 * materialChange and doorText again. Two level checks back this up: validate looks at one gate
 * from the inside, and the scene check looks from each tagged collider up to its parent. The
 * drawing code skips labels and a body that are not set.
 */
#include "game/track/Door.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/WrapInt.h"
#include "engine/physics/Collider.h"
#include "engine/render/AssetFields.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameEvents.h"

void Door::registerType() {
    engine::ComponentRegistry::global()
        .add<Door>("Door")
        .field("doorMode", &Door::doorMode)
        .field("doorMultiple", &Door::doorMultiple)
        .field("doorPlus", &Door::doorPlus)
        .field("redMaterial", &Door::redMaterial)
        .field("greenMaterial", &Door::greenMaterial)
        .field("blueMaterial", &Door::blueMaterial)
        .field("door", &Door::door)
        .field("MultipleText", &Door::MultipleText)
        .field("plusText", &Door::plusText)
        .field("TitleText", &Door::TitleText)
        .field("doubleDoor", &Door::doubleDoor)
        .method("PopDoor", &Door::PopDoor)
        .validate(&Door::validate);
    // The walk-through takes the gate from the collider's parent: a "door" collider without one would
    // be a gate that nothing can apply.
    engine::ComponentRegistry::global().addSceneCheck(
        "door colliders", [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
            // Goes by the tag alone, so a tagged object at the scene root, which has no parent, is
            // reported as well.
            const auto check = [&](const engine::GameObject& o, bool inTemplate) {
                if (!o.compareTag("door")) return;
                if (o.parent() && o.parent()->getComponent<Door>()) return;
                engine::ValidationProblem p;
                p.object = o.path();
                p.inTemplate = inTemplate;
                p.message = "an object tagged \"door\" needs a Door on its parent (the gate it belongs to)";
                out.push_back(std::move(p));
            };
            // A std::function rather than auto, because the lambda has to call itself for the
            // children. It captures itself by reference, so it must not outlive this call.
            std::function<void(const engine::GameObject&, bool)> walk = [&](const engine::GameObject& o, bool t) {
                check(o, t);
                for (const auto& c : o.children()) walk(*c, t);
            };
            for (const auto& root : scene.roots()) walk(*root, false);
            // Templates are walked too, with the flag set so that a report tells them from placed
            // objects.
            for (const auto& [name, root] : scene.templates()) walk(*root, true);
        });
}

// Collects every problem instead of stopping at the first. Checks that need an object run only
// once its reference is known to be set.
std::vector<std::pair<std::string, std::string>> Door::validate(const Door& d) {
    std::vector<std::pair<std::string, std::string>> problems;
    if (!d.door) {
        problems.emplace_back("door", "the gate body is not set");
    } else {
        const auto* r = d.door->getComponent<engine::MeshRenderer>();
        if (!r) problems.emplace_back("door", "the gate body '" + d.door->path() + "' has no MeshRenderer");
        else if (r->sharedMaterials().size() < 2)
            problems.emplace_back("door", "the gate body's MeshRenderer needs at least 2 material slots, it has " +
                                              std::to_string(r->sharedMaterials().size()));
    }
    if (!d.redMaterial) problems.emplace_back("redMaterial", "not set");
    if (!d.greenMaterial) problems.emplace_back("greenMaterial", "not set");
    if (!d.blueMaterial) problems.emplace_back("blueMaterial", "not set");
    if (!d.MultipleText) problems.emplace_back("MultipleText", "not set");
    else if (!d.MultipleText->gameObject().getComponent<engine::Animator>())
        problems.emplace_back("MultipleText", "the number label's object needs an Animator (trigger \"pop\")");
    if (!d.plusText) problems.emplace_back("plusText", "not set");
    if (!d.TitleText) problems.emplace_back("TitleText", "not set");
    bool hasCollider = false;
    // Only direct children count, which matches the scene check: a collider one level deeper would
    // have a parent that is not this gate.
    for (const auto& c : d.gameObject().children())
        if (c->compareTag("door") && c->getComponent<engine::BoxCollider>()) hasCollider = true;
    if (!hasCollider) problems.emplace_back("", "the gate needs a direct child tagged \"door\" with a BoxCollider");
    // Walking through this gate switches the other gate's box collider off.
    if (d.doubleDoor && !d.doubleDoor->getComponent<engine::BoxCollider>())
        problems.emplace_back("doubleDoor", "'" + d.doubleDoor->path() + "' has no BoxCollider");
    return problems;
}

std::string Door::numberText(int32_t value) { return value >= 1 ? "+" + std::to_string(value) : std::to_string(value); }

void Door::Start() { createDoor(); }

void Door::createDoor() {
    materialChange();
    doorText();
    if (plusText) {
        plusText->text = numberText(doorPlus);
        // A step of 0 counts as no gain: it reads "0" in red, while 1 reads "+1" in white. Hits
        // leave doorPlus alone, so this is drawn once.
        plusText->color = doorPlus >= 1 ? glm::vec4(1.0f, 1.0f, 1.0f, 1.0f) : glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    }
    if (TitleText) {
        // Any other mode keeps the title the level gave it.
        switch (doorMode) {
            case DoorMode::range: TitleText->text = RangeString; break;
            case DoorMode::rate: TitleText->text = RateString; break;
            case DoorMode::power: TitleText->text = PowerString; break;
        }
    }
}

void Door::materialChange() {
    if (!door) return;
    auto* r = door->getComponent<engine::MeshRenderer>();
    if (!r || r->sharedMaterials().size() < 2) return;
    // Works on a copy of the whole list, so slots from 2 upwards go back unchanged.
    std::vector<engine::MaterialPtr> mats = r->sharedMaterials();
    mats[0] = blueMaterial;
    // Zero already counts as green: a gate at -2 with step 1 stays red after one hit (-1) and
    // turns green at the second (0).
    mats[1] = doorMultiple < 0 ? redMaterial : greenMaterial;
    r->setSharedMaterials(std::move(mats));
}

void Door::doorText() {
    // The number label's colour belongs to the level; only its text is drawn here.
    if (MultipleText) MultipleText->text = numberText(doorMultiple);
}

void Door::PopDoor() {
    if (MultipleText)
        if (auto* a = MultipleText->gameObject().getComponent<engine::Animator>()) a->SetTrigger("pop");
    // The sum must come before the two redraws, which read doorMultiple: from -1 with step 3 the
    // label goes to "+2" and slot 1 to green. A plain + would be undefined behaviour on signed
    // overflow.
    doorMultiple = engine::wrapAdd(doorMultiple, doorPlus);
    materialChange();
    doorText();
    // Recorded last, so the event carries the number after the hit.
    GameEvents::record("gate", {{"what", "hit"},
                                {"gate", gameObject().path()},
                                {"mode", engine::FieldCodec<DoorMode>::write(doorMode)},
                                {"number", doorMultiple}});
}
