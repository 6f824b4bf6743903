// The level's first-frame call: the named operation of the target runs once, on the first frame, and
// level data naming no target or an operation the target lacks is refused at load, naming the field.
#include <gmock/gmock.h>

#include "engine/anim/Animator.h"
#include "engine/anim/StartCall.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "tests/engine/core/CoreFixture.h"

namespace {

// Awake copies calls into awakeCallsSeen, so 0 there shows that Awake ran and that no Count came
// before it, while -1 would mean that Awake never ran.
class Counter : public engine::Component {
public:
    int calls = 0;
    int awakeCallsSeen = -1;  // calls made before this one woke up
    void Awake() override { awakeCallsSeen = calls; }
    void Count() { ++calls; }
};

class StartCallTest : public enginetest::CoreFixture {
protected:
    // A new fixture is built for each test, but the component registry is global, so the static
    // local makes the registration run once for the whole process. The name "Counter" is the one
    // the level text uses.
    StartCallTest() {
        static const bool once = [] {
            engine::registerAnimComponents();
            engine::ComponentRegistry::global().add<Counter>("Counter").method("Count", &Counter::Count);
            return true;
        }();
        (void)once;
    }
    // The argument is the JSON text of one more component, pasted behind the Counter of the same
    // object "Box". It has to be a complete object, since the closing brackets follow it directly.
    engine::SceneLoadResult load(const std::string& call) {
        return engine::loadSceneText(R"({"objects": [{"name": "Box", "components": [{"type": "Counter"}, )" + call +
                                         "]}]}",
                                     "levels/test.json", {});
    }
};

TEST_F(StartCallTest, CallsTheOperationOnceOnTheFirstFrame) {
    engine::SceneLoadResult r = load(R"({"type": "StartCall", "target": {"ref": "Box", "component": "Counter"},
                                         "method": "Count"})");
    ASSERT_TRUE(r.ok()) << r.error();
    // The loaded scene is moved out of the result and replaces the empty one of the fixture, so
    // the check for ok has to come first.
    engine::Scene& s = runtime.setScene(r.take());
    auto* c = s.findByPath("Box")->getComponent<Counter>();
    EXPECT_EQ(c->awakeCallsSeen, 0) << "everything of the level is awake before the call";
    EXPECT_EQ(c->calls, 0);
    frames(1);
    EXPECT_EQ(c->calls, 1);
    // Five further frames leave the count at 1, so the call does not repeat.
    frames(5);
    EXPECT_EQ(c->calls, 1);
}

TEST_F(StartCallTest, BadLevelDataIsRefusedNamingTheField) {
    engine::SceneLoadResult none = load(R"({"type": "StartCall", "method": "Count"})");
    ASSERT_FALSE(none.ok());
    EXPECT_THAT(none.error(), ::testing::HasSubstr(R"(object "Box", component StartCall, field "target")"));
    // The target resolves here, so only the method can be refused: Count is the one name
    // registered for Counter, and "Cont" does not match it.
    engine::SceneLoadResult unknown = load(
        R"({"type": "StartCall", "target": {"ref": "Box", "component": "Counter"}, "method": "Cont"})");
    ASSERT_FALSE(unknown.ok());
    EXPECT_THAT(unknown.error(),
                ::testing::HasSubstr(R"(component StartCall, field "method": Counter has no operation "Cont")"));
}

}  // namespace
