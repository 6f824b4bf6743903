#pragma once
// Small component types and an asset kind registered for the scene tests, plus a fixture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneLoader.h"

namespace scenetest {

enum class Mode { range = 0, rate = 1, power = 2 };

// A gate-like component with one field of every kind a level sets.
struct Door : engine::Component {
    int32_t number = 0;
    float step = 1.0f;
    bool open = false;
    std::string label;
    Mode mode = Mode::range;
    engine::Vec3 offset{0.0f};
    engine::Quat turn = engine::identityRotation();
    std::vector<int32_t> prices;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::GameObject> prefab;
    engine::Ref<Door> twin;
    std::vector<engine::Ref<engine::GameObject>> list;
    int awakes = 0;  // runtime state, never copied
    void Awake() override { ++awakes; }
};

// Finds the object tagged "final" when it wakes up, and needs one.
struct Finder : engine::Component {
    engine::GameObject* found = nullptr;
    void Awake() override { found = scene().findWithTag("final"); }
};

struct Material {
    std::string name;
    engine::Vec4 colour{1.0f};
    std::shared_ptr<Material> base;
};
using MaterialPtr = std::shared_ptr<Material>;

// A block with a colour name and a material, set by the block colour function.
struct Block : engine::Component {
    std::string colour;
    MaterialPtr material;
    int32_t hits = 0;
};

void registerTypes();

// Silences the log, registers the types; `load` reads a scene from text.
class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() {
        engine::Log::setSink({});
        engine::Log::clear();
        registerTypes();
    }
    static engine::SceneLoadResult load(const std::string& text, const std::string& label = "levels/test.json",
                                        const engine::SceneLoadOptions& o = {}) {
        return engine::loadSceneText(text, label, o);
    }
    engine::Runtime runtime;
};

}  // namespace scenetest

template <>
struct engine::EnumNames<scenetest::Mode> {
    static const std::vector<std::pair<const char*, int32_t>>& names() {
        static const std::vector<std::pair<const char*, int32_t>> n{{"range", 0}, {"rate", 1}, {"power", 2}};
        return n;
    }
};

template <>
struct engine::FieldCodec<scenetest::MaterialPtr> {
    static std::string typeName() { return "material name"; }
    static void read(const nlohmann::json& j, scenetest::MaterialPtr& v, FieldReader& r) {
        v = std::static_pointer_cast<scenetest::Material>(
            r.resolveAsset(std::type_index(typeid(scenetest::Material)), "material", j));
    }
    static nlohmann::json write(const scenetest::MaterialPtr& v) {
        return v ? nlohmann::json(v->name) : nlohmann::json();
    }
    static void remap(scenetest::MaterialPtr&, const CloneMap&) {}
};
