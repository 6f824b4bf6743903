/*
 * Checks a track gate from the outside: what its labels and body show after waking, what a hit
 * changes, and which faults in level data are reported. gate() builds the objects, fills in the
 * Door's fields and wakes the scene, so a test starts from a drawn gate. Hit tests then call
 * PopDoor() and read the labels, material slots, Animator and GameEvents. Level data tests start
 * from a sound gate, damage it or its surroundings, and compare the texts that problems() collects
 * from the registry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextLabel.h"
#include "game/track/Door.h"
#include "tests/game/track/TrackFixture.h"

namespace {

using Mode = Door::DoorMode;
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};

// bodyRenderer and numberAnimator follow the gate built last, because gate() overwrites them on
// each call. A test with several gates has to reach the earlier ones through the returned Door
// pointers.
class DoorTest : public tracktest::TrackFixture {
protected:
    // A gate as levels build it: body with three material slots, collider child tagged "door", labels.
    Door* gate(Mode mode, int32_t number, int32_t step) {
        engine::GameObject* g = scene().createObject("Gate");
        engine::GameObject* body = scene().createObject("Body", g);
        bodyRenderer = body->addComponent<engine::MeshRenderer>();
        // The first two slots start with materials the gate must replace; the third holds extra,
        // so a test can tell that slots past the second are left alone.
        bodyRenderer->setSharedMaterials({engine::makeMaterial("old0"), engine::makeMaterial("old1"), extra});
        engine::GameObject* collider = scene().createObject("Collider", g);
        collider->setTag("door");
        collider->addComponent<engine::BoxCollider>()->setIsTrigger(true);
        engine::GameObject* numberObject = scene().createObject("Number", g);
        numberAnimator = numberObject->addComponent<engine::Animator>();
        auto* numberLabel = numberObject->addComponent<engine::TextLabel>();
        // Neither white nor red, so a gate that repainted the number would be noticed.
        numberLabel->color = {0.2f, 0.3f, 0.4f, 1.0f};
        auto* plusLabel = scene().createObject("Plus", g)->addComponent<engine::TextLabel>();
        auto* titleLabel = scene().createObject("Title", g)->addComponent<engine::TextLabel>();
        titleLabel->text = "LEVEL TITLE";

        // Fields are filled in before wake(), since tests expect the texts and slot materials to
        // be right as soon as gate() returns, before a first hit.
        Door* d = g->addComponent<Door>();
        d->doorMode = mode;
        d->doorMultiple = number;
        d->doorPlus = step;
        d->redMaterial = red;
        d->greenMaterial = green;
        d->blueMaterial = blue;
        d->door = body;
        d->MultipleText = numberLabel;
        d->plusText = plusLabel;
        d->TitleText = titleLabel;
        wake();
        return d;
    }
    // Reads the renderer anew on each call, so it sees the materials after the latest hit. Needs a
    // gate() call first.
    engine::MaterialPtr slot(size_t i) const { return bodyRenderer->sharedMaterials().at(i); }

    engine::MaterialPtr red = engine::makeMaterial("red", kRed);
    engine::MaterialPtr green = engine::makeMaterial("green");
    engine::MaterialPtr blue = engine::makeMaterial("blue");
    engine::MaterialPtr extra = engine::makeMaterial("extra");
    engine::MeshRenderer* bodyRenderer = nullptr;
    engine::Animator* numberAnimator = nullptr;
};

TEST(DoorNumberText, OneOrMoreGetsAPlusOthersAreWrittenAsTheyAre) {
    // 1 is the lowest value with a plus, and 0 stands bare. The smallest int32_t is included
    // because it has no positive counterpart: code that negated it to write the digits would
    // overflow.
    const std::vector<std::pair<int32_t, std::string>> cases = {{3, "+3"},
                                                                {1, "+1"},
                                                                {0, "0"},
                                                                {-1, "-1"},
                                                                {-250, "-250"},
                                                                {std::numeric_limits<int32_t>::max(), "+2147483647"},
                                                                {std::numeric_limits<int32_t>::min(), "-2147483648"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(Door::numberText(value), text) << value;
}

// Number, step, and the hits: what each stage of the gate shows.
struct HitCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold just
    // letters, digits and underscores.
    const char* name;
    int32_t number;
    int32_t step;
    std::vector<std::string> labels;  // before any hit, then after each hit
    // Must be as long as labels, because the test indexes both with the same stage number.
    std::vector<bool> redBody;        // second body material red at each stage
};
std::ostream& operator<<(std::ostream& o, const HitCase& c) { return o << c.name; }

class DoorHitTest : public DoorTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(DoorHitTest, EachHitAddsTheStepAndRedrawsNumberAndBody) {
    const HitCase& c = GetParam();
    Door* d = gate(Mode::power, c.number, c.step);
    // Stage 0 is the gate as it woke, and each later stage follows one PopDoor(). With number -3
    // and step 2 the stages are -3, then -3 + 2 = -1, both with a red body, then -1 + 2 = +1 with
    // a green one.
    for (size_t i = 0; i < c.labels.size(); ++i) {
        if (i > 0) d->PopDoor();
        EXPECT_EQ(d->MultipleText->text, c.labels[i]) << "after " << i << " hits";
        EXPECT_EQ(slot(1), c.redBody[i] ? red : green) << "after " << i << " hits";
        EXPECT_EQ(slot(0), blue);
        EXPECT_EQ(slot(2), extra) << "further slots keep their materials";
        EXPECT_EQ(numberAnimator->triggerCount("pop"), static_cast<int>(i)) << "every hit pops the number";
    }
    EXPECT_EQ(d->MultipleText->color, glm::vec4(0.2f, 0.3f, 0.4f, 1.0f)) << "the number's colour is the level's";
}

// Red starts below zero: a gate at 0 is green although its text has no plus. A step of 0 still
// pops the number on a hit, and a negative step can turn a green gate red, as in +1, 0, -1.
INSTANTIATE_TEST_SUITE_P(Gates, DoorHitTest,
                         ::testing::Values(HitCase{"MinusThreeStepTwo", -3, 2, {"-3", "-1", "+1"}, {true, true, false}},
                                           HitCase{"Zero", 0, 1, {"0", "+1"}, {false, false}},
                                           HitCase{"StepZero", 5, 0, {"+5", "+5", "+5"}, {false, false, false}},
                                           HitCase{"NegativeStep", 1, -1, {"+1", "0", "-1"}, {false, false, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorTest, AfterTwoHitsTheMinusThreeGateHoldsPlusOneForTheWalkThrough) {
    Door* d = gate(Mode::range, -3, 2);
    d->PopDoor();
    d->PopDoor();
    EXPECT_EQ(d->doorMultiple, 1);
    // Stops here on a wrong count, because the lines below index event 1. That event carries the
    // number after the hit: -3 + 2 + 2 = 1.
    ASSERT_EQ(GameEvents::events().size(), 2u);
    EXPECT_EQ(GameEvents::events()[1].kind, "gate");
    EXPECT_EQ(GameEvents::events()[1].data["what"], "hit");
    EXPECT_EQ(GameEvents::events()[1].data["number"], 1);
    EXPECT_EQ(GameEvents::events()[1].data["mode"], "range");
}

struct StepLabelCase {
    int32_t step;
    const char* text;
    glm::vec4 colour;
};

TEST_F(DoorTest, TheStepLabelIsWhiteFromOneUpAndRedOtherwise) {
    // A step of 0 is written in red, unlike a gate whose number is 0, which has a green body.
    const std::vector<StepLabelCase> cases = {{2, "+2", kWhite}, {1, "+1", kWhite}, {0, "0", kRed}, {-1, "-1", kRed}};
    for (const auto& c : cases) {
        Door* d = gate(Mode::rate, 0, c.step);
        EXPECT_EQ(d->plusText->text, c.text) << c.step;
        EXPECT_EQ(d->plusText->color, c.colour) << c.step;
        d->PopDoor();
        EXPECT_EQ(d->plusText->text, c.text) << "hits do not redraw the step";
    }
}

TEST_F(DoorTest, TheTitleNamesTheStatAndAnUnknownModeKeepsTheLevelsTitle) {
    // The cast value 3 is none of the three named modes, so the text that gate() put on the label
    // has to survive.
    const std::vector<std::pair<Mode, std::string>> cases = {{Mode::range, "HOOK RANGE"},
                                                             {Mode::rate, "HOOK RATE"},
                                                             {Mode::power, "HOOK POWER"},
                                                             {static_cast<Mode>(3), "LEVEL TITLE"}};
    for (const auto& [mode, title] : cases) EXPECT_EQ(gate(mode, 1, 1)->TitleText->text, title);
}

TEST_F(DoorTest, LevelsNameTheModesAndMayCallPopDoor) {
    const engine::ComponentType* t = engine::ComponentRegistry::global().find("Door");
    ASSERT_NE(t, nullptr);
    // Level data refers to these members by name, so renaming one affects the levels as well as
    // this test.
    for (const char* f : {"doorMode", "doorMultiple", "doorPlus", "redMaterial", "greenMaterial", "blueMaterial",
                          "door", "MultipleText", "plusText", "TitleText", "doubleDoor"})
        EXPECT_NE(t->field(f), nullptr) << f;
    EXPECT_NE(t->field("doorMode")->typeName.find("\"power\""), std::string::npos);
    EXPECT_TRUE(t->hasMethod("PopDoor"));
}

// ---- level data checks

std::vector<std::string> problems(const engine::Scene& s) {
    std::vector<std::string> out;
    for (const auto& p : engine::ComponentRegistry::global().validate(s)) out.push_back(engine::describe(p));
    return out;
}

TEST_F(DoorTest, AWellFormedGatePassesTheLevelChecks) {
    gate(Mode::power, 1, 1);
    EXPECT_EQ(problems(scene()), std::vector<std::string>{});
}

TEST_F(DoorTest, ABodyWithOneMaterialSlotIsRejected) {
    Door* d = gate(Mode::power, 1, 1);
    bodyRenderer->setSharedMaterials({blue});
    EXPECT_EQ(problems(scene()),
              std::vector<std::string>{"object \"Gate\", component Door, field \"door\": the gate body's MeshRenderer "
                                       "needs at least 2 material slots, it has 1"});
    d->PopDoor();  // and if it ran anyway, nothing breaks
    EXPECT_EQ(d->doorMultiple, 2);
}

TEST_F(DoorTest, MissingLabelsMaterialsAndTheNumbersAnimatorAreNamed) {
    Door* d = gate(Mode::power, 1, 1);
    d->greenMaterial = nullptr;
    d->plusText = nullptr;
    // The step lets the destruction take effect before the checks look for the Animator. The
    // finding then falls on MultipleText, the field whose object lost it.
    scene().destroy(numberAnimator);
    step();
    const auto found = problems(scene());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "object \"Gate\", component Door, field \"greenMaterial\": not set");
    EXPECT_EQ(found[1],
              "object \"Gate\", component Door, field \"MultipleText\": the number label's object needs an Animator "
              "(trigger \"pop\")");
    EXPECT_EQ(found[2], "object \"Gate\", component Door, field \"plusText\": not set");
}

TEST_F(DoorTest, ADoorColliderWithoutAGateOnItsParentIsRejected) {
    gate(Mode::power, 1, 1);
    // Loose has no Door, and Stray has no parent to look at. The sound gate's own collider is
    // tagged too and must not show up in the list.
    engine::GameObject* loose = scene().createObject("Loose");
    scene().createObject("Collider", loose)->setTag("door");
    scene().createObject("Stray")->setTag("door");
    EXPECT_EQ(
        problems(scene()),
        (std::vector<std::string>{
            "object \"Loose/Collider\": an object tagged \"door\" needs a Door on its parent (the gate it belongs to)",
            "object \"Stray\": an object tagged \"door\" needs a Door on its parent (the gate it belongs to)"}));
}

TEST_F(DoorTest, AGateWithoutItsColliderChildIsRejected) {
    engine::GameObject* g = gate(Mode::power, 1, 1)->object();
    g->findChild("Collider")->setTag("Untagged");
    const std::string missing =
        "object \"Gate\", component Door: the gate needs a direct child tagged \"door\" with a BoxCollider";
    EXPECT_EQ(problems(scene()), std::vector<std::string>{missing});
    // With the tag back and the BoxCollider gone the message is the same, since the check wants
    // both on one direct child.
    g->findChild("Collider")->setTag("door");
    scene().destroy(g->findChild("Collider")->getComponent<engine::BoxCollider>());
    step();
    EXPECT_EQ(problems(scene()), std::vector<std::string>{missing});
}

TEST_F(DoorTest, ThePairedGateMustCarryTheBoxColliderThatAWalkThroughSwitchesOff) {
    Door* left = gate(Mode::power, 1, 1);
    Door* right = gate(Mode::rate, 1, 1);
    // Just the left gate is paired; the right one leaves doubleDoor unset and still passes, so the
    // field is optional.
    left->doubleDoor = right->gameObject().findChild("Collider");
    EXPECT_EQ(problems(scene()), std::vector<std::string>{});
    left->doubleDoor = right->gameObject().findChild("Body");
    EXPECT_EQ(problems(scene()),
              std::vector<std::string>{
                  "object \"Gate\", component Door, field \"doubleDoor\": 'Gate/Body' has no BoxCollider"});
}

}  // namespace
