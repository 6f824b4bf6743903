#pragma once
// The command line of hookrun.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::optional<int64_t> frames;      // --frames N
    std::optional<double> seconds;      // --seconds S (real seconds at --fps)
    double fps = 60.0;                  // headless: real delta per frame is 1/fps
    uint64_t seed = 1;                  // seed of every scene's random draws
    std::string dataDir;                // preference store folder; empty: the user's default folder
    std::optional<std::string> report;  // file, or "-" for stdout
    std::string inputScript;            // JSON list of timed actions
    std::string level;                  // a scene file, or a build index of the scene list
    bool autoplay = false;
    std::string screenshot;  // PNG written after the last frame
    int32_t width = 540;     // --size WxH
    int32_t height = 960;

    // Headless runs without --frames or --seconds play this long.
    static constexpr double kDefaultSeconds = 30.0;
    // --screenshot without a length captures the frame after this much time.
    static constexpr double kScreenshotSeconds = 1.0;

    // The frames to run: --frames, else --seconds x fps rounded, else the default length (none in a
    // window, which runs until it is closed).
    std::optional<int64_t> plannedFrames() const;
    // --level given as digits only: a build index of the scene list. One too large for any list
    // comes back as the largest int64_t, so that it is refused as out of range, not read as a file.
    std::optional<int64_t> levelIndex() const;
    // Where the report goes: --report, else "-" in headless runs, else nowhere.
    std::optional<std::string> reportTarget() const;
};

struct ParseOutcome {
    std::optional<Options> options;  // set when the program should run
    int exitCode = 0;                // otherwise: 0 after --help, 2 for a bad command line
    std::string output;              // help text (stdout) or the error message (stderr)
};

ParseOutcome parseOptions(int argc, const char* const* argv);

}  // namespace app
