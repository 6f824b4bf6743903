/*
 * Gathers the state of a finished or paused run into one JSON object and writes it as text.
 * buildReport reads the runtime, the preference store, the haptics and audio recorders, and the
 * process-wide log and game events, and calls snapshotSingletons for the scene's part. Writing is
 * a separate step, so writeReport needs nothing but the finished JSON and can send it to a stream
 * or a file.
 */
#include "app/Report.h"

#include <fstream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameEvents.h"

namespace app {

namespace {
// Narrows to float first, so times pass through the same reportFloat conversion as the other float
// values of the report.
double seconds(double s) { return engine::reportFloat(static_cast<float>(s)); }
}  // namespace

nlohmann::json snapshotSingletons(const engine::Scene& scene) {
    nlohmann::json out = nlohmann::json::object();
    scene.visitAll([&](engine::GameObject& o) {
        for (const auto& c : o.components()) {
            const engine::ComponentType* type = c->type();
            // The null test must come first, since a component may have no type. When two
            // components share a singleton type, the first one visited is kept and later ones are
            // skipped.
            if (!type || !type->isSingleton() || out.contains(type->name())) continue;
            out[type->name()] = type->snapshot(*c);
        }
    });
    return out;
}

nlohmann::json buildReport(const RunFacts& facts, engine::Runtime& runtime, const engine::PreferenceStore& store,
                           const engine::Haptics& haptics, const engine::AudioDevice& audio) {
    const engine::TimeState& t = runtime.time();
    nlohmann::json r;
    r["format"] = kReportFormat;
    r["mode"] = facts.mode;
    r["frames"] = facts.frames;
    r["physicsSteps"] = t.physicsSteps;
    r["simulatedSeconds"] = seconds(t.time);
    r["realSeconds"] = seconds(t.realtime);
    r["wallSeconds"] = seconds(facts.wallSeconds);
    r["fps"] = facts.fps;
    r["seed"] = facts.seed;
    // Without a level the key is still present, with null as its value.
    r["level"] = facts.level ? nlohmann::json(*facts.level) : nlohmann::json(nullptr);
    r["scene"] = {{"name", runtime.scene().name()}, {"buildIndex", runtime.scene().buildIndex()}};
    r["timeScale"] = engine::reportFloat(t.timeScale);
    r["log"] = engine::Log::lines();

    // Created as an array explicitly: a default json value is null, so a run with no events would
    // otherwise print null instead of [].
    nlohmann::json events = nlohmann::json::array();
    for (const auto& e : GameEvents::events()) events.push_back(GameEvents::toJson(e));
    r["events"] = std::move(events);

    r["singletons"] = snapshotSingletons(runtime.scene());

    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& e : store.allEntries()) {
        // Only Int entries keep their integer value; every other type is read from floatValue.
        if (e.type == engine::PreferenceType::Int) prefs[e.key] = e.intValue;
        else prefs[e.key] = engine::reportFloat(e.floatValue);
    }
    r["preferences"] = std::move(prefs);

    nlohmann::json requests = nlohmann::json::array();
    for (const auto& q : haptics.requests()) requests.push_back(engine::hapticTypeName(q.type));
    r["haptics"] = {
        {"enabled", haptics.isEnabled()}, {"played", haptics.playedCount()}, {"requests", std::move(requests)}};

    // What was played is recorded headless too, so a run shows what a window run would let you hear.
    nlohmann::json sounds = nlohmann::json::array();
    for (const engine::AudioEvent& e : audio.events()) sounds.push_back(e);
    // A null output means there is no audio output; the counts and the events are reported either
    // way.
    r["sounds"] = {{"output", audio.hasOutput() ? nlohmann::json(audio.outputName()) : nlohmann::json(nullptr)},
                   {"plays", audio.playCount()},
                   {"stops", audio.stopCount()},
                   {"events", std::move(sounds)}};
    return r;
}

bool writeReport(const nlohmann::json& report, const std::string& target, std::ostream& out, std::ostream& err) {
    // Log lines may carry bytes that are not UTF-8 (a level's names); they print as U+FFFD.
    const std::string text = report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (target == "-") {
        out << text << '\n';
        // Flushing before the state is tested lets a write error that buffering had held back show
        // in the result.
        out.flush();
        return static_cast<bool>(out);
    }
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file << text << '\n';
    // Closing flushes the buffer, so the test below covers a failed open, write or final flush
    // alike. Testing before the close could miss an error such as a full disk.
    file.close();
    if (!file) {
        err << "hookrun: cannot write the report to " << target << '\n';
        return false;
    }
    return true;
}

}  // namespace app
