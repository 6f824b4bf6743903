/*
 * Turns the command line into Options, or into an exit code with text to print. parseOptions
 * declares the options to CLI11, whose validators (numberIn) check single values during the parse,
 * then makes the checks that need to know whether an option was given at all. The Options methods
 * work out the run length, level index and report target on demand from the stored fields, so they
 * follow later changes to those fields.
 */
#include "app/Options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

#include <CLI/CLI.hpp>

namespace app {

namespace {
constexpr int32_t kMinSide = 16;
constexpr int32_t kMaxSide = 8192;

// "540x960" -> width, height; an error text otherwise.
std::string parseSize(const std::string& text, int32_t& w, int32_t& h) {
    // At most five digits a side keeps std::stoi within range; the real limits are tested after
    // it.
    static const std::regex form(R"(^([0-9]{1,5})[xX]([0-9]{1,5})$)");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return "--size: expected WIDTHxHEIGHT in pixels (like 540x960), found \"" + text + "\"";
    // Both sides are written before the range check, so after an error they may hold refused
    // values; parseOptions then drops the whole Options.
    w = std::stoi(m[1].str());
    h = std::stoi(m[2].str());
    if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide)
        return "--size: each side must be " + std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) +
               " pixels, found \"" + text + "\"";
    return {};
}
std::string plain(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return std::to_string(v);
}

// A number option with a message that says what was expected. `whole`: an integer; `what`: its unit.
CLI::Validator numberIn(double lo, double hi, bool whole, const std::string& what) {
    // An empty result means the text is accepted. The bounds are captured by value because the
    // validator is used after numberIn has returned.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const std::string expected = std::string("expected ") + (whole ? "a whole number" : "a number") +
                                         (what.empty() ? "" : " of " + what) + " from " + plain(lo) + " to " +
                                         plain(hi) + ", found \"" + text + "\"";
            // Up to 15 digits: exact in a double, and more than any bound here needs.
            static const std::regex wholeForm(R"(^[0-9]{1,15}$)");
            // Accepts "5", "5." and ".5", but no sign, exponent, blank or "nan", all of which
            // std::stod would take.
            static const std::regex anyForm(R"(^[0-9]{1,15}(\.[0-9]*)?$|^\.[0-9]+$)");
            if (!std::regex_match(text, whole ? wholeForm : anyForm)) return expected;
            const double v = std::stod(text);
            if (v < lo || v > hi) return expected;
            return {};
        },
        whole ? "INT" : "NUMBER");
}
}  // namespace

// An explicit frame count wins over a time. At 60 fps, 2.5 seconds gives 150 frames, a plain
// headless run 1800 and a screenshot run 60; a run with both --headless and --screenshot uses the
// screenshot length.
std::optional<int64_t> Options::plannedFrames() const {
    if (frames) return *frames;
    const bool windowed = !headless && screenshot.empty();
    if (!seconds && windowed) return std::nullopt;
    const double s = seconds ? *seconds : !screenshot.empty() ? kScreenshotSeconds : kDefaultSeconds;
    return static_cast<int64_t>(std::llround(s * fps));
}

std::optional<int64_t> Options::levelIndex() const {
    // An empty level does not match, so it is not read as index 0.
    static const std::regex digits(R"(^[0-9]+$)");
    if (!std::regex_match(level, digits)) return std::nullopt;
    // Leading zeros do not count toward the length: "007" has one significant digit. For "000" the
    // search finds nothing, and min() turns npos into the size, leaving zero digits.
    const size_t first = std::min(level.find_first_not_of('0'), level.size());
    // Any 18-digit number fits in int64_t, so std::stoll below cannot overflow.
    if (level.size() - first > 18) return std::numeric_limits<int64_t>::max();
    return std::stoll(level);
}

std::optional<std::string> Options::reportTarget() const {
    if (report) return report;
    if (headless) return std::string("-");
    return std::nullopt;
}

ParseOutcome parseOptions(int argc, const char* const* argv) {
    Options o;
    CLI::App cli{
        "hookrun: a runner whose hand throws a hook at block walls.\n"
        "Without --headless it opens a window; headless it plays with no window or sound and prints a JSON report.",
        "hookrun"};
    std::string size;
    // Frames and seconds go into plain locals and are copied only when count() shows they were
    // given, so that --frames 0 stays distinct from no --frames.
    int64_t frames = 0;
    double seconds = 0.0;

    cli.add_flag("--headless", o.headless, "No window and no sound device; print a JSON report");
    auto* framesOpt = cli.add_option("--frames", frames, "Frames to run")->check(numberIn(0, 1e9, true, "frames"));
    auto* secondsOpt = cli.add_option("--seconds", seconds, "Real seconds to run (headless default: 30)")
                           ->check(numberIn(0, 1e7, false, "seconds"));
    // Giving both is a parse error, so plannedFrames never has to settle a conflict between them
    // on a parsed command line.
    framesOpt->excludes(secondsOpt);
    // The lower bound of 1 rules out a zero rate, which would leave 1/F without a finite value.
    cli.add_option("--fps", o.fps, "Headless frames per second: each frame advances 1/F real seconds (default 60)")
        ->check(numberIn(1, 1000, false, "frames per second"));
    cli.add_option("--seed", o.seed, "Seed of the scene's random draws (default 1)")->check(numberIn(0, 1e12, true, ""));
    auto* dataDirOpt = cli.add_option("--data-dir", o.dataDir,
                                      "Folder of the saved progress (default: the user's data folder)");
    cli.add_option("--report", o.report, "Write the JSON report to FILE, or - for stdout (headless default: -)");
    cli.add_option("--input", o.inputScript, "JSON input script of timed pointer, key and call actions")
        ->check(CLI::ExistingFile);
    auto* levelOpt = cli.add_option("--level", o.level,
                                    "Level to play: a build index of the scene list (INDEX, digits only; it becomes the "
                                    "saved level) or a scene file (PATH)");
    cli.add_flag("--autoplay", o.autoplay,
                 "Tap start and steer toward the block structures; stop 3 s of game time after the level is won, "
                 "once its prize is saved");
    cli.add_option("--screenshot", o.screenshot, "Render offscreen and write the last frame to FILE (PNG)");
    cli.add_option("--size", size, "Window or render size WIDTHxHEIGHT in pixels (default 540x960)");

    cli.footer(
        "How to play: tap the screen to start; drag sideways (mouse or finger) to steer the runner, the hand\n"
        "throws its hook by itself. The cards on the start screen buy upgrades when the money covers them.\n"
        "Developer keys: C plays the level-complete sequence, F the level-fail sequence, Space adds 10000\n"
        "money; Escape or closing the window quits.\n"
        "Input scripts (--input) and the JSON report are described in README.md, under \"Input scripts\"\n"
        "and \"The report\".");

    ParseOutcome out;
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a help request by throwing too, with exit code 0, so it has to be told
        // apart from real errors here.
        if (e.get_exit_code() == 0) {  // --help
            out.output = cli.help();
            return out;
        }
        // Replaces CLI11's various error codes with the single code for a bad command line.
        out.exitCode = 2;
        out.output = std::string("hookrun: ") + e.what() + "\nRun with --help for more information.";
        return out;
    }
    if (framesOpt->count()) o.frames = frames;
    if (secondsOpt->count()) o.seconds = seconds;
    if (!size.empty()) {
        if (std::string err = parseSize(size, o.width, o.height); !err.empty()) {
            out.exitCode = 2;
            out.output = "hookrun: " + err + "\nRun with --help for more information.";
            return out;
        }
    }
    // An empty name would otherwise look like no --level at all, and loadLevel would quietly start
    // the default scene.
    if (levelOpt->count() && o.level.empty()) {
        out.exitCode = 2;
        out.output = "hookrun: --level: expected a scene file or a build index\nRun with --help for more information.";
        return out;
    }
    // An empty dataDir stands for the user's default folder, so an empty argument, such as an
    // unset shell variable in quotes, would send the progress there unnoticed.
    if (dataDirOpt->count() && o.dataDir.empty()) {
        out.exitCode = 2;
        out.output =
            "hookrun: --data-dir: expected a folder for the saved progress, found an empty name\n"
            "Run with --help for more information.";
        return out;
    }
    if (o.report && o.report->empty()) {
        out.exitCode = 2;
        out.output = "hookrun: --report: expected a file name or -\nRun with --help for more information.";
        return out;
    }
    // Set only after every check has passed; each early return above leaves `options` empty, which
    // tells the caller not to run.
    out.options = std::move(o);
    return out;
}

}  // namespace app
