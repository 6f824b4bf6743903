/*
 * Checks the command line parser: the values it reads, the defaults it derives and the messages
 * for bad input. A helper turns a list of strings into an argument array and returns the outcome,
 * which holds either the options or an output text with an exit code. Several results are derived
 * by methods rather than stored, such as the number of frames, the report target and the level
 * index, so the tests ask those methods. Help and errors both leave the options empty, and the
 * exit code tells them apart: 0 for help, 2 for a bad command line.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// The first argument is the program name, as in main. The pointers refer to the strings in the
// local vector, so that vector must not change after they are collected.
app::ParseOutcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "hookrun");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return app::parseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, EveryOptionIsRead) {
    const auto r = parse({"--headless", "--frames", "120", "--fps", "30", "--seed", "7", "--data-dir", "save",
                          "--report", "out.json", "--level", "levels/one.json", "--autoplay", "--size", "720x1280"});
    ASSERT_TRUE(r.options) << r.output;
    const app::Options& o = *r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.plannedFrames(), 120);
    EXPECT_EQ(o.fps, 30.0);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.dataDir, "save");
    EXPECT_EQ(o.reportTarget(), "out.json");
    EXPECT_EQ(o.level, "levels/one.json");
    // A path has no index; the empty optional is what tells the two forms of the level option
    // apart.
    EXPECT_EQ(o.levelIndex(), std::nullopt);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
}

TEST(Options, LengthAndReportDefaults) {
    // An empty frames value means that the run has no planned end, and an empty report value means
    // that no report is written.
    struct Case {
        std::vector<std::string> args;
        std::optional<int64_t> frames;
        std::optional<std::string> report;
    };
    // The length is seconds times frames per second: 1.5 * 60 = 90 and 2 * 24 = 48. Headless alone
    // brings a length and a report to standard output. Zero frames is a length of its own and must
    // not be taken for "not given".
    const Case cases[] = {
        {{"--headless"}, 1800, "-"},  // 30 s at 60 frames per second
        {{"--headless", "--fps", "50"}, 1500, "-"},
        {{"--headless", "--seconds", "1.5"}, 90, "-"},
        {{"--headless", "--seconds", "2", "--fps", "24"}, 48, "-"},
        {{"--headless", "--frames", "0"}, 0, "-"},
        {{}, std::nullopt, std::nullopt},  // a window runs until it is closed
        {{"--seconds", "3"}, 180, std::nullopt},
        {{"--report", "-"}, std::nullopt, "-"},
        {{"--screenshot", "shot.png"}, 60, std::nullopt},  // the frame after one second
        {{"--screenshot", "shot.png", "--frames", "5"}, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.args);
        ASSERT_TRUE(r.options) << r.output;
        EXPECT_EQ(r.options->plannedFrames(), c.frames) << testing::PrintToString(c.args);
        EXPECT_EQ(r.options->reportTarget(), c.report) << testing::PrintToString(c.args);
    }
}

TEST(Options, LevelIsAnIndexOrAPath) {
    EXPECT_EQ(parse({"--level", "0"}).options->levelIndex(), 0);
    EXPECT_EQ(parse({"--level", "12"}).options->levelIndex(), 12);
    EXPECT_EQ(parse({"--level", "1.json"}).options->levelIndex(), std::nullopt);
    // A sign makes the text something other than plain digits, so it is treated as a path and not
    // as a negative index.
    EXPECT_EQ(parse({"--level", "-1"}).options->levelIndex(), std::nullopt);
    EXPECT_EQ(parse({"--level", "007"}).options->levelIndex(), 7);
    // Digits are an index however many there are, so a huge one is refused as out of range later,
    // never opened as a file of that name.
    EXPECT_EQ(parse({"--level", "999999999999"}).options->levelIndex(), 999999999999);
    // Leading zeros do not count towards an overflow: 25 digits still give 1. The 23 digits in the
    // next line do exceed 64 bits and stop at the largest value instead of wrapping round to an
    // index that might exist.
    EXPECT_EQ(parse({"--level", "0000000000000000000000001"}).options->levelIndex(), 1);
    EXPECT_EQ(parse({"--level", "99999999999999999999999"}).options->levelIndex(), std::numeric_limits<int64_t>::max());
}

TEST(Options, NumbersAtTheEdgesOfTheirRangeAreTaken) {
    // The limit belongs to the range, so the limit is taken and the next number is refused.
    // Testing both sides catches an off-by-one in the check.
    const auto top = parse({"--seed", "1000000000000"});
    ASSERT_TRUE(top.options) << top.output;
    EXPECT_EQ(top.options->seed, 1000000000000u);
    const auto over = parse({"--seed", "1000000000001"});
    EXPECT_FALSE(over.options);
    EXPECT_NE(over.output.find("--seed: expected a whole number from 0 to 1000000000000, found \"1000000000001\""),
              std::string::npos)
        << over.output;
    const auto frames = parse({"--frames", "1000000000"});
    ASSERT_TRUE(frames.options) << frames.output;
    EXPECT_EQ(frames.options->plannedFrames(), 1000000000);
}

TEST(Options, HelpExitsCleanly) {
    const auto r = parse({"--help"});
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.exitCode, 0);
    // Names are searched for one by one, so the layout of the help text can change freely, but an
    // option missing from it fails with its name.
    for (const char* name : {"--headless", "--frames", "--seconds", "--fps", "--seed", "--data-dir", "--report",
                             "--input", "--level", "--autoplay", "--screenshot", "--size"})
        EXPECT_NE(r.output.find(name), std::string::npos) << name;
    // How to play, and where the formats of the input script and the report are described.
    for (const char* words :
         {"drag sideways", "Developer keys: C", "Space adds 10000", "README.md", "Input scripts", "The report"})
        EXPECT_NE(r.output.find(words), std::string::npos) << words;
}

TEST(Options, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The rows mix text that is not a number, values outside the range, options that exclude each
    // other and empty names. A row with a short message checks only that part, for example that
    // the value is quoted or the option is named.
    const Case cases[] = {
        {{"--frames", "x"}, "--frames: expected a whole number of frames from 0 to 1000000000, found \"x\""},
        {{"--frames", "-3"}, "--frames: expected a whole number of frames from 0 to 1000000000, found \"-3\""},
        {{"--frames", "2.5"}, "--frames: expected a whole number of frames"},
        {{"--frames", "2000000000"}, "found \"2000000000\""},
        {{"--seconds", "soon"}, "--seconds: expected a number of seconds from 0 to 10000000, found \"soon\""},
        {{"--fps", "0"}, "--fps: expected a number of frames per second from 1 to 1000, found \"0\""},
        {{"--fps", "nan"}, "--fps: expected a number of frames per second"},
        {{"--seed", "abc"}, "--seed: expected a whole number from 0 to 1000000000000, found \"abc\""},
        {{"--frames", "3", "--seconds", "1"}, "--frames excludes --seconds"},
        {{"--size", "wide"}, "--size: expected WIDTHxHEIGHT in pixels (like 540x960), found \"wide\""},
        {{"--size", "540x"}, "--size: expected WIDTHxHEIGHT"},
        {{"--size", "8x8"}, "--size: each side must be 16 to 8192 pixels, found \"8x8\""},
        {{"--size", "540x99999"}, "--size: each side must be 16 to 8192 pixels"},
        {{"--level", ""}, "--level: expected a scene file or a build index"},
        {{"--report", ""}, "--report: expected a file name or -"},
        {{"--data-dir", ""}, "--data-dir: expected a folder for the saved progress, found an empty name"},
        {{"--input", "no-such-script.json"}, "--input: File does not exist: no-such-script.json"},
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.args);
        EXPECT_FALSE(r.options) << testing::PrintToString(c.args);
        // Each failure has the same frame: exit code 2, the program name as a prefix, the message,
        // and a pointer to the help.
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(r.output.rfind("hookrun: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << "got: " << r.output;
        EXPECT_NE(r.output.find("--help"), std::string::npos) << r.output;
    }
}

}  // namespace
