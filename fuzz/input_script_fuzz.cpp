// Feeds arbitrary bytes to the input-script reader as a script file. Whatever the file holds, reading
// it must end in a script or in a message, never in a crash, a hang or undefined behaviour; a script
// that is read has its calls checked against the engine's and the game's registry and is played on an
// empty scene up to its last action (a bounded number of frames).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/App.h"
#include "app/HeadlessDriver.h"
#include "app/InputScript.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace {

constexpr double kFps = 60.0;
constexpr int64_t kMostFramesPlayed = 240;

// A private folder for the one script file that every input is written to.
const std::filesystem::path& scriptFile() {
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "hookrun-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern) / "script.json";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::setSink({});
        app::registerComponentTypes();
        return true;
    }();
    (void)ready;
    const std::filesystem::path& file = scriptFile();
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    app::InputScriptResult loaded = app::loadInputScript(file);
    if (!loaded.script) {
        if (loaded.error.empty()) __builtin_trap();  // a refused script always says why
        engine::Log::clear();
        return 0;
    }
    const std::string bad = app::checkCalls(*loaded.script, engine::ComponentRegistry::global(), "fuzz.json");
    int64_t lastFrame = 0;
    for (const app::InputAction& a : loaded.script->actions) {
        const int64_t frame = app::frameOfTime(a.t, kFps);
        if (frame < 0) __builtin_trap();  // times are never negative
        if (frame > lastFrame) lastFrame = frame;
    }
    if (bad.empty()) {
        engine::Runtime runtime;
        runtime.setScene(std::make_unique<engine::Scene>("empty"));
        app::HeadlessDriver driver(runtime, kFps);
        driver.setScript(std::move(*loaded.script));
        driver.run(std::min(lastFrame + 1, kMostFramesPlayed));
    }
    engine::Log::clear();
    return 0;
}
