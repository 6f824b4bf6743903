/*
 * Checks how the level option picks the scene to play: nothing given, a build index, or a file
 * path. The fixture builds a small asset folder in a temporary directory, and its load helper
 * passes that folder and a runtime to the loader. The loader returns either a scene or an error
 * text and also gives the runtime its scene list, so later load requests by index work. The
 * returned scene is not yet playing; a test has to hand it to the runtime itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/App.h"
#include "app/Level.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/GameRegistry.h"
#include "game/state/GameManager.h"
#include "tests/support/MinimalLevel.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Built once and shared by the level files below. Their contents are the same, so only the file
// name and the build index tell the loaded scenes apart.
const std::string kLevel = testsupport::minimalLevel().dump();

class LevelTest : public ::testing::Test {
protected:
    LevelTest() {
        engine::Log::setSink({});
        engine::Log::clear();
        // The component types have to be registered before a level is loaded, since the files name
        // components by type.
        app::registerComponentTypes();
    }
    // Parent folders are created first, because opening an output stream does not create them and
    // the write would be lost without a message.
    void write(const std::string& rel, const std::string& text) {
        const fs::path p = assets.path() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void twoLevels() {
        write("scenes.json", R"({"scenes": ["levels/one.json", "levels/two.json"]})");
        write("levels/one.json", kLevel);
        write("levels/two.json", kLevel);
    }
    // An empty level stands for an option that was not given.
    app::LevelLoad load(const std::string& level = "") {
        app::Options o;
        o.level = level;
        return app::loadLevel(o, runtime, assets.path());
    }

    testsupport::TempDir assets;
    engine::Runtime runtime;
};

TEST_F(LevelTest, NoListAndNoLevelGiveAnEmptyScene) {
    const auto r = load();
    ASSERT_TRUE(r.scene) << r.error;
    EXPECT_EQ(r.scene->name(), "empty");
    // Having no scene list is not an error: the scene is empty and the runtime knows of no scenes
    // to load.
    EXPECT_EQ(runtime.sceneCount(), 0);
}

TEST_F(LevelTest, WithoutLevelTheFirstSceneOfTheListPlays) {
    twoLevels();
    const auto r = load();
    ASSERT_TRUE(r.scene) << r.error;
    EXPECT_EQ(r.scene->name(), "one");
    EXPECT_EQ(r.scene->buildIndex(), 0);
    EXPECT_EQ(runtime.sceneCount(), 2);
}

TEST_F(LevelTest, AnIndexPicksFromTheListAndTheListLoadsTheNext) {
    twoLevels();
    auto r = load("1");
    ASSERT_TRUE(r.scene) << r.error;
    EXPECT_EQ(r.scene->buildIndex(), 1);
    runtime.setScene(std::move(r.scene));
    // The request is made outside a frame and the frame that follows carries it out, so the scene
    // is checked only after that call. Index 0 resolves because load() left the list with the
    // runtime.
    runtime.requestLoad(0);
    runtime.frame(1.0 / 60.0);
    EXPECT_EQ(runtime.scene().name(), "one");
    EXPECT_EQ(runtime.scene().buildIndex(), 0);
}

TEST_F(LevelTest, APathInsideTheAssetFolderKeepsItsBuildIndex) {
    twoLevels();
    // The path is absolute while the list holds relative names, so the two must be matched as
    // files to find index 1.
    const auto listed = load((assets.path() / "levels" / "two.json").string());
    ASSERT_TRUE(listed.scene) << listed.error;
    EXPECT_EQ(listed.scene->buildIndex(), 1);

    testsupport::TempDir elsewhere;
    std::ofstream(elsewhere.path() / "mine.json") << kLevel;
    const auto outside = load((elsewhere.path() / "mine.json").string());
    ASSERT_TRUE(outside.scene) << outside.error;
    EXPECT_EQ(outside.scene->name(), "mine");
    // -1 marks a scene that is not in the list; it plays under its file name all the same.
    EXPECT_EQ(outside.scene->buildIndex(), -1);
    EXPECT_NE(outside.scene->findByPath("GameManager"), nullptr);
}

TEST_F(LevelTest, ErrorsNameWhatIsWrong) {
    EXPECT_EQ(load("0").error, "--level 0: there is no scene list (scenes.json in the asset folder)");
    twoLevels();
    EXPECT_EQ(load("2").error,
              "--level 2: build index out of range; the scene list has 2 scenes (build indexes 0 to 1)");
    EXPECT_EQ(load("999999999999").error,
              "--level 999999999999: build index out of range; the scene list has 2 scenes (build indexes 0 to 1)");
    // This number does not fit in 64 bits, yet it must still be reported as an index with its
    // digits as typed. Comparing rfind(text, 0) with 0 tests for a prefix.
    EXPECT_EQ(
        load("99999999999999999999999").error.rfind("--level 99999999999999999999999: build index out of range", 0), 0u);

    const std::string missing = (assets.path() / "levels" / "three.json").string();
    EXPECT_EQ(load(missing).error, missing + ": the scene file does not exist");

    write("levels/bad.json",
          R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager", "state": "Paused"}]}]})");
    const std::string bad = (assets.path() / "levels" / "bad.json").string();
    // The message has to lead from the file to the component, the field and the value; the pieces
    // are checked one by one, which leaves the wording between them free.
    const auto r = load(bad);
    EXPECT_FALSE(r.scene);
    EXPECT_EQ(r.error.rfind(bad + ": ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find("GameManager"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("\"state\""), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("Paused"), std::string::npos) << r.error;
}

TEST_F(LevelTest, ABrokenSceneListIsAnError) {
    // A list that exists but is empty is refused, unlike a missing list, which gives the empty
    // scene.
    write("scenes.json", R"({"scenes": []})");
    const auto r = load();
    EXPECT_FALSE(r.scene);
    EXPECT_EQ(r.error, "scenes.json: field \"scenes\": expected at least one scene, found none");
}

}  // namespace
