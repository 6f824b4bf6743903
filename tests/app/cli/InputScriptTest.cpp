/*
 * Checks how an input script becomes a list of timed actions: reading the JSON, naming faults,
 * ordering by time, and turning a time into a frame index. Tests of the content go through an
 * already parsed document, while tests of JSON faults, nesting and size write real files, because
 * only the file loader can give a line and column. Whether a call names a registered operation is
 * a separate step after parsing, as it needs the component registry. A failed parse leaves the
 * script empty and puts the source name and the fault into the error text, which is compared
 * closely because users read it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/InputScript.h"
#include "engine/core/ComponentRegistry.h"
#include "tests/support/TempDir.h"

namespace {

using app::InputAction;
using nlohmann::json;

// Exists to have a method that can be registered under a name; its body does not matter because
// these tests check names and do not run the calls.
class Button : public engine::Component {
public:
    void Press() {}
};

// The second argument is the name that starts the error messages. json::parse throws on malformed
// text, so this helper suits well-formed JSON only; syntax faults go through loadInputScript
// instead.
app::InputScriptResult parse(const std::string& text) { return app::parseInputScript(json::parse(text), "s.json"); }

TEST(InputScript, ReadsEveryKindOfAction) {
    const auto r = parse(R"([
        {"t": 0.5, "pointer": "down", "x": 270, "y": 400},
        {"t": 1, "pointer": "move", "x": 300.5},
        {"t": 1.5, "pointer": "up"},
        {"t": 2, "key": "Space"},
        {"t": 2, "key": "C"},
        {"t": 3, "call": "InGameUI.StartLevel"}])");
    ASSERT_TRUE(r.script) << r.error;
    const auto& a = r.script->actions;
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0].kind, InputAction::Kind::Pointer);
    EXPECT_EQ(a[0].pointer, InputAction::Pointer::Down);
    EXPECT_EQ(a[0].x, 270.0f);
    // x and y are optionals, so these comparisons fail for a missing value as well as for a wrong
    // one.
    EXPECT_EQ(a[0].y, 400.0f);
    EXPECT_EQ(a[1].pointer, InputAction::Pointer::Move);
    EXPECT_EQ(a[1].x, 300.5f);
    EXPECT_EQ(a[2].pointer, InputAction::Pointer::Up);
    // An up without x stays empty instead of becoming 0, so that the driver can tell "release
    // where the pointer is" from "release at the left edge".
    EXPECT_FALSE(a[2].x);
    EXPECT_EQ(a[3].kind, InputAction::Kind::Key);
    EXPECT_EQ(a[3].key, engine::Key::Space);
    EXPECT_EQ(a[4].key, engine::Key::C);
    EXPECT_EQ(a[5].kind, InputAction::Kind::Call);
    EXPECT_EQ(a[5].type, "InGameUI");
    EXPECT_EQ(a[5].method, "StartLevel");
}

TEST(InputScript, SortsByTimeAndKeepsFileOrderAmongEqualTimes) {
    const auto r = parse(
        R"([{"t": 2, "key": "F"}, {"t": 1, "key": "C"}, {"t": 2, "key": "Space"}, {"t": 0, "key": "Escape"}])");
    ASSERT_TRUE(r.script) << r.error;
    // Each action keeps its position in the file as index. The times 2, 1, 2, 0 sort to 0, 1, 2,
    // 2, which gives the positions 3, 1, 0, 2; an unstable sort could swap the last two.
    std::vector<size_t> order;
    for (const auto& a : r.script->actions) order.push_back(a.index);
    EXPECT_EQ(order, (std::vector<size_t>{3, 1, 0, 2}));
}

TEST(InputScript, MalformedScriptsNameTheActionAndTheProblem) {
    // Each message is searched for as a part of the error, so a row may hold just the piece that
    // matters to it.
    struct Case {
        const char* text;
        const char* message;
    };
    // The rows cover the shape of the document, then the time, the choice of exactly one action,
    // and the fields that belong to each kind. Action numbers count from 0 in file order, so the
    // second entry is reported as action 1.
    const Case cases[] = {
        {R"({"t": 1})", "s.json: expected a list of actions, found {\"t\":1}"},
        {R"([3])", "s.json: action 0: expected an object like"},
        {R"([{"pointer": "down", "x": 1}])", "s.json: action 0: missing \"t\" (seconds from the start)"},
        {R"([{"t": -1, "key": "C"}])",
         "s.json: action 0: \"t\" must be a number of seconds from 0 to 10000000, found -1"},
        {R"([{"t": "1", "key": "C"}])", "action 0: \"t\" must be a number of seconds"},
        {R"([{"t": 1}])", "action 0: needs exactly one of \"pointer\", \"key\" or \"call\""},
        {R"([{"t": 1, "key": "C", "call": "A.b"}])", "action 0: needs exactly one of"},
        {R"([{"t": 0, "key": "C"}, {"t": 1, "pointer": "press", "x": 3}])",
         "s.json: action 1: \"pointer\" must be \"down\", \"move\" or \"up\", found \"press\""},
        {R"([{"t": 1, "pointer": "down"}])", "action 0: pointer \"down\" needs \"x\" (pixels from the left edge)"},
        {R"([{"t": 1, "pointer": "move", "x": "left"}])", "action 0: \"x\" must be a number of pixels, found \"left\""},
        {R"([{"t": 1, "pointer": "down", "x": 1, "y": null}])",
         "action 0: \"y\" must be a number of pixels, found null"},
        {R"([{"t": 1, "key": "C", "x": 3}])", "action 0: \"x\" and \"y\" belong to pointer actions"},
        {R"([{"t": 1, "key": "Q"}])",
         "action 0: \"key\" must be one of \"C\", \"F\", \"Space\", \"Escape\", found \"Q\""},
        {R"([{"t": 1, "call": "StartLevel"}])",
         "action 0: \"call\" must be \"Type.Operation\" (like \"InGameUI.StartLevel\"), found \"StartLevel\""},
        {R"([{"t": 1, "call": "A.b.c"}])", "action 0: \"call\" must be \"Type.Operation\""},
        {R"([{"t": 1, "call": ".b"}])", "action 0: \"call\" must be \"Type.Operation\""},
        {R"([{"t": 1, "call": 5}])", "action 0: \"call\" must be \"Type.Operation\""},
        {R"([{"t": 1, "key": "C", "when": 2}])",
         "action 0: unknown field \"when\" (fields: t, pointer, x, y, key, call)"},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.text);
        EXPECT_FALSE(r.script) << c.text;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << "\n got: " << r.error;
    }
}

TEST(InputScript, FilesThatCannotBeReadOrParsed) {
    testsupport::TempDir dir;
    // A path with no file behind it and a path that is a folder get different reasons, so a
    // mistyped name can be told from a wrong kind of path.
    const auto missing = app::loadInputScript(dir.path() / "none.json");
    EXPECT_NE(missing.error.find("none.json: cannot be read (no such file)"), std::string::npos) << missing.error;
    EXPECT_NE(app::loadInputScript(dir.path()).error.find(": cannot be read (not a file)"), std::string::npos);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line loads it.
    std::ofstream(dir.path() / "good.json") << R"([{"t": 1, "key": "C"}])";
    EXPECT_TRUE(app::loadInputScript(dir.path() / "good.json").script);
}

// Faults of the JSON itself get the level files' messages: their line and column, and for a number
// out of range its place, not the parser's exception text.
TEST(InputScript, JsonFaultsAreNamedByLineAndColumn) {
    testsupport::TempDir dir;
    struct Case {
        std::string text;
        std::string message;  // after "FILE: "
    };
    // Columns count from 1. In the first row the text has nine characters, so its end is reported
    // at column 10; in the third row the number starts at the eighth character of its line.
    const Case cases[] = {
        {"[{\"t\": 1,",
         "malformed JSON: parse error at line 1, column 10: syntax error while parsing object key - "
         "unexpected end of input; expected string literal"},
        {"[\n  {\"t\": 1, \"key\": \"C\"},\n  {\"t\": x}\n]",
         "malformed JSON: parse error at line 3, column 9: syntax error while parsing value - invalid literal; last read: "
         "'\"t\": x'"},
        {"[{\"t\": 1e400, \"key\": \"C\"}]",
         "line 1, column 8: the number 1e400 is out of range (numbers must be finite)"},
        {"[\n{\"t\": 0, \"pointer\": \"down\", \"x\": -1e999}]",
         "line 2, column 34: the number -1e999 is out of range (numbers must be finite)"},
        {"[] []",
         "malformed JSON: parse error at line 1, column 4: syntax error while parsing value - unexpected '['; "
         "expected end of input"},
        {"",
         "malformed JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
    };
    for (const Case& c : cases) {
        const auto file = dir.path() / "s.json";
        // Binary mode keeps line ends as written, so the expected lines and columns hold, and
        // truncation removes the longer text of an earlier row from the reused file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const auto r = app::loadInputScript(file);
        EXPECT_FALSE(r.script) << c.text;
        // The whole text is compared here, not a part of it, so a change in the wording or in the
        // JSON library's own message shows up as a failure.
        EXPECT_EQ(r.error, file.string() + ": " + c.message) << c.text;
        EXPECT_EQ(r.error.find("json.exception"), std::string::npos) << r.error;
    }
}

// 100,000 levels of nesting overflowed the stack while the message was formatted; now the depth is
// refused with its place before anything is built, as in a level file.
TEST(InputScript, DeepNestingIsRefusedWithItsPlace) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "deep.json";
    // Arrays and objects are both tried. An opening of one character puts the 201st bracket at
    // column 201, and the five characters of the object form put it at column 5 * 200 + 1 = 1001.
    for (const char* open : {"[", "{\"a\":"}) {
        std::string text;
        // The text is never closed, so it is malformed too; the depth has to be reported before
        // the missing end is reached.
        for (int i = 0; i < 100000; ++i) text += open;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const auto r = app::loadInputScript(file);
        EXPECT_FALSE(r.script);
        const size_t column = std::string(open).size() * 200 + 1;  // the 201st bracket
        EXPECT_EQ(r.error, file.string() + ": line 1, column " + std::to_string(column) +
                               ": expected arrays and objects nested at most 200 deep, found deeper nesting");
    }
    // Brackets inside strings do not nest; 200 levels are fine.
    std::string ok = "[{\"t\": 1, \"call\": \"[[[[[{{{{.x\"}";
    // If brackets in the string counted, its nine would stay open and the depth would reach 1 + 9
    // + 198 = 208, over the limit. The error expected below is about the shape of action 1, which
    // shows that the depth check let the document through.
    std::string wide;
    for (int i = 0; i < 198; ++i) wide += "[";
    for (int i = 0; i < 198; ++i) wide += "]";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << ok << ", " << wide << "]";
    const auto r = app::loadInputScript(file);
    // The value found is cut short with dots, so a long faulty value cannot flood the message.
    EXPECT_EQ(r.error, file.string() +
                           ": action 1: expected an object like {\"t\": 1.0, \"pointer\": \"down\", "
                           "\"x\": 270}, found [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[...");

    // A document built elsewhere is held to the same depth before any of it is printed.
    nlohmann::json deep = nlohmann::json::array();
    // Each pass wraps the previous value in one more array, which ends at 301 levels. No text was
    // read here, so the expected message has no line or column.
    for (int i = 0; i < 300; ++i) deep = nlohmann::json::array({deep});
    EXPECT_EQ(app::parseInputScript(deep, "built").error,
              "built: expected arrays and objects nested at most 200 deep, found deeper nesting");
}

TEST(InputScript, AFileLargerThanTheLimitIsRefusedUnread) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "big.json";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[";
    }
    // The stream has to be closed by the block above before the file grows. One byte over the
    // limit is the smallest size that must be refused.
    std::filesystem::resize_file(file, app::kMaxInputScriptBytes + 1);  // sparse: no 64 MB written
    EXPECT_EQ(app::loadInputScript(file).error,
              file.string() + ": expected an input script of at most 67108864 bytes, found a larger one");
}

TEST(InputScript, CallsMustNameRegisteredOperations) {
    // The registry is global, so the type gets a name of its own that does not clash with types
    // registered by other tests in the same program.
    engine::ComponentRegistry::global().add<Button>("ScriptTestButton").method("Press", &Button::Press);
    const auto& reg = engine::ComponentRegistry::global();
    // An empty string means that the calls are fine. The script is dereferenced without a check,
    // so the texts used here have to parse.
    EXPECT_EQ(app::checkCalls(*parse(R"([{"t": 1, "call": "ScriptTestButton.Press"}])").script, reg, "s.json"), "");
    EXPECT_EQ(
        app::checkCalls(*parse(R"([{"t": 0, "key": "C"}, {"t": 1, "call": "Nobody.Press"}])").script, reg, "s.json"),
        "s.json: action 1: no component type \"Nobody\"");
    // The message lists the operations the type does have, which is why the expected text ends
    // with Press.
    EXPECT_EQ(app::checkCalls(*parse(R"([{"t": 1, "call": "ScriptTestButton.Hold"}])").script, reg, "s.json"),
              "s.json: action 0: \"ScriptTestButton\" has no operation \"Hold\" that controls may call (it has: Press)");
}

TEST(InputScript, FrameOfTime) {
    struct Case {
        double t, fps;
        int64_t frame;
    };
    // A time between two frames goes to the later one: 0.501 * 60 = 30.06 gives 31, and 0.0001 *
    // 60 = 0.006 gives 1. A time on a frame's start stays there, as 1.0 / 60.0 gives 1 and not 2,
    // so rounding error must not push it on.
    const Case cases[] = {{0.0, 60, 0},    {1.0 / 60.0, 60, 1}, {0.5, 60, 30}, {0.501, 60, 31},
                          {0.0001, 60, 1}, {1.0, 50, 50},       {2.0, 24, 48}, {0.1, 30, 3}};
    for (const auto& c : cases) EXPECT_EQ(app::frameOfTime(c.t, c.fps), c.frame) << c.t << " at " << c.fps;
}

}  // namespace
