// The scene list: build indexes, loading by index, and the runtime's scene factory.
#include <filesystem>
#include <fstream>

#include "engine/scene/SceneList.h"
#include "tests/engine/scene/TestTypes.h"
#include "tests/support/TempDir.h"

namespace scenetest {
namespace {

// Writes a scene list and small level files into a temporary folder and opens them through
// SceneList, first directly and then installed in the runtime. Opening checks the list and that
// its paths lead to existing files, while the contents of a level are read only when it is loaded.
// That is why broken.json can be listed, counted and requested, and fails only at its load. The
// files must be written before open() is called.
class SceneLists : public SceneFixture {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete before open() reads it. Writing the same path again replaces the old text.
    void write(const std::string& rel, const std::string& text) {
        const auto p = dir.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // broken.json is valid JSON with a wrong field type, so the list opens and only build index 2
    // fails.
    void writeLevels() {
        write("scenes.json", R"({"scenes": ["levels/one.json", "levels/two.json", "levels/broken.json"]})");
        write("levels/one.json", R"({"name": "one", "objects": [{"name": "Start"}]})");
        write("levels/two.json", R"({"name": "two", "objects": [{"name": "Start"}, {"name": "Gate"}]})");
        write("levels/broken.json",
              R"({"objects": [{"name": "Gate", "components": [{"type": "Door", "number": "ten"}]}]})");
    }
    testsupport::TempDir dir;
};

TEST_F(SceneLists, LoadsScenesByBuildIndex) {
    writeLevels();
    auto list = engine::SceneList::open(dir.path());
    ASSERT_TRUE(list.ok()) << list.error();
    // broken.json is counted too, since its contents have not been read yet.
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->path(1), "levels/two.json");
    EXPECT_EQ(list->indexOf("levels/two.json"), 1);
    EXPECT_EQ(list->indexOf("levels/none.json"), std::nullopt);
    auto two = list->load(1);
    ASSERT_TRUE(two.ok()) << two.error();
    EXPECT_EQ(two.get().name(), "two");
    EXPECT_EQ(two.get().buildIndex(), 1);
    auto broken = list->load(2);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(),
              "levels/broken.json: object \"Gate\", component Door, field \"number\": expected 32-bit "
              "integer, found \"ten\"");
    // One past the end: three scenes give the indexes 0 to 2.
    auto out = list->load(3);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "scene list: expected a build index from 0 to 2, found 3");
}

TEST_F(SceneLists, InstalledListLoadsAtTheEndOfTheFrameAndKeepsTheSceneOnFailure) {
    writeLevels();
    auto list = engine::SceneList::open(dir.path());
    ASSERT_TRUE(list.ok()) << list.error();
    // Hands the list over to shared ownership, so the runtime can keep using it; the local result
    // is not used after this.
    engine::installSceneList(runtime, std::shared_ptr<const engine::SceneList>(list.take()));
    EXPECT_EQ(runtime.sceneCount(), 3);
    runtime.requestLoad(1);
    // A request only takes effect inside a frame, so the checks on the scene have to come after
    // this call.
    runtime.frame(1.0 / 60);
    EXPECT_EQ(runtime.scene().name(), "two");
    EXPECT_EQ(runtime.scene().buildIndex(), 1);
    ASSERT_NE(runtime.scene().findByPath("Gate"), nullptr);

    runtime.requestLoad(2);
    runtime.frame(1.0 / 60);
    EXPECT_EQ(runtime.scene().name(), "two") << "a scene that fails to load leaves the current one";
    const auto& lines = engine::Log::lines();
    // Must stop here when the log is empty, because front() of an empty container is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("levels/broken.json: object \"Gate\", component Door, field \"number\""),
              std::string::npos)
        << lines.front();
}

// These are all refused by open(), before any level is loaded. A missing level is found here too,
// unlike a level with wrong contents.
TEST_F(SceneLists, BadListsAreRejected) {
    const struct {
        const char* list;
        const char* message;
    } cases[] = {
        {R"({"scenes": []})", R"(scenes.json: field "scenes": expected at least one scene, found none)"},
        {R"({"levels": ["a.json"]})",
         R"(scenes.json: expected {"scenes": [scene file paths]}, found {"levels":["a.json"]})"},
        {R"({"scenes": [3]})", R"(scenes.json: field "scenes[0]": expected a scene file path, found 3)"},
        {R"({"scenes": ["../outside.json"]})",
         R"(scenes.json: field "scenes[0]": expected a scene file inside the asset folder, found "../outside.json" (a path that leaves the asset folder ("..")))"},
        {R"({"scenes": ["levels/missing.json"]})",
         R"(scenes.json: field "scenes[0]": expected a scene file inside the asset folder, found "levels/missing.json" (a file that does not exist))"},
        {R"({"scenes": [)",
         R"(scenes.json: malformed JSON: parse error at line 1, column 13: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal)"},
    };
    for (const auto& c : cases) {
        // Replaces the list of the previous round in the same folder.
        write("scenes.json", c.list);
        auto list = engine::SceneList::open(dir.path());
        ASSERT_FALSE(list.ok()) << c.list;
        EXPECT_EQ(list.error(), c.message) << c.list;
    }
    // This folder is never created; the message still names just scenes.json, without the
    // temporary path.
    auto none = engine::SceneList::open(dir.path() / "nowhere");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "scenes.json: expected the scene list, found a file that does not exist");
}

}  // namespace
}  // namespace scenetest
