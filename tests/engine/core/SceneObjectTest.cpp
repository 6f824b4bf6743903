/*
 * Exercises the object tree of a scene: poses through parents, activation, destruction, lookups
 * and cloning. The fixture registers two component types once for the suite, and the cloning tests
 * depend on those registered fields, because a clone gets its values through them. Objects are
 * created in the scene or as templates that the scene takes over and later instantiates.
 * Destruction takes effect at the end of a frame, so tests run frames before they look for the
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

using namespace engine;
using enginetest::CoreFixture;

namespace {

// The references cover an object, a component and a list, the three shapes that cloning has to
// remap. The counters record how often each lifecycle call arrived.
struct Linker : Component {
    Ref<GameObject> target;
    Ref<Linker> peer;
    std::vector<Ref<GameObject>> list;
    int32_t value = 0;
    int runtimeState = 0;  // not registered: a clone starts with the default
    int awakes = 0, enables = 0, disables = 0, destroys = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    void OnDestroy() override { ++destroys; }
};

// Fields grouped in a member struct, one group per side, registered under names of their own.
struct Pair : Component {
    struct Side {
        Ref<GameObject> target;
        int32_t value = 0;
    };
    Side right, left;
    // Returns a reference, so what is written through it lands in the component itself; a copy
    // would lose the value.
    Side& sideOf(bool r) { return r ? right : left; }
};

class SceneObjects : public CoreFixture {
protected:
    // Runs once before the first test of the suite, which suits a global registry: a setup for
    // each test would register the same names again.
    static void SetUpTestSuite() {
        ComponentRegistry::global()
            .add<Linker>("SceneTestLinker")
            .field("target", &Linker::target)
            .field("peer", &Linker::peer)
            .field("list", &Linker::list)
            .field("value", &Linker::value);
        // The two sides are registered in two ways, the right one through a pair of member
        // pointers and the left one through a function that returns a reference. Both must behave
        // alike when fields are read, saved, cloned and remapped.
        ComponentRegistry::global()
            .add<Pair>("SceneTestPair")
            .field("targetR", &Pair::right, &Pair::Side::target)
            .field("valueR", &Pair::right, &Pair::Side::value)
            .fieldAt("targetL", [](Pair& p) -> Ref<GameObject>& { return p.sideOf(false).target; })
            .fieldAt("valueL", [](Pair& p) -> int32_t& { return p.sideOf(false).value; });
    }
};

// Resolves nothing: the fields read here are plain numbers.
struct NumbersOnly : FieldReader {
    std::vector<nlohmann::json> failures;
    // Keeps the rejected value instead of stopping, so a test can count the failures and then look
    // at the field.
    void fail(const std::string&, const nlohmann::json& found) override { failures.push_back(found); }
    GameObject* resolveObject(const nlohmann::json&) override { return nullptr; }
    Component* resolveComponent(const nlohmann::json&, const std::string&,
                                const std::function<bool(const Component*)>&) override {
        return nullptr;
    }
    std::shared_ptr<void> resolveAsset(std::type_index, const std::string&, const nlohmann::json&) override {
        return nullptr;
    }
};

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(SceneObjects, WorldAndLocalPosesComposeDownTheTree) {
    auto* parent = scene().createObject("parent");
    parent->setPosition({1, 2, 3});
    parent->setEulerAngles({0, 90, 0});
    parent->setLocalScale({2, 2, 2});
    auto* child = scene().createObject("child", parent);
    child->setLocalPosition({0, 0, 1});
    // The local (0,0,1) is doubled to (0,0,2), turned by 90 degrees about y to (2,0,0) and then
    // moved by (1,2,3), which gives (3,2,3).
    expectNear(child->position(), {3, 2, 3});  // local +z turned to world +x, doubled
    expectNear(child->forward(), {1, 0, 0});
    expectNear(child->lossyScale(), {2, 2, 2});
    // A move in the object's own axes follows its direction but not the scale of the parent: one
    // unit along forward takes x from 3 to 4, not to 5.
    child->translate({0, 0, 1}, Space::Self);
    expectNear(child->position(), {4, 2, 3});
    child->translate({0, 1, 0}, Space::World);
    expectNear(child->position(), {4, 3, 3});
    // Setting a world position under a turned and scaled parent means solving for the local one;
    // reading it back checks both directions.
    child->setPosition({0, 0, 0});
    expectNear(child->position(), {0, 0, 0});
}

// The world pose composed from the local ones up the chain, with nothing remembered.
Mat4 composedMatrix(const GameObject& o) {
    // The order is scale first, then rotation, then translation, as the rightmost matrix acts
    // first on a point. The result is multiplied from the left by the parent's matrix, up to the
    // root.
    Mat4 local = glm::translate(Mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation());
    local = glm::scale(local, o.localScale());
    return o.parent() ? composedMatrix(*o.parent()) * local : local;
}

TEST_F(SceneObjects, WorldPosesFollowEveryChangeUpTheChainAfterBeingRead) {
    auto* root = scene().createObject("root");
    auto* mid = scene().createObject("mid", root);
    auto* leaf = scene().createObject("leaf", mid);
    auto* other = scene().createObject("other");
    other->setPosition({0, 0, 7});
    other->setEulerAngles({0, 45, 0});
    leaf->setLocalPosition({0, 1, 2});
    mid->setLocalPosition({1, 0, 0});
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other, each starting from the tree the last one left. The order
    // matters for the parents: mid has to leave root before root can go under leaf, or the tree
    // would contain a loop. When leaf goes back to the roots, it takes root along as its child.
    const std::vector<Step> steps = {
        {"root moved",
         [&] {
             root->setPosition({3, 0, 0});
         }},
        {"root turned",
         [&] {
             root->setEulerAngles({0, 90, 0});
         }},
        {"root scaled",
         [&] {
             root->setLocalScale({2, 1, 3});
         }},
        {"mid moved in world axes",
         [&] {
             mid->setPosition({-1, 4, 2});
         }},
        {"mid turned in world axes",
         [&] {
             mid->setRotation(eulerToQuat({30, 0, 10}));
         }},
        {"mid under other, world pose kept", [&] { mid->setParent(other, true); }},
        {"root under mid's new chain", [&] { root->setParent(leaf, false); }},
        {"leaf to the roots", [&] { leaf->setParent(nullptr, true); }},
    };
    for (const Step& step : steps) {
        // Reading every object fills whatever the transform remembers; the change must reach it.
        for (GameObject* o : {root, mid, leaf, other}) (void)o->localToWorldMatrix(), (void)o->rotation();
        step.change();
        for (GameObject* o : {root, mid, leaf, other}) {
            // The expected matrix is built anew from the local poses after each change, so a
            // remembered world matrix that was not refreshed shows up as a difference. The
            // comparison is exact, which requires the engine to multiply in the same order as
            // composedMatrix.
            const Mat4 m = composedMatrix(*o);
            EXPECT_EQ(o->localToWorldMatrix(), m) << step.what << ": " << o->path();
            EXPECT_EQ(o->worldToLocalMatrix(), glm::inverse(m)) << step.what << ": " << o->path();
            expectNear(o->position(), Vec3(m[3]));
            const Vec3 probe(0.5f, -1.0f, 2.0f);
            // A point taken to world space and back must return to itself, which checks the two
            // matrices against each other.
            expectNear(o->inverseTransformPoint(o->transformPoint(probe)), probe);
        }
    }
    // A clone of a read subtree starts from its own place, not its source's.
    (void)other->position(), (void)mid->position();
    // The source has been read just before, so a clone that copied its remembered pose would
    // report the place of mid instead of its own at (9,9,9).
    GameObject* copy = scene().instantiate(*mid, Vec3(9, 9, 9), identityRotation());
    EXPECT_EQ(copy->localToWorldMatrix(), composedMatrix(*copy));
    for (const auto& ch : copy->children()) EXPECT_EQ(ch->localToWorldMatrix(), composedMatrix(*ch));
}

TEST_F(SceneObjects, EulerAnglesApplyZThenXThenY) {
    const Quat q = eulerToQuat({90, 90, 0});
    // x first would tilt forward down (0,-1,0); y after it leaves that alone.
    expectNear(q * kForward, {0, -1, 0});
    // The turn about x leaves the right axis alone, and the 90 degrees about y then take +x to -z.
    expectNear(q * kRight, {0, 0, -1});
    const Vec3 e = quatToEuler(eulerToQuat({10, 20, 30}));
    expectNear(e, {10, 20, 30});
}

TEST_F(SceneObjects, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    auto* a = scene().createObject("a");
    a->setPosition({5, 0, 0});
    auto* b = scene().createObject("b");
    b->setPosition({1, 1, 1});
    b->setParent(a, true);
    // Keeping the world pose changes the local one: (1,1,1) minus the parent's (5,0,0) is
    // (-4,1,1).
    expectNear(b->position(), {1, 1, 1});
    expectNear(b->localPosition(), {-4, 1, 1});
    // Without keeping the world pose the local values stay as they are, and with no parent they
    // become the world position. The object is added at the end of the roots.
    b->setParent(nullptr, false);
    expectNear(b->position(), {-4, 1, 1});
    EXPECT_EQ(scene().roots().back().get(), b);
}

TEST_F(SceneObjects, ActivationReachesTheSubtreeAndLifecycleCallsPair) {
    auto* root = scene().createObject("root");
    auto* child = scene().createObject("child", root);
    auto* l = child->addComponent<Linker>();
    EXPECT_EQ(l->awakes, 1);
    EXPECT_EQ(l->enables, 1);
    root->SetActive(false);
    // The child's own flag stays true while its parent is off; only the state in the hierarchy
    // changes, and that is what triggers OnDisable.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(l->disables, 1);
    root->SetActive(true);
    EXPECT_EQ(l->enables, 2);
    // A second activation brings another OnEnable but no second Awake, which comes once in the
    // life of a component.
    EXPECT_EQ(l->awakes, 1);
    scene().destroy(root);
    EXPECT_EQ(scene().findByPath("root/child"), child) << "a destroyed object stays until the end of the frame";
    // The reference is taken while the component still exists. It turns empty after the frame that
    // removes the object, whereas the raw pointers must not be followed from then on.
    Ref<Linker> ref(l);
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(scene().findByPath("root/child"), nullptr);
}

TEST_F(SceneObjects, DelayedDestructionWaitsScaledSeconds) {
    Ref<GameObject> o(scene().createObject("o"));
    scene().destroy(o.get(), 0.5f);
    // 29 frames are 0.483 s of the 0.5 s delay, so the object is still there; the thirtieth frame
    // removes it.
    frames(29);
    EXPECT_TRUE(o);
    frames(1);
    EXPECT_FALSE(o);
}

TEST_F(SceneObjects, LookupsSeeActiveObjectsOnly) {
    auto* a = scene().createObject("a");
    a->setTag("road");
    auto* b = scene().createObject("b");
    b->setTag("road");
    a->SetActive(false);
    // Object a was created first and has the same tag, so finding b shows that inactive objects
    // are passed over.
    EXPECT_EQ(scene().findWithTag("road"), b);
    EXPECT_EQ(scene().findAllWithTag("road").size(), 1u);
    b->addComponent<Linker>();
    EXPECT_EQ(scene().findObjectOfType<Linker>(), b->getComponent<Linker>());
    auto* deep = scene().createObject("deep", scene().createObject("mid", b));
    // The search goes up past "mid", which has no Linker. The search among children on the next
    // line includes the object it starts from.
    EXPECT_EQ(deep->getComponentInParent<Linker>(), b->getComponent<Linker>());
    EXPECT_EQ(b->getComponentInChildren<Linker>(), b->getComponent<Linker>());
}

TEST_F(SceneObjects, CloneCopiesRegisteredFieldsAndRemapsInnerReferences) {
    auto tmpl = std::make_unique<GameObject>("block");
    auto* outside = scene().createObject("outside");
    // This pointer and the one to the Linker stay valid after the template is moved into the
    // scene, since only the ownership changes and the object keeps its address.
    GameObject* inner = tmpl.get();
    auto* l = tmpl->addComponent<Linker>();
    l->value = 7;
    l->runtimeState = 99;
    l->target = inner;
    l->peer = l;
    // One entry points into the template and one outside it. In the clone the first must point to
    // the clone, while the second must still point to the same outside object.
    l->list = {Ref<GameObject>(inner), Ref<GameObject>(outside)};
    scene().addTemplate("block", std::move(tmpl));
    EXPECT_EQ(l->awakes, 0) << "templates never wake up";

    auto* parent = scene().createObject("parent");
    parent->setPosition({0, 0, 10});
    GameObject* clone = scene().instantiate(*scene().findTemplate("block"), parent);
    auto* cl = clone->getComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(clone->name(), "block(Clone)");
    EXPECT_EQ(cl->value, 7);
    // The template holds 99, but runtimeState is not a registered field, so the clone has the
    // default 0.
    EXPECT_EQ(cl->runtimeState, 0);
    EXPECT_EQ(cl->target.get(), clone);
    EXPECT_EQ(cl->peer.get(), cl);
    EXPECT_EQ(cl->list[0].get(), clone);
    EXPECT_EQ(cl->list[1].get(), outside);
    EXPECT_EQ(cl->awakes, 1);
    // The clone is made under a parent and the template has no offset, so it stands at the
    // parent's position.
    expectNear(clone->position(), {0, 0, 10});
}

TEST_F(SceneObjects, FieldsInsideAMemberReadWriteCloneAndRemapUnderTheirOwnNames) {
    const ComponentType* type = ComponentRegistry::global().typeOf<Pair>();
    ASSERT_NE(type, nullptr);
    auto tmpl = std::make_unique<GameObject>("pair");
    auto* outside = scene().createObject("outside");
    auto* p = tmpl->addComponent<Pair>();
    NumbersOnly reader;
    // The value is found by its registered name and written into the member struct, so "valueR"
    // and "valueL" must reach different sides though both end in a field called value.
    type->field("valueR")->read(*p, 3, reader);
    type->field("valueL")->read(*p, -4, reader);
    EXPECT_TRUE(reader.failures.empty());
    EXPECT_EQ(p->right.value, 3);
    EXPECT_EQ(p->left.value, -4);
    // Text does not fit an integer field: the reader gets one failure and the old value -4 stays.
    type->field("valueL")->read(*p, "four", reader);
    EXPECT_EQ(reader.failures.size(), 1u) << "a wrong kind is reported through the group as well";
    EXPECT_EQ(p->left.value, -4);
    p->right.target = tmpl.get();  // inside the template: remapped onto the clone
    p->left.target = outside;      // outside: kept
    // The snapshot holds the fields side by side under their registered names, with no nesting for
    // the member struct.
    const nlohmann::json snap = type->snapshot(*p);
    EXPECT_EQ(snap["valueR"], 3);
    EXPECT_EQ(snap["valueL"], -4);
    scene().addTemplate("pair", std::move(tmpl));

    GameObject* clone = scene().instantiate(*scene().findTemplate("pair"), nullptr);
    auto* c = clone->getComponent<Pair>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->right.value, 3);
    EXPECT_EQ(c->left.value, -4);
    // The right target was the template itself and now is the clone; the left one lies outside the
    // template and is kept.
    EXPECT_EQ(c->right.target.get(), clone);
    EXPECT_EQ(c->left.target.get(), outside);
}

TEST_F(SceneObjects, RemovingOneComponentLeavesTheRest) {
    auto* o = scene().createObject("o");
    auto* a = o->addComponent<Linker>();
    auto* b = o->addComponent<Linker>();
    o->removeComponent(a);
    // The removed component was added first, so getting the second one shows that the first is no
    // longer found, even before the next frame.
    EXPECT_EQ(o->getComponent<Linker>(), b);
    frames(1);
    EXPECT_EQ(o->components().size(), 1u);
    // OnDestroy must reach only the removed component, although both have the same type.
    EXPECT_EQ(b->destroys, 0);
}

}  // namespace
