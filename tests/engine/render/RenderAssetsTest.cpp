// Render asset definitions from a scene file's "assets" section.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/render/RenderAssets.h"

namespace engine {
namespace {

using nlohmann::json;

// Stands in for the scene loader: collects messages, resolves paths in the test folder and named
// textures from a map.
class FakeReader : public SceneReader {
public:
    // Every failure in the order it was reported. This list is also the only failure state, so
    // `failed` just asks whether it is empty.
    std::vector<std::string> messages;
    std::map<std::string, TexturePtr> textures;
    // Taken from a macro that the build has to define. File names in the definitions are resolved
    // against this folder.
    std::filesystem::path root = HOOKRUN_TEST_DIR;

    // Writes the value as JSON, so a string appears in quotes in the message. The text version
    // below adds its words as they are.
    void fail(const std::string& expected, const json& found) override {
        messages.push_back("expected " + expected + ", found " + found.dump());
    }
    void failText(const std::string& expected, const std::string& found) override {
        messages.push_back("expected " + expected + ", found " + found);
    }
    bool failed() const override { return !messages.empty(); }
    const std::filesystem::path& assetRoot() const override { return root; }
    // Accepts regular files only, so a folder of that name is reported like a missing file. The
    // value must be a JSON string, because `get` throws on other types.
    std::optional<std::filesystem::path> resolvePath(const json& relative) override {
        const auto p = root / relative.get<std::string>();
        if (std::filesystem::is_regular_file(p)) return p;
        fail("an existing file", relative);
        return std::nullopt;
    }
    // Layers, objects and components are not needed by asset definitions here, so these lookups
    // find nothing and report nothing.
    std::optional<int32_t> layerByName(const std::string&) const override { return std::nullopt; }
    GameObject* resolveObject(const json&) override { return nullptr; }
    Component* resolveComponent(const json&, const std::string&, const std::function<bool(const Component*)>&) override {
        return nullptr;
    }
    std::shared_ptr<void> resolveAsset(std::type_index type, const std::string& kind, const json& ref) override {
        // The order matters: `is_string` guards `get`, and `count` comes before the map's
        // operator[], which would insert an empty texture under an unknown name.
        if (type == std::type_index(typeid(Texture)) && kind == "texture" && ref.is_string() &&
            textures.count(ref.get<std::string>()))
            return textures[ref.get<std::string>()];
        fail("the name of a " + kind + " asset", ref);
        return nullptr;
    }
    // Bytes asked for, in order; a request past `budget` is refused.
    std::vector<uint64_t> reserved;
    // The default is the largest value, so a reader refuses nothing until a test lowers it.
    uint64_t budget = UINT64_MAX;
    bool reserveAssetBytes(uint64_t bytes, const std::string& what) override {
        // Noted before the check, so refused requests appear in the list too. Each request is
        // compared with the budget on its own, not with a running total.
        reserved.push_back(bytes);
        if (bytes <= budget) return true;
        failText("within the budget", what);
        return false;
    }
    // Joins the messages one to a line, for searching and for the output of a failed check.
    std::string all() const {
        std::string s;
        for (const auto& m : messages) s += m + "\n";
        return s;
    }
};

TEST(RenderAssetsTest, MaterialWithEveryField) {
    FakeReader r;
    r.textures["belt"] = makeStripeTexture(8, 2, {1, 1, 1, 1}, {0, 0, 0, 1});
    // Fractions such as 0.5 and 0.25 are exact in binary, so the loaded values can be compared
    // without a tolerance.
    const json def = {{"color", {0.5, 0.25, 1, 1}},   {"mainTexture", "belt"},
                      {"mainTextureScale", {1, 4}},   {"mainTextureOffset", {0, 0.5}},
                      {"emissionColor", {1, 0.5, 0}}, {"keywords", {"_EMISSION"}},
                      {"renderQueue", 3002}};
    MaterialPtr m = loadMaterialAsset("Belt", def, r);
    ASSERT_TRUE(m) << r.all();
    EXPECT_EQ(m->name, "Belt");
    EXPECT_EQ(m->color, glm::vec4(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(m->mainTexture, r.textures["belt"]);
    EXPECT_EQ(m->mainTextureScale, glm::vec2(1, 4));
    EXPECT_EQ(m->mainTextureOffset, glm::vec2(0, 0.5f));
    EXPECT_EQ(m->emissionColor, glm::vec3(1, 0.5f, 0));
    EXPECT_TRUE(m->emissive());
    EXPECT_EQ(m->renderQueue, 3002);

    // An empty definition is valid and gives a material with the default queue and no texture.
    FakeReader plain;
    MaterialPtr d = loadMaterialAsset("Plain", json::object(), plain);
    ASSERT_TRUE(d) << plain.all();
    EXPECT_EQ(d->renderQueue, 2000);
    EXPECT_FALSE(d->mainTexture);
}

TEST(RenderAssetsTest, TexturesFromFileAndPatterns) {
    FakeReader r;
    // The name given to the loader wins over the file's name, unlike a texture loaded straight
    // from a path.
    TexturePtr file = loadTextureAsset("ref", {{"file", "reference_scene.png"}, {"filter", "nearest"}}, r);
    ASSERT_TRUE(file) << r.all();
    EXPECT_EQ(file->width(), 128);
    EXPECT_EQ(file->filter, TextureFilter::Nearest);
    EXPECT_EQ(file->name, "ref");

    TexturePtr checker = loadTextureAsset(
        "check",
        {{"checker", {{"size", 16}, {"cells", 4}, {"a", {1, 0, 0, 1}}, {"b", {0, 0, 1, 1}}}}, {"wrap", "clamp"}}, r);
    ASSERT_TRUE(checker) << r.all();
    EXPECT_EQ(checker->width(), 16);
    EXPECT_EQ(checker->wrap, TextureWrap::Clamp);
    // Row 15 is the bottom of the 16-pixel picture, and the bottom-left cell has colour a, which
    // is red here.
    EXPECT_EQ(checker->image.pixel(0, 15)[0], 255);

    TexturePtr solid = loadTextureAsset("white", {{"solid", {1, 1, 1, 1}}}, r);
    ASSERT_TRUE(solid) << r.all();

    // An inline definition inside a material.
    MaterialPtr m = loadMaterialAsset("Road", {{"mainTexture", {{"stripes", {{"bands", 2}}}}}}, r);
    ASSERT_TRUE(m) << r.all();
    ASSERT_TRUE(m->mainTexture);
    EXPECT_EQ(m->mainTexture->width(), 64);
}

TEST(RenderAssetsTest, MeshesAreSharedBuiltInsOrCopiesWithBlendShapes) {
    FakeReader r;
    MeshPtr box = loadMeshAsset("block", {{"builtin", "Box"}}, r);
    ASSERT_TRUE(box) << r.all();
    // This compares pointers, not contents.
    EXPECT_EQ(box, builtInMesh("Box"));  // the same mesh for every block: they batch together

    MeshPtr rope = loadMeshAsset(
        "rope",
        {{"builtin", "Cylinder"}, {"blendShapes", {{{"name", "fill"}, {"scale", {2, 1, 2}}, {"offset", {0, 1, 0}}}}}},
        r);
    ASSERT_TRUE(rope) << r.all();
    // Blend shapes need a separate mesh: adding them to the shared cylinder would change every
    // other user of it, which the next check rules out.
    EXPECT_NE(rope, builtInMesh("Cylinder"));
    EXPECT_EQ(builtInMesh("Cylinder")->blendShapeCount(), 0);
    ASSERT_EQ(rope->blendShapeCount(), 1);
    EXPECT_EQ(rope->blendShapes[0].name, "fill");
    EXPECT_EQ(rope->validate(), "");
    std::vector<glm::vec3> p, n;
    // At full weight a vertex lands on its scaled and shifted place: x and z double, while y keeps
    // its scale of 1 and rises by 1.
    rope->applyBlendShapes({100.0f}, p, n);
    const glm::vec3 p0 = rope->positions[0];
    EXPECT_EQ(p[0], glm::vec3(p0.x * 2, p0.y + 1, p0.z * 2));
}

TEST(RenderAssetsTest, BadDefinitionsAreReportedWithTheFieldAndNothingIsMade) {
    struct Case {
        const char* kind;
        json def;
        const char* expected;  // part of the message
    };
    // Covers unknown fields, wrong types, values out of range, missing files and conflicting
    // sources. The expected text names the asset or field, so an author can find the faulty entry.
    const Case cases[] = {
        {"material", {{"colour", {1, 0, 0, 1}}}, "material \"X\" field among \"color\""},
        {"material", {{"color", "red"}}, "material \"X\" field \"color\": array of 4 numbers"},
        {"material", {{"renderQueue", 3000.5}}, "field \"renderQueue\": 32-bit integer"},
        {"material", {{"mainTexture", "nothing"}}, "the name of a texture asset"},
        {"material", {{"keywords", "_EMISSION"}}, "field \"keywords\": array of string"},
        {"material", json::array(), "material \"X\" definition (an object)"},
        {"texture", json::object(), "exactly one of \"file\""},
        {"texture", {{"solid", {1, 1, 1, 1}}, {"file", "a.png"}}, "found 2 of them"},
        {"texture", {{"file", "missing.png"}}, "an existing file"},
        {"texture", {{"file", "CMakeLists.txt"}}, "a readable PNG file"},
        {"texture", {{"solid", {1, 1}}}, "\"solid\": array of 4 numbers"},
        {"texture", {{"solid", {1, 1, 1, 1}}, {"wrap", "mirror"}}, "\"repeat\" or \"clamp\""},
        {"texture", {{"checker", {{"size", 100000}}}}, "size from 1 to 4096"},
        {"texture", {{"checker", {{"cells", 0}}}}, "size from 1 to 4096 and cells from 1 to size"},
        {"mesh", {{"builtin", "Teapot"}}, "one of \"Box\", \"Plane\""},
        {"mesh", json::object(), "field \"builtin\": one of"},
        {"mesh", {{"builtin", "Box"}, {"blendShapes", {{{"scale", 2}}}}}, "blend shape 0 field \"scale\": array of 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.def.dump());
        // A new reader for each case, so a message from an earlier row cannot satisfy this one.
        FakeReader r;
        // The three loaders return different pointer types, so only whether something was made is
        // kept.
        bool made = false;
        if (std::string(c.kind) == "material") made = loadMaterialAsset("X", c.def, r) != nullptr;
        else if (std::string(c.kind) == "texture") made = loadTextureAsset("X", c.def, r) != nullptr;
        else made = loadMeshAsset("X", c.def, r) != nullptr;
        EXPECT_FALSE(made);
        ASSERT_FALSE(r.messages.empty());
        // Searches all messages together, because a definition may cause more than one and their
        // order is not part of the check.
        EXPECT_NE(r.all().find(c.expected), std::string::npos) << r.all();
    }
}

// A picture's decoded size is asked for before its pixels are made, from a file as from a pattern.
TEST(RenderAssetsTest, DecodedTexturesAskTheLevelsBudgetFirst) {
    FakeReader r;
    ASSERT_TRUE(loadTextureAsset("ref", {{"file", "reference_scene.png"}}, r)) << r.all();
    ASSERT_TRUE(loadTextureAsset("check", {{"checker", {{"size", 16}, {"cells", 4}}}}, r)) << r.all();
    // Width times height times 4 bytes for each pixel. The height is read from a third load, which
    // makes its own request, and that is why the expected list ends with `png` again.
    const uint64_t png =
        128u * static_cast<uint64_t>(loadTextureAsset("again", {{"file", "reference_scene.png"}}, r)->height()) * 4u;
    EXPECT_EQ(r.reserved, (std::vector<uint64_t>{png, 16u * 16u * 4u, png}));

    FakeReader tight;
    // Too small for either picture: the stripes alone need 64 * 64 * 4 = 16384 bytes.
    tight.budget = 1000;
    EXPECT_FALSE(loadTextureAsset("ref", {{"file", "reference_scene.png"}}, tight));
    // The first message must be the refusal itself. For a file it names both the texture and the
    // file, and for a pattern the texture and the kind of pattern.
    EXPECT_EQ(tight.messages.front(), "expected within the budget, found texture \"ref\" (reference_scene.png)");
    EXPECT_FALSE(loadTextureAsset("check", {{"stripes", {{"size", 64}, {"bands", 4}}}}, tight));
    EXPECT_EQ(tight.messages.back(), "expected within the budget, found texture \"check\" stripes");
}

}  // namespace
}  // namespace engine
