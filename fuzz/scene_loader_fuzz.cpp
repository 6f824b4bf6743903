// Feeds arbitrary bytes to the scene loader, with every component type, asset kind and block colour
// that the engine and the game register (and a probe type with one field of every kind), paths
// resolved in the shipped asset folder. Whatever the input, loading must end in a scene or in a
// message, never in a crash, a hang or undefined behaviour; a loaded scene must survive cloning its
// templates, playing a few frames and being destroyed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/App.h"
#include "engine/core/AssetKinds.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/BlockColours.h"
#include "engine/scene/SceneLoader.h"
#include "game/GameEvents.h"

namespace {

enum class Kind { a = 0, b = 1 };

struct Asset {
    engine::Vec4 value{0.0f};
};

// One field of every kind the loader reads.
struct Probe : engine::Component {
    int32_t i = 0;
    float f = 0.0f;
    bool b = false;
    std::string s;
    Kind k = Kind::a;
    engine::Vec2 v2{0.0f};
    engine::Vec3 v3{0.0f};
    engine::Quat q = engine::identityRotation();
    std::vector<float> list;
    engine::Ref<engine::GameObject> target;
    engine::Ref<Probe> peer;
    std::vector<engine::Ref<engine::GameObject>> targets;
    std::shared_ptr<Asset> asset;
};

struct Tagged : engine::Component {};

}  // namespace

template <>
struct engine::EnumNames<Kind> {
    static const std::vector<std::pair<const char*, int32_t>>& names() {
        static const std::vector<std::pair<const char*, int32_t>> n{{"a", 0}, {"b", 1}};
        return n;
    }
};

template <>
struct engine::FieldCodec<std::shared_ptr<Asset>> {
    static std::string typeName() { return "asset name"; }
    static void read(const nlohmann::json& j, std::shared_ptr<Asset>& v, FieldReader& r) {
        v = std::static_pointer_cast<Asset>(r.resolveAsset(std::type_index(typeid(Asset)), "asset", j));
    }
    static nlohmann::json write(const std::shared_ptr<Asset>&) { return nullptr; }
    static void remap(std::shared_ptr<Asset>&, const CloneMap&) {}
};

namespace {

void registerTypes() {
    auto& reg = engine::ComponentRegistry::global();
    reg.add<Probe>("Probe")
        .field("i", &Probe::i)
        .field("f", &Probe::f)
        .field("b", &Probe::b)
        .field("s", &Probe::s)
        .field("k", &Probe::k)
        .field("v2", &Probe::v2)
        .field("v3", &Probe::v3)
        .field("q", &Probe::q)
        .field("list", &Probe::list)
        .field("target", &Probe::target)
        .field("peer", &Probe::peer)
        .field("targets", &Probe::targets)
        .field("asset", &Probe::asset);
    reg.add<Tagged>("Tagged").requiresTag("final");
    // {"value": [x, y, z, w], "base": "otherAsset", "file": "path"}
    engine::AssetKinds::global().add<Asset>(
        "asset", [](const std::string&, const nlohmann::json& def, engine::SceneReader& r) -> std::shared_ptr<Asset> {
            auto a = std::make_shared<Asset>();
            if (!def.is_object()) return a;
            if (def.contains("value")) engine::FieldCodec<engine::Vec4>::read(def["value"], a->value, r);
            if (def.contains("base")) {
                std::shared_ptr<Asset> base;
                engine::FieldCodec<std::shared_ptr<Asset>>::read(def["base"], base, r);
            }
            if (def.contains("file")) r.resolvePath(def["file"]);
            return a;
        });
    engine::BlockColours::global().add("Probe",
                                       [](engine::Component& c, const std::string& colour, engine::SceneReader& r) {
                                           auto& p = static_cast<Probe&>(c);
                                           p.s = colour;
                                           if (colour == "bad") r.failText("a colour", "\"bad\"");
                                       });
}

// The phone's services for the frames a loaded scene plays: saved progress in memory, haptics that
// record, a silent audio device.
struct Services {
    engine::PreferenceStore store;
    engine::Haptics haptics;
    engine::AudioDevice audio;
    Services() {
        engine::PreferenceStore::setCurrent(&store);
        engine::Haptics::setCurrent(&haptics);
        engine::AudioDevice::setCurrent(&audio);
    }
};

constexpr int kFramesPlayed = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Services* services = [] {
        engine::Log::setSink({});
        app::registerComponentTypes();
        registerTypes();
        return new Services;  // lives as long as the process: components may reach it at exit
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::SceneLoadOptions options;
    options.assetRoot = HOOKRUN_ASSET_DIR;
    options.buildIndex = 0;
    engine::SceneLoadResult r = engine::loadSceneText(text, "fuzz.json", options);
    if (r.ok()) {
        {
            engine::Scene& s = r.get();
            std::vector<const engine::GameObject*> templates;
            for (const auto& [name, t] : s.templates()) templates.push_back(t.get());
            for (const auto* t : templates) s.instantiate(*t);
        }
        services->store.openInMemory([](const std::string&) {});
        engine::Runtime runtime;
        runtime.setScene(r.take());
        for (int i = 0; i < kFramesPlayed; ++i) runtime.frame(1.0 / 60.0);
    } else if (r.error().empty()) {
        __builtin_trap();  // a rejected scene always says why
    }
    GameEvents::clear();
    engine::Log::clear();
    return 0;
}
