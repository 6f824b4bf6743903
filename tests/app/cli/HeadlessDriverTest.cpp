/*
 * Steps an engine runtime without a window and checks that scripted input, operation calls and
 * stop conditions land on the exact frame. The fixture puts one probe component into a scene; its
 * update records the input state of the frame, and its operation records the frame in which it was
 * called. A test gives the driver a script, runs some frames and then reads the probe's records.
 * Driver indexes start at 0 while the frame count the probe sees starts at 1, so an action due
 * exactly at index 30 shows up in record 31.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HeadlessDriver.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace {

// Writes down what it sees of the input each frame, and when its operation is called.
class DriverProbe : public engine::Component {
public:
    struct Seen {
        uint64_t frame;
        bool held, pressed, released;
        float x;
        bool space, c;
    };
    void Update() override {
        const auto& in = engine::Runtime::current().input();
        // One record is added per update, so a record's position matches its frame number only
        // while the probe is active from the first frame on.
        seen.push_back({engine::Runtime::current().time().frameCount, in.pointerHeld, in.pointerPressedThisFrame,
                        in.pointerReleasedThisFrame, in.pointerX, engine::Input::keyPressed(engine::Key::Space),
                        engine::Input::keyPressed(engine::Key::C)});
    }
    void Ping() {
        const uint64_t frame = engine::Runtime::current().time().frameCount;
        // The frame's per-frame calls have run when a control's call comes.
        pings.push_back({frame, !seen.empty() && seen.back().frame == frame});
    }
    std::vector<Seen> seen;
    std::vector<std::pair<uint64_t, bool>> pings;
};

class HeadlessDriverTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, but the log and the component registry are global.
    // Clearing the log keeps lines of an earlier test out of the exact line count checked further
    // down.
    HeadlessDriverTest() {
        engine::Log::setSink({});
        engine::Log::clear();
        engine::ComponentRegistry::global().add<DriverProbe>("DriverProbe").method("Ping", &DriverProbe::Ping);
        runtime.setScene(std::make_unique<engine::Scene>("probe"));
        // The pointer is borrowed: the object lives in the runtime's scene, so a test must not
        // replace that scene and go on using the probe.
        probe = runtime.scene().createObject("Probe")->addComponent<DriverProbe>();
    }
    app::InputScript script(const std::string& text) {
        auto r = app::parseInputScript(nlohmann::json::parse(text), "test");
        EXPECT_TRUE(r.script) << r.error;
        return r.script ? *r.script : app::InputScript{};
    }
    // The probe's record of runtime frame n (1 = the first).
    const DriverProbe::Seen& frame(uint64_t n) const { return probe->seen.at(n - 1); }

    engine::Runtime runtime;
    DriverProbe* probe = nullptr;
};

TEST_F(HeadlessDriverTest, StepsAFixedDelta) {
    app::HeadlessDriver driver(runtime, 50.0);
    driver.run(100);
    EXPECT_EQ(driver.framesRun(), 100);
    EXPECT_EQ(runtime.time().frameCount, 100u);
    // 100 frames of 1/50 s make 2 s; the tolerance is there because 0.02 has no exact binary form.
    EXPECT_NEAR(runtime.time().realtime, 2.0, 1e-9);
    EXPECT_EQ(runtime.time().physicsSteps, 100u);  // 0.02 s per frame, one step each
}

TEST_F(HeadlessDriverTest, StopsWhenAsked) {
    app::HeadlessDriver driver(runtime, 60.0);
    // The stop condition reads the driver's own counter, so the run has to end with exactly 42
    // frames, far below the limit of 1000.
    driver.run(1000, [&] { return driver.framesRun() == 42; });
    EXPECT_EQ(driver.framesRun(), 42);
}

TEST_F(HeadlessDriverTest, PointerActionsHappenOnTheirFrames) {
    app::HeadlessDriver driver(runtime, 60.0);
    // 0.5 s is the start of the 31st frame; 0.51 falls inside it, so it waits for the 32nd.
    driver.setScript(script(R"([{"t": 0.5, "pointer": "down", "x": 100},
                                {"t": 0.51, "pointer": "move", "x": 150},
                                {"t": 1.0, "pointer": "up", "x": 160}])"));
    driver.run(70);
    EXPECT_FALSE(frame(30).held);
    EXPECT_TRUE(frame(31).held);
    EXPECT_TRUE(frame(31).pressed);
    EXPECT_EQ(frame(31).x, 100.0f);
    EXPECT_FALSE(frame(32).pressed) << "a press lasts one frame";
    EXPECT_EQ(frame(32).x, 150.0f);
    EXPECT_TRUE(frame(60).held);
    EXPECT_FALSE(frame(61).held);
    EXPECT_TRUE(frame(61).released);
    EXPECT_EQ(frame(61).x, 160.0f);
    EXPECT_FALSE(frame(62).released);
}

TEST_F(HeadlessDriverTest, UpWithoutXReleasesWhereThePointerIs) {
    app::HeadlessDriver driver(runtime, 60.0);
    // At 60 frames per second 0.1 s is index 6, which is the probe's frame 7. The release carries
    // no x, so the 80 of the press has to survive until then.
    driver.setScript(script(R"([{"t": 0, "pointer": "down", "x": 80}, {"t": 0.1, "pointer": "up"}])"));
    driver.run(10);
    EXPECT_TRUE(frame(7).released);
    EXPECT_EQ(frame(7).x, 80.0f);
}

TEST_F(HeadlessDriverTest, KeyPressesLastOneFrame) {
    app::HeadlessDriver driver(runtime, 60.0);
    // 0.25 * 60 = 15, so both keys are due at index 15, the probe's frame 16, and neither may push
    // the other to a later frame.
    driver.setScript(script(R"([{"t": 0.25, "key": "Space"}, {"t": 0.25, "key": "C"}])"));
    driver.run(20);
    for (uint64_t n = 1; n <= 20; ++n) {
        EXPECT_EQ(frame(n).space, n == 16) << n;
        EXPECT_EQ(frame(n).c, n == 16) << n;
    }
    // A key left in the held set after its frame would keep reading as down in later frames.
    EXPECT_TRUE(runtime.input().keysHeld.empty());
}

TEST_F(HeadlessDriverTest, CallsRunInsideTheirFrameAfterItsUpdates) {
    app::HeadlessDriver driver(runtime, 60.0);
    // The two calls at 1 s share index 60 and both have to run in frame 61; equal calls are not
    // merged.
    driver.setScript(script(R"([{"t": 0, "call": "DriverProbe.Ping"}, {"t": 1, "call": "DriverProbe.Ping"},
                                {"t": 1, "call": "DriverProbe.Ping"}])"));
    driver.run(90);
    ASSERT_EQ(probe->pings.size(), 3u);
    EXPECT_EQ(probe->pings[0], (std::pair<uint64_t, bool>{1, true}));
    EXPECT_EQ(probe->pings[1], (std::pair<uint64_t, bool>{61, true}));
    EXPECT_EQ(probe->pings[2], (std::pair<uint64_t, bool>{61, true}));
}

TEST_F(HeadlessDriverTest, ACallWithNoTargetInTheSceneIsLogged) {
    // An inactive object gives the call no target. The run still goes on, and the failed call
    // leaves one line in the log.
    probe->gameObject().SetActive(false);
    app::HeadlessDriver driver(runtime, 60.0);
    driver.setScript(script(R"([{"t": 0, "call": "DriverProbe.Ping"}])"));
    driver.run(2);
    EXPECT_TRUE(probe->pings.empty());
    ASSERT_EQ(engine::Log::lines().size(), 1u);
    EXPECT_EQ(engine::Log::lines()[0],
              "error: input: no active DriverProbe in scene \"probe\" for the call DriverProbe.Ping");
}

TEST_F(HeadlessDriverTest, BeforeFrameSeesEachFrameIndex) {
    app::HeadlessDriver driver(runtime, 60.0);
    std::vector<int64_t> indexes;
    // The callback gets the index counted from 0, one less than the runtime's frame count during
    // that frame.
    driver.setBeforeFrame([&](engine::Runtime&, int64_t i, app::FrameCalls&) { indexes.push_back(i); });
    driver.run(3);
    EXPECT_EQ(indexes, (std::vector<int64_t>{0, 1, 2}));
}

}  // namespace
