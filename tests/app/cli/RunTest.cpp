/*
 * Runs the whole application and checks its exit code, its JSON report and its saved progress.
 * Most tests call the application function in this process with string streams and a small scene
 * built in code; the later ones start the real program through the shell and read its output
 * files. Runs within one test share a data folder, so what one run saves is there for the next.
 * Exit code 2 stands for input that was refused before playing, and 1 for a report that could not
 * be written.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/Options.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameEvents.h"
#include "game/state/GameManager.h"
#include "game/state/SaveLoadManager.h"
#include "game/state/SDKInit.h"
#include "tests/support/MinimalLevel.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

// A singleton with a float that does not print short, which leaves one event, one log line and one
// haptic request on its first frame.
class ReportProbe : public engine::Component {
public:
    float ratio = 0.1f;
    int32_t count = 3;
    void Start() override {
        // The values recorded here are compared exactly in the report test, so a change to them
        // has to be made there too.
        GameEvents::record("probe", {{"n", count}});
        engine::Log::debug("probe started");
        engine::Haptics::current().play(engine::HapticType::SoftImpact);
    }
};

// A control that saves money, as the developer key does.
class Saver : public engine::Component {
public:
    // AddMoney adds to the stored amount, so repeated runs on one data folder show whether the
    // earlier amount was loaded.
    void Save() { SaveLoadManager::AddMoney(10000); }
};

// Wins the level on its 100th frame, as the finish would.
class Winner : public engine::Component {
public:
    void Update() override {
        // The equality holds once as the counter passes 100, so the state is set a single time.
        // GetInstance needs a GameManager in the scene, which level() provides.
        if (++frames == 100) GameManager::GetInstance()->UpdateGameState(GameManager::State::Win);
    }
    int frames = 0;
};

// Called for every test, so the same names are registered again in the global registry. The
// singleton mark is what puts ReportProbe into the report's singletons; Saver has none and stays
// out.
void registerProbes() {
    engine::ComponentRegistry::global()
        .add<ReportProbe>("ReportProbe")
        .singleton()
        .field("ratio", &ReportProbe::ratio)
        .field("count", &ReportProbe::count);
    engine::ComponentRegistry::global().add<Saver>("Saver").method("Save", &Saver::Save);
    engine::ComponentRegistry::global().add<Winner>("Winner");
}

// Builds a new scene on each call because a run takes ownership of the scene it is given.
std::unique_ptr<engine::Scene> level() {
    auto scene = std::make_unique<engine::Scene>("probe level");
    scene->createObject("GameManager")->addComponent<GameManager>();
    scene->createObject("SDK")->addComponent<SDKInit>();
    scene->createObject("Probe")->addComponent<ReportProbe>();
    scene->createObject("Saver")->addComponent<Saver>();
    return scene;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RunTest : public ::testing::Test {
protected:
    RunTest() {
        engine::Log::setSink({});
        registerProbes();
    }
    // Every run keeps its saved progress in the test's own folder.
    app::Options options(std::vector<std::string> extra = {}) {
        // The arguments go through the real parser, so defaults such as 60 frames per second and
        // the report to standard output apply as they do for a user.
        std::vector<std::string> args = {"hookrun", "--headless", "--data-dir", (dir.path() / "save").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        auto parsed = app::parseOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_TRUE(parsed.options) << parsed.output;
        return parsed.options ? *parsed.options : app::Options{};
    }
    // Returns the exit code and leaves the text in out and err, which are emptied first so that a
    // second run in one test is not read together with the first. Passing nullptr as the scene
    // leaves the hook empty, and the application then loads its level from the options or the
    // shipped list.
    int run(const app::Options& o, std::function<std::unique_ptr<engine::Scene>()> scene = level) {
        out.str("");
        err.str("");
        app::AppHooks hooks;
        hooks.makeScene = std::move(scene);
        return app::runApp(o, out, err, hooks);
    }
    // Throws if the output is not JSON, so check the exit code before calling it.
    json report() const { return json::parse(out.str()); }
    std::filesystem::path script(const std::string& text) {
        // The counter gives each script its own file, so a later script does not overwrite one
        // that a test still uses.
        const auto p = dir.path() / ("script" + std::to_string(++scripts) + ".json");
        std::ofstream(p) << text;
        return p;
    }

    testsupport::TempDir dir;
    std::ostringstream out, err;
    int scripts = 0;
};

TEST_F(RunTest, TheReportHasTheDocumentedKeys) {
    ASSERT_EQ(run(options({"--frames", "120", "--seed", "9"})), 0) << err.str();
    const json r = report();
    for (const char* key :
         {"format", "mode", "frames", "physicsSteps", "simulatedSeconds", "realSeconds", "wallSeconds", "fps", "seed",
          "level", "scene", "timeScale", "log", "events", "singletons", "preferences", "haptics", "sounds"})
        EXPECT_TRUE(r.contains(key)) << key;
    EXPECT_EQ(r["format"], 1);
    EXPECT_EQ(r["mode"], "headless");
    EXPECT_EQ(r["frames"], 120);
    // 120 frames at 60 per second are 2 s, and physics steps of 0.02 s make that 100; the two
    // counts differ on purpose.
    EXPECT_EQ(r["physicsSteps"], 100);
    EXPECT_EQ(r["simulatedSeconds"], 2.0);
    EXPECT_EQ(r["realSeconds"], 2.0);
    EXPECT_EQ(r["fps"], 60.0);
    EXPECT_EQ(r["seed"], 9);
    // The scene came from the hook and not from the level option, so there is no level to name,
    // and its build index is -1.
    EXPECT_EQ(r["level"], nullptr);
    EXPECT_EQ(r["scene"], (json{{"name", "probe level"}, {"buildIndex", -1}}));
    EXPECT_EQ(r["timeScale"], 1.0);

    EXPECT_EQ(r["log"], (json{"publisher SDK: initialized", "probe started"}));
    ASSERT_EQ(r["events"].size(), 1u);
    // The time goes through the same float conversion as the report, since a plain 1.0 / 60.0
    // would differ in its digits and fail the exact comparison.
    EXPECT_EQ(
        r["events"][0],
        (json{{"frame", 1}, {"time", engine::reportFloat(1.0f / 60.0f)}, {"kind", "probe"}, {"data", {{"n", 3}}}}));

    EXPECT_EQ(r["singletons"]["GameManager"], (json{{"TwoHookMode", false}, {"state", "WaitToTap"}}));
    EXPECT_EQ(r["singletons"]["ReportProbe"]["count"], 3);
    EXPECT_EQ(r["singletons"]["ReportProbe"]["ratio"].get<float>(), 0.1f) << "floats read back exactly";
    // Nine significant digits are enough for a 32-bit float to read back to the same value; the
    // shorter 0.1 is not what gets printed.
    EXPECT_NE(out.str().find("\"ratio\": 0.100000001"), std::string::npos) << "printed with 9 significant digits";
    EXPECT_FALSE(r["singletons"].contains("Saver")) << "only singletons are snapshot";

    // The data folder is new and nothing in this scene saves without a call, so the preferences
    // are an empty object and not null.
    EXPECT_EQ(r["preferences"], json::object());
    EXPECT_EQ(r["haptics"], (json{{"enabled", true}, {"played", 1}, {"requests", {"SoftImpact"}}}));
    EXPECT_EQ(r["sounds"], (json{{"output", nullptr}, {"plays", 0}, {"stops", 0}, {"events", json::array()}}));
}

TEST_F(RunTest, TheShippedFirstLevelStartsABackgroundTrackThatTheReportShows) {
    ASSERT_EQ(run(options({"--seconds", "1"}), nullptr), 0) << err.str();
    const json sounds = report()["sounds"];
    EXPECT_EQ(sounds["output"], nullptr) << "headless: recorded, not heard";
    ASSERT_GE(sounds["plays"].get<int>(), 1);
    const json& first = sounds["events"][0];
    EXPECT_EQ(first["kind"], "play");
    // Either track is accepted, so the test does not depend on which one the level starts.
    EXPECT_TRUE(first["clip"] == "backgroundMusic1" || first["clip"] == "backgroundMusic2") << first;
    EXPECT_TRUE(first["loop"].get<bool>());
}

TEST_F(RunTest, TheReportGoesToAFile) {
    const auto file = dir.path() / "report.json";
    ASSERT_EQ(run(options({"--frames", "3", "--report", file.string()})), 0) << err.str();
    // With a file as its target, the report must not appear on standard output as well.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(json::parse(readFile(file))["frames"], 3);

    // The folders in this path do not exist and are not created for the report. The run itself was
    // fine, hence exit code 1 and not 2.
    EXPECT_EQ(run(options({"--frames", "3", "--report", (dir.path() / "no" / "such" / "r.json").string()})), 1);
    EXPECT_NE(err.str().find("hookrun: cannot write the report to "), std::string::npos) << err.str();
}

TEST_F(RunTest, ADataDirRunKeepsWhatItSaved) {
    const auto saveAt = script(R"([{"t": 0.5, "call": "Saver.Save"}])");
    ASSERT_EQ(run(options({"--seconds", "1", "--input", saveAt.string()})), 0) << err.str();
    EXPECT_EQ(report()["preferences"], (json{{"money", 10000}}));
    // The same command is run again on the same folder: 10000 from the first run plus 10000 from
    // the second call make 20000.
    ASSERT_EQ(run(options({"--seconds", "1", "--input", saveAt.string()})), 0) << err.str();
    EXPECT_EQ(report()["preferences"], (json{{"money", 20000}})) << "the second run starts from what the first saved";

    // Opening the store directly shows that the amount reached the disk and is not just a figure
    // in the report.
    engine::PreferenceStore store;
    ASSERT_TRUE(store.open(dir.path() / "save"));
    EXPECT_EQ(store.getInt("money"), 20000);
}

TEST_F(RunTest, AScriptThatCallsWhatNoTypeHasIsRejectedBeforeTheRun) {
    const auto bad = script(R"([{"t": 0.5, "call": "Saver.Spend"}])");
    // The script is well formed, so it is the check against the registry that refuses it. The
    // empty output shows that no report was written.
    EXPECT_EQ(run(options({"--input", bad.string()})), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("action 0: \"Saver\" has no operation \"Spend\" that controls may call (it has: Save)"),
              std::string::npos)
        << err.str();

    const auto malformed = script(R"([{"t": 0.5, "pointer": "down"}])");
    EXPECT_EQ(run(options({"--input", malformed.string()})), 2);
    EXPECT_NE(err.str().find("action 0: pointer \"down\" needs \"x\""), std::string::npos) << err.str();
}

TEST_F(RunTest, AutoplayStopsThreeSecondsAfterWin) {
    auto winning = [] {
        auto s = level();
        s->createObject("Finish")->addComponent<Winner>();
        return s;
    };
    ASSERT_EQ(run(options({"--autoplay", "--frames", "1000"}), winning), 0) << err.str();
    const json r = report();
    // At 60 frames per second 3 s are 180 frames, and 100 + 180 = 280. The limit of 1000 only
    // keeps a broken stop condition from running on.
    EXPECT_EQ(r["frames"], 280) << "Win on frame 100, then 3 s at 60 fps";
    EXPECT_EQ(r["singletons"]["GameManager"]["state"], "Win");

    ASSERT_EQ(run(options({"--frames", "300"}), winning), 0) << err.str();
    EXPECT_EQ(report()["frames"], 300) << "without autoplay a run lasts as long as asked";
}

// The run's end after Win counts game time, so a low frame rate (each frame's delta capped at 1/3 s)
// still plays the 3 s after Win.
TEST_F(RunTest, AutoplayEndsOnGameTimeAtALowFrameRate) {
    auto winning = [] {
        auto s = level();
        s->createObject("Finish")->addComponent<Winner>();
        return s;
    };
    ASSERT_EQ(run(options({"--autoplay", "--fps", "1", "--frames", "1000"}), winning), 0) << err.str();
    const json r = report();
    // Each frame advances the game by 1/3 s, so 3 s take 9 frames and 100 + 9 = 109. Counting real
    // time would end the run after 3 more frames, at 103.
    EXPECT_EQ(r["frames"], 109) << "Win on frame 100, then 3 s of game time at 1/3 s a frame";
    EXPECT_NEAR(r["simulatedSeconds"].get<double>(), 109.0 / 3.0, 1e-4);
}

TEST_F(RunTest, ALevelFilePlaysAndItsDataShows) {
    const auto file = dir.path() / "level.json";
    std::ofstream(file)
        << testsupport::minimalLevel({{"type", "GameManager"}, {"TwoHookMode", true}, {"state", "Win"}}).dump();
    // The empty scene hook makes the run use the file given with the level option.
    ASSERT_EQ(run(options({"--frames", "2", "--level", file.string()}), nullptr), 0) << err.str();
    const json r = report();
    EXPECT_EQ(r["level"], file.string());
    EXPECT_EQ(r["scene"]["name"], "level");
    // The first frame replaces whatever state the level holds.
    EXPECT_EQ(r["singletons"]["GameManager"], (json{{"TwoHookMode", true}, {"state", "WaitToTap"}}));

    // A number where a boolean belongs is refused and not converted. Opening the stream again
    // truncates the file, so the valid level is gone.
    std::ofstream(file) << testsupport::minimalLevel({{"type", "GameManager"}, {"TwoHookMode", 1}}).dump();
    EXPECT_EQ(run(options({"--frames", "2", "--level", file.string()}), nullptr), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind("hookrun: " + file.string() + ": ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find("TwoHookMode"), std::string::npos) << err.str();
}

TEST_F(RunTest, AutoplayTapsStart) {
    ASSERT_EQ(run(options({"--autoplay", "--seconds", "1"})), 0) << err.str();
    // Without autoplay the same scene stays in WaitToTap, as the report test above shows, so
    // Playing means that the bot gave the tap.
    EXPECT_EQ(report()["singletons"]["GameManager"]["state"], "Playing");
}

// Picks the events of one kind and keeps their order in the report.
std::vector<json> events(const json& report, const std::string& kind) {
    std::vector<json> out;
    for (const json& e : report["events"])
        if (e["kind"] == kind) out.push_back(e);
    return out;
}

// The program as a person starts it.
struct Process {
    // -1 means that the program did not exit normally, for instance because a signal ended it.
    int status = -1;
    std::string out, err;
};

// Runs the built program through the shell and waits for it to end. The paths added here are
// quoted, but args is pasted in as it is, so callers have to quote paths themselves. The env text
// goes in front of the program and can be a command such as env -u NAME.
Process start(const std::string& args, const testsupport::TempDir& dir, const std::string& env = "") {
    // The file names are the same for every start in one folder, so each call replaces the earlier
    // output. That is why the contents are copied into the result before returning.
    const auto outFile = dir.path() / "stdout.txt", errFile = dir.path() / "stderr.txt";
    const std::string command = env + " '" + std::string(HOOKRUN_BIN) + "' " + args + " >'" + outFile.string() +
                                "' 2>'" + errFile.string() + "'";
    Process p;
    const int raw = std::system(command.c_str());
    // The raw value from system holds a wait status and not the exit code, so it has to be
    // unpacked first.
    p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    p.out = readFile(outFile);
    p.err = readFile(errFile);
    return p;
}

TEST_F(RunTest, TheProgramRejectsBadOptions) {
    const Process p = start("--headless --frames lots", dir);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    // The full text is compared, including the line ends, because this is what a user sees in the
    // terminal.
    EXPECT_EQ(p.err,
              "hookrun: --frames: expected a whole number of frames from 0 to 1000000000, found \"lots\"\n"
              "Run with --help for more information.\n");
}

TEST_F(RunTest, TheProgramPlaysHeadlessAndReports) {
    const std::string save = "--data-dir '" + (dir.path() / "save").string() + "'";
    const Process p = start("--headless --frames 5 " + save, dir);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(json::parse(p.out)["frames"], 5);

    // No display and no --headless: it says so and plays headless.
    const Process q = start("--frames 4 " + save, dir, "env -u DISPLAY -u WAYLAND_DISPLAY");
    ASSERT_EQ(q.status, 0) << q.err;
    EXPECT_NE(q.err.find("hookrun: no display found; playing headless"), std::string::npos) << q.err;
    EXPECT_EQ(json::parse(q.out)["frames"], 4);
}

// A build index of the shipped scene list becomes the saved level before the first frame, so the
// interface plays that level and not the saved one.
TEST_F(RunTest, TheProgramPlaysTheBuildIndexItIsGiven) {
    const std::string save = "--data-dir '" + (dir.path() / "save").string() + "'";
    // Nothing is saved in this folder yet. The notice goes to standard error, which keeps standard
    // output pure JSON for the parser.
    const Process p = start("--headless --frames 3 --level 1 " + save, dir);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.err.find("hookrun: --level 1: the saved level (\"lastPlayedLevel\") is now 1\n"), std::string::npos)
        << p.err;
    const json r = json::parse(p.out);
    EXPECT_EQ(r["scene"]["buildIndex"], 1);
    EXPECT_EQ(r["preferences"]["lastPlayedLevel"], 1);
    // A levelLoad event would mean that the game had switched to another saved level after the
    // start.
    EXPECT_TRUE(events(r, "levelLoad").empty()) << "no load of another saved level";

    // A file of the scene list is that build index too.
    const Process f = start(
        "--headless --frames 3 --level '" + std::string(HOOKRUN_ASSET_DIR) + "/levels/level3.json' " + save, dir);
    ASSERT_EQ(f.status, 0) << f.err;
    // The first run left 1 in the same data folder, so seeing 2 here and in the report shows that
    // the file's index replaces an earlier saved level.
    EXPECT_NE(f.err.find("the saved level (\"lastPlayedLevel\") is now 2\n"), std::string::npos) << f.err;
    EXPECT_EQ(json::parse(f.out)["scene"]["buildIndex"], 2);
    EXPECT_EQ(json::parse(f.out)["preferences"]["lastPlayedLevel"], 2);

    // An index outside the list is refused before playing, so no report is written. The number of
    // scenes is left out of the comparison, so the shipped list can grow.
    const Process q = start("--headless --frames 3 --level 999999999999 " + save, dir);
    EXPECT_EQ(q.status, 2);
    EXPECT_EQ(q.out, "");
    EXPECT_EQ(q.err.rfind("hookrun: --level 999999999999: build index out of range; the scene list has ", 0), 0u)
        << q.err;
}

// At one frame a second every frame's delta is capped at 1/3 s; the bot still plays a shipped level
// through Win to its saved prize.
TEST_F(RunTest, TheProgramPlaysAShippedLevelToItsSavedPrizeAtOneFramePerSecond) {
    // 900 s at one frame per second plan 900 frames, which at 1/3 s each are at most 300 s of game
    // time for the level.
    const Process p = start("--headless --autoplay --fps 1 --seconds 900 --level 0 --data-dir '" +
                                (dir.path() / "save").string() + "'",
                            dir);
    ASSERT_EQ(p.status, 0) << p.err;
    const json r = json::parse(p.out);
    ASSERT_EQ(r["singletons"]["GameManager"]["state"], "Win");
    std::vector<json> prize;  // the saved prize (a cube's burst raising the prize is a "prize" event too)
    for (const json& e : events(r, "prize"))
        if (e["data"].contains("saved")) prize.push_back(e);
    // Exactly one saved prize is expected; a second one would mean that the prize was paid out
    // twice.
    ASSERT_EQ(prize.size(), 1u);
    EXPECT_GT(prize[0]["data"]["saved"].get<int>(), 0);
    // The data folder started empty, so the money in it must equal the prize alone.
    EXPECT_EQ(r["preferences"]["money"], prize[0]["data"]["saved"]);
    EXPECT_LT(r["frames"].get<int>(), 900) << "the run ends after the prize, not at its length";
}

TEST_F(RunTest, TheProgramRefusesALevelItCannotLoad) {
    // The command line itself is valid; it is loading the level that fails, and that also ends
    // with code 2, no report and a message naming the file.
    const Process p = start(
        "--headless --frames 5 --level no-such-level.json --data-dir '" + (dir.path() / "save").string() + "'", dir);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err.rfind("hookrun: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find("no-such-level.json"), std::string::npos) << p.err;
}

}  // namespace
