// Loading scene files: objects, fields, references, templates and instances, clones, assets, layers,
// includes and paths.
#include <filesystem>
#include <fstream>

#include "engine/core/AssetKinds.h"
#include "engine/core/LayerTable.h"
#include "tests/engine/scene/TestTypes.h"
#include "tests/support/TempDir.h"

namespace scenetest {
namespace {

using engine::GameObject;
using engine::Scene;
using engine::Vec3;

// Loads scenes from text and from files and compares the objects, components, assets and layers
// that result with what was written. Several tests share this one scene, whose entries refer to
// things that come later in it, to a template and to each other by path and by id, so the loader
// has to create the objects before it can resolve the references. Tests that need special input
// bring their own short text. The file tests build a temporary asset folder and check which paths
// an include may reach. Changing a value here affects each test that loads it.
constexpr const char* kTrack = R"({
  "name": "track",
  "layers": {"names": {"hookable": 8, "debris": 13}, "collisions": [["debris", "hookable", false], [13, 13, false]]},
  "assets": {"material": {"red": {"colour": [1, 0, 0, 1]}, "dark": {"colour": [0.1, 0, 0, 1], "base": "red"}}},
  "templates": {
    "gate": {
      "name": "Gate", "tag": "door", "layer": "hookable",
      "components": [{"type": "Door", "number": 2, "target": {"ref": "Gate/Label"}, "twin": {"ref": "Gate"}}],
      "children": [{"name": "Label", "position": [0, 2, 0]}]
    }
  },
  "objects": [
    {"name": "Runner", "components": [{"type": "Finder"}]},
    {"name": "Track", "children": [
      {"name": "Gate1", "id": "g1", "position": [1, 0, 10], "rotation": [0, 90, 0], "scale": [2, 2, 2], "layer": 8,
       "components": [{"type": "Door", "number": -5, "step": 0.25, "open": true, "label": "x2", "mode": "power",
                       "offset": [0, 1, 0], "turn": [0, 0, 90], "prices": [10, 20, 40],
                       "target": {"ref": "Track/Finish"}, "prefab": {"template": "gate"},
                       "twin": {"id": "g2", "component": "Door"},
                       "list": [{"ref": "Runner"}, null, {"id": "g2"}]}]},
      {"name": "Gate2", "id": "g2", "active": false, "components": [{"type": "Door", "enabled": false, "mode": 1}]},
      {"instance": "gate", "overrides": {"name": "Gate3", "position": [0, 0, 20],
                                          "Door": {"number": 7, "target": {"ref": "Track/Gate1"}},
                                          "children": {"Label": {"position": [0, 3, 0]}}}},
      {"name": "Finish", "tag": "final"}
    ]}
  ]
})";

using SceneLoad = SceneFixture;

TEST_F(SceneLoad, ReadsObjectsTransformsAndEveryKindOfField) {
    auto r = load(kTrack);
    ASSERT_TRUE(r.ok()) << r.error();
    Scene& s = r.get();
    EXPECT_EQ(s.name(), "track");
    // -1 stands for a scene that was loaded without a build index in its options.
    EXPECT_EQ(s.buildIndex(), -1);

    GameObject* g1 = s.findByPath("Track/Gate1");
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(g1->localPosition(), Vec3(1, 0, 10));
    EXPECT_EQ(g1->localScale(), Vec3(2, 2, 2));
    // Compared with a tolerance because the angle is converted to a rotation and back, which
    // rounds. Position and scale are stored as written and can be compared exactly.
    EXPECT_NEAR(g1->localEulerAngles().y, 90.0f, 1e-4f);
    EXPECT_EQ(g1->layer(), 8);
    auto* d = g1->getComponent<Door>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->number, -5);
    // 0.25 has an exact float form, so equality is fine here.
    EXPECT_EQ(d->step, 0.25f);
    EXPECT_TRUE(d->open);
    EXPECT_EQ(d->label, "x2");
    // Given by name in the file; Gate2 gives its mode as the number 1 and gets Mode::rate. Both
    // spellings have to reach the same enum.
    EXPECT_EQ(d->mode, Mode::power);
    EXPECT_EQ(d->offset, Vec3(0, 1, 0));
    EXPECT_NEAR(engine::quatToEuler(d->turn).z, 90.0f, 1e-4f);
    EXPECT_EQ(d->prices, (std::vector<int32_t>{10, 20, 40}));
    // Finish is the last object in the file, so this reference could not be resolved while Gate1
    // was being read.
    EXPECT_EQ(d->target.get(), s.findByPath("Track/Finish"));
    EXPECT_EQ(d->prefab.get(), s.findTemplate("gate"));
    GameObject* g2 = s.findByPath("Track/Gate2");
    // The file names Gate2 by id and asks for its Door, so the field holds the component and not
    // the object.
    EXPECT_EQ(d->twin.get(), g2->getComponent<Door>());
    ASSERT_EQ(d->list.size(), 3u);
    EXPECT_EQ(d->list[0].get(), s.findByPath("Runner"));
    // A null in the list keeps its place as an empty reference. Dropping it would leave two
    // entries and move Gate2 to index 1.
    EXPECT_EQ(d->list[1].get(), nullptr);
    EXPECT_EQ(d->list[2].get(), g2);
    EXPECT_EQ(d->awakes, 1);

    // An inactive object's components stay asleep; a disabled component keeps its flag.
    EXPECT_FALSE(g2->activeSelf());
    // Gate2 is inactive, and its Door is disabled as well; the fields are still filled in although
    // it never woke.
    EXPECT_EQ(g2->getComponent<Door>()->awakes, 0);
    EXPECT_FALSE(g2->getComponent<Door>()->enabled());
    EXPECT_EQ(g2->getComponent<Door>()->mode, Mode::rate);
}

TEST_F(SceneLoad, EveryObjectIsInTheSceneBeforeTheFirstWakesUp) {
    // Runner comes first in the file; the object it looks up by tag comes later.
    auto r = load(kTrack);
    ASSERT_TRUE(r.ok()) << r.error();
    auto* f = r.get().findByPath("Runner")->getComponent<Finder>();
    // Finder does this lookup itself when it wakes. If objects woke as they were created, Finish
    // would not exist yet and the result would be null.
    EXPECT_EQ(f->found, r.get().findByPath("Track/Finish"));
}

TEST_F(SceneLoad, InstancesCopyTheirTemplateWithOverridesAndInnerReferences) {
    auto r = load(kTrack);
    ASSERT_TRUE(r.ok()) << r.error();
    Scene& s = r.get();
    GameObject* tmpl = s.findTemplate("gate");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->getComponent<Door>()->awakes, 0) << "templates never wake up";
    // A path inside a template starts with the template's own root name, so "Gate/Label" finds the
    // child without any scene around it.
    EXPECT_EQ(tmpl->getComponent<Door>()->target.get(), tmpl->findChild("Label"));

    // The name override replaces "Gate", and the path uses the new name.
    GameObject* g3 = s.findByPath("Track/Gate3");
    ASSERT_NE(g3, nullptr);
    // Tag and layer are not overridden and come from the template, where the layer is written as
    // hookable, number 8.
    EXPECT_EQ(g3->tag(), "door");
    EXPECT_EQ(g3->layer(), 8);
    EXPECT_EQ(g3->localPosition(), Vec3(0, 0, 20));
    EXPECT_EQ(g3->findChild("Label")->localPosition(), Vec3(0, 3, 0));
    EXPECT_EQ(tmpl->findChild("Label")->localPosition(), Vec3(0, 2, 0)) << "the template is untouched";
    auto* d = g3->getComponent<Door>();
    // Only the fields named in the override change: number goes from 2 to 7, while twin below
    // keeps the template's value.
    EXPECT_EQ(d->number, 7);
    EXPECT_EQ(d->target.get(), s.findByPath("Track/Gate1")) << "an override reads in the scene's scope";
    EXPECT_EQ(d->twin.get(), d) << "a reference inside the template points into the instance";
    EXPECT_EQ(d->awakes, 1);
}

// Clones made at run time have to follow the same rule as instances in a file: references to
// something inside the source move to the copy, and references to something outside stay.
TEST_F(SceneLoad, CloneOfALoadedTemplateRemapsReferencesInsideTheClone) {
    auto r = load(kTrack);
    ASSERT_TRUE(r.ok()) << r.error();
    Scene& s = r.get();
    GameObject* tmpl = s.findTemplate("gate");
    GameObject* a = s.instantiate(*tmpl, s.findByPath("Track"));
    // A second clone shows that each copy points at its own Label and not at the one of the
    // template or of the first clone.
    GameObject* b = s.instantiate(*tmpl, s.findByPath("Track"));
    auto* da = a->getComponent<Door>();
    auto* db = b->getComponent<Door>();
    // A clone made at run time gets "(Clone)" added to its name; an instance in a scene file does
    // not.
    EXPECT_EQ(a->name(), "Gate(Clone)");
    EXPECT_EQ(da->number, 2);
    EXPECT_EQ(da->target.get(), a->findChild("Label"));
    EXPECT_EQ(db->target.get(), b->findChild("Label"));
    EXPECT_EQ(da->twin.get(), da);
    // The clone is awake as soon as instantiate() returns, although its template never woke and no
    // frame has run.
    EXPECT_EQ(da->awakes, 1);

    // A clone of a scene object keeps references that point outside it.
    GameObject* g1 = s.findByPath("Track/Gate1");
    // No parent is passed this time. Finish is not below Gate1, so the copied Door must go on
    // pointing at the original Finish.
    GameObject* c = s.instantiate(*g1);
    EXPECT_EQ(c->getComponent<Door>()->target.get(), s.findByPath("Track/Finish"));
    EXPECT_EQ(c->getComponent<Door>()->prices, (std::vector<int32_t>{10, 20, 40}));
}

TEST_F(SceneLoad, LayerNamesAndCollisionTableReachTheScene) {
    auto r = load(kTrack);
    ASSERT_TRUE(r.ok()) << r.error();
    auto* t = r.get().findSystem<engine::LayerTable>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(0), "Default");
    EXPECT_EQ(t->name(8), "hookable");
    EXPECT_EQ(t->find("debris"), 13);
    // The file gives the pair once, as debris with hookable, and it has to count in both
    // directions. The entries mix names and numbers: [13, 13, false] stops debris from hitting
    // itself.
    EXPECT_FALSE(t->collides(13, 8));
    EXPECT_FALSE(t->collides(8, 13));
    EXPECT_FALSE(t->collides(13, 13));
    // Pairs that the file does not mention collide by default.
    EXPECT_TRUE(t->collides(0, 13));
    // Row 13 has one bit for each of the 32 layers, set when the two collide. Clearing bits 8 and
    // 13 (0x100 and 0x2000) from 0xffffffff leaves 0xffffdeff.
    EXPECT_EQ(t->collisionRows()[13], 0xffffffffu & ~(1u << 8) & ~(1u << 13));
}

TEST_F(SceneLoad, AssetsAreLoadedOnceSharedAndKeptByName) {
    auto r = load(R"({
      "assets": {"material": {"red": {"colour": [1, 0, 0, 1]}, "dark": {"base": "red"}, "unused": {}}},
      "objects": [{"name": "a", "components": [{"type": "Block", "material": "dark"}]},
                  {"name": "b", "components": [{"type": "Block", "material": "red"}]}]
    })");
    ASSERT_TRUE(r.ok()) << r.error();
    auto* assets = r.get().findSystem<engine::SceneAssets>();
    ASSERT_NE(assets, nullptr);
    // Counts the unused material too: whatever the file declares is loaded, whether or not a
    // component refers to it.
    EXPECT_EQ(assets->size(), 3u);
    auto red = assets->get<Material>("material", "red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->colour, engine::Vec4(1, 0, 0, 1));
    auto* a = r.get().findByPath("a")->getComponent<Block>();
    auto* b = r.get().findByPath("b")->getComponent<Block>();
    // These compare pointers and not colours. The base of dark and the material of b must be the
    // very same object as the one kept under the name red.
    EXPECT_EQ(a->material->base, red);
    EXPECT_EQ(b->material, red);
    // The name exists, but the stored type differs, so the lookup gives null and does not
    // reinterpret the object.
    EXPECT_EQ(assets->get<Door>("material", "red"), nullptr) << "asked for the wrong type";
}

TEST_F(SceneLoad, OptionsSetTheBuildIndexAndTheNameDefaultsToTheFile) {
    engine::SceneLoadOptions o;
    o.buildIndex = 3;
    auto r = load(R"({"objects": []})", "levels/level4.json", o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.get().buildIndex(), 3);
    // With no name in the file, the scene is called after the file without folder and extension:
    // levels/level4.json gives level4.
    EXPECT_EQ(r.get().name(), "level4");
    EXPECT_TRUE(r.get().roots().empty());
}

// Finish does carry the tag, but it is inactive, so it does not count and the load fails as if the
// object were absent.
TEST_F(SceneLoad, RequiredTagMustBeOnAnActiveObject) {
    auto r = load(R"({"objects": [{"name": "Runner", "components": [{"type": "Finder"}]},
                                   {"name": "Finish", "tag": "final", "active": false}]})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "levels/test.json: object \"Runner\", component Finder: expected an active object tagged \"final\", "
              "found none");
    // A type that only a template uses needs the tag too: its clones will look for it.
    auto t = load(R"({"templates": {"t": {"components": [{"type": "Finder"}]}}, "objects": []})");
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error(),
              "levels/test.json: template \"t\", component Finder: expected an active object tagged \"final\", found "
              "none");
}

// wall is written before brick and contains two instances of it, so templates cannot simply be
// built in file order. brick refers back to wall, which is allowed because a prefab field is only
// a reference; an instance of wall inside brick would be a cycle.
TEST_F(SceneLoad, NestedTemplatesAndTemplatesReferringToEachOther) {
    auto r = load(R"({
      "templates": {
        "wall": {"children": [{"instance": "brick", "overrides": {"name": "b1"}},
                              {"instance": "brick", "overrides": {"name": "b2", "Door": {"number": 9}}}],
                 "components": [{"type": "Door", "target": {"ref": "wall/b2"}, "prefab": {"template": "brick"}}]},
        "brick": {"components": [{"type": "Door", "number": 1, "prefab": {"template": "wall"}}]}
      },
      "objects": [{"instance": "wall", "id": "w"}, {"name": "user", "components": [{"type": "Door", "target": {"id": "w"}}]}]
    })");
    ASSERT_TRUE(r.ok()) << r.error();
    Scene& s = r.get();
    GameObject* w = s.findByPath("wall");
    ASSERT_NE(w, nullptr);
    // The path in the template uses b2, the name set by the override, so names have to be applied
    // before references are resolved. The root has no name of its own and takes the template's
    // key, wall.
    EXPECT_EQ(w->getComponent<Door>()->target.get(), s.findByPath("wall/b2"));
    // brick is not part of the wall template, so this reference stays on the template and is not
    // moved to a copy.
    EXPECT_EQ(w->getComponent<Door>()->prefab.get(), s.findTemplate("brick"));
    EXPECT_EQ(s.findByPath("wall/b1")->getComponent<Door>()->number, 1);
    // Only b2 has the override; b1 keeps the 1 from brick, which shows that the two instances do
    // not share a component.
    EXPECT_EQ(s.findByPath("wall/b2")->getComponent<Door>()->number, 9);
    // A reference to the template's own root points at the copy, like every reference inside it.
    EXPECT_EQ(s.findByPath("wall/b2")->getComponent<Door>()->prefab.get(), w);
    // The id was given to the instance entry, so it belongs to the copy in the scene.
    EXPECT_EQ(s.findByPath("user")->getComponent<Door>()->target.get(), w);
}

// ---- files: includes and paths stay inside the asset folder

class SceneFiles : public SceneFixture {
protected:
    // Paths start at the temporary folder and not at the asset folder, so a test can also place a
    // file outside the assets.
    void write(const std::filesystem::path& rel, const std::string& text) {
        const auto p = dir.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // The label is the path below the asset folder. Messages begin with it, so the expected texts
    // do not depend on where the temporary folder is.
    engine::SceneLoadResult loadFile(const std::string& rel) {
        engine::SceneLoadOptions o;
        o.assetRoot = dir.path() / "assets";
        o.label = rel;
        return engine::loadSceneFile(dir.path() / "assets" / rel, o);
    }
    testsupport::TempDir dir;
};

// Include paths start at the asset folder, not at the including file: blocks.json sits in common
// and still writes common/materials.json. The materials are reached twice, once through
// blocks.json and once directly, and this must count neither as a cycle nor as a second material
// called red.
TEST_F(SceneFiles, IncludedFilesAddTemplatesAssetsAndLayers) {
    write("assets/common/blocks.json", R"({"include": ["common/materials.json"], "layers": {"names": {"hookable": 8}},
                                           "templates": {"block": {"layer": "hookable", "components": [{"type": "Block", "material": "red"}]}}})");
    write("assets/common/materials.json",
          R"({"assets": {"material": {"red": {"colour": [1, 0, 0, 1], "texture": "tex/red.png"}}}})");
    // The test material needs the texture file to exist but does not decode it, so any text will
    // do.
    write("assets/tex/red.png", "not really a png");
    write("assets/levels/one.json", R"({"include": ["common/blocks.json", "common/materials.json"],
                                        "objects": [{"instance": "block"}]})");
    auto r = loadFile("levels/one.json");
    ASSERT_TRUE(r.ok()) << r.error();
    GameObject* b = r.get().findByPath("block");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layer(), 8);
    EXPECT_EQ(b->getComponent<Block>()->material->colour, engine::Vec4(1, 0, 0, 1));
}

// The message starts with the path as written in the include, so the reader is sent to the file
// that holds the mistake and not to the scene that was loaded.
TEST_F(SceneFiles, ErrorsInAnIncludedFileNameThatFile) {
    write("assets/common/bad.json", R"({"templates": {"t": {"components": [{"type": "Door", "number": "ten"}]}}})");
    write("assets/levels/one.json", R"({"include": ["common/bad.json"], "objects": []})");
    auto r = loadFile("levels/one.json");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "common/bad.json: template \"t\", component Door, field \"number\": expected 32-bit integer, "
              "found \"ten\"");
}

TEST_F(SceneFiles, PathsThatLeaveTheAssetFolderAreRefused) {
    // Valid scene text on purpose: if one of the paths got through, the load would succeed and the
    // check below would notice.
    write("secret.json", R"({"templates": {"t": {}}})");
    write("assets/levels/dummy.json", "{}");
    // up leads to the parent of the asset folder and inner to a folder within it. Neither path
    // contains "..", so comparing text cannot tell them apart; the links have to be followed
    // first.
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "assets" / "up");
    std::filesystem::create_directory_symlink(dir.path() / "assets" / "levels", dir.path() / "assets" / "inner");
    const std::string outside = (dir.path() / "secret.json").string();
    struct Case {
        std::string include;
        std::string problem;
    } cases[] = {
        {outside, "an absolute path"},
        {"../secret.json", "a path that leaves the asset folder (\"..\")"},
        {"levels/../../secret.json", "a path that leaves the asset folder (\"..\")"},
        {"up/secret.json", "a path through a link that leads out of the asset folder"},
        {"levels/missing.json", "a file that does not exist"},
        {"levels", "a path that is not a regular file"},
        {"", "an empty path"},
    };
    for (const auto& c : cases) {
        // Each round rewrites the same scene with one include. "levels/../../secret.json" begins
        // inside the folder, but its second ".." climbs out, so checking just the start of the
        // path is not enough.
        write("assets/levels/one.json", R"({"include": [")" + c.include + R"("]})");
        auto r = loadFile("levels/one.json");
        ASSERT_FALSE(r.ok()) << c.include;
        EXPECT_EQ(r.error(),
                  "levels/one.json: field \"include[0]\": expected a file path inside the asset folder, "
                  "found \"" +
                      c.include + "\" (" + c.problem + ")")
            << c.include;
    }
    // A link that stays inside the folder is fine.
    write("assets/levels/one.json", R"({"include": ["inner/dummy.json"]})");
    // Neither file has an objects list, so this also shows that the list may be left out.
    auto ok = loadFile("levels/one.json");
    EXPECT_TRUE(ok.ok()) << ok.error();
}

// The chain is one, a, b and back to a. b closes the circle, so the message names b.json, although
// the load began with one.json, which is not part of the cycle.
TEST_F(SceneFiles, IncludeCyclesAndMissingScenesAreReported) {
    write("assets/a.json", R"({"include": ["b.json"]})");
    write("assets/b.json", R"({"include": ["a.json"]})");
    write("assets/levels/one.json", R"({"include": ["a.json"]})");
    auto r = loadFile("levels/one.json");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "b.json: field \"include[0]\": expected a file that does not include itself, found \"a.json\" "
              "(an include cycle)");
    // The scene itself is missing here, so there is no field to name and the message has only the
    // label and the reason.
    auto missing = loadFile("levels/none.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "levels/none.json: the scene file does not exist");
}

// The text is loaded under the name levels/test.json, but that name is only a label and gives
// includes no folder to start from. The include is refused and not looked up in the working
// directory.
TEST_F(SceneFiles, ATextSceneHasNoAssetFolder) {
    auto r = load(R"({"include": ["x.json"]})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "levels/test.json: field \"include[0]\": expected a file path inside the asset folder, found "
              "\"x.json\" (a path, but this scene has no asset folder)");
}

}  // namespace
}  // namespace scenetest
