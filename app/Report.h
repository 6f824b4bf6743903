#pragma once
// The JSON report of a run (format documented in the README, "Headless runs").
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Runtime;
class Scene;
class PreferenceStore;
class Haptics;
class AudioDevice;
}  // namespace engine

namespace app {

// Bumped when a key changes meaning or goes away; new keys may appear without a bump.
inline constexpr int kReportFormat = 1;

struct RunFacts {
    int64_t frames = 0;        // frames this run stepped
    double wallSeconds = 0.0;  // real time the run took on this machine
    double fps = 60.0;
    uint64_t seed = 1;
    std::optional<std::string> level;  // --level as given
    std::string mode = "headless";     // "headless", "window" or "screenshot"
};

// Every singleton component of the scene (active or not), by type name: its registered fields.
nlohmann::json snapshotSingletons(const engine::Scene& scene);

nlohmann::json buildReport(const RunFacts& facts, engine::Runtime& runtime, const engine::PreferenceStore& store,
                           const engine::Haptics& haptics, const engine::AudioDevice& audio);

// Writes the report to `target` ("-": `out`), indented, with a final newline. False (and a line on
// `err`) when the file cannot be written.
bool writeReport(const nlohmann::json& report, const std::string& target, std::ostream& out, std::ostream& err);

}  // namespace app
