#pragma once
// Input scripts: a JSON list of timed actions that a headless run plays as if a person did them.
//
//   [ {"t": 0.5, "call": "InGameUI.StartLevel"},
//     {"t": 1.0, "pointer": "down", "x": 270},
//     {"t": 1.5, "pointer": "move", "x": 400},
//     {"t": 2.0, "pointer": "up"},
//     {"t": 3.0, "key": "Space"} ]
//
// "t" is in real seconds from the start of the run. An action is applied on the first frame that
// starts at or after its time (frame k starts at k / fps); actions of one frame apply in file order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Input.h"
#include "engine/scene/SceneLoader.h"

namespace engine {
class ComponentRegistry;
}

namespace app {

struct InputAction {
    enum class Kind { Pointer, Key, Call };
    enum class Pointer { Down, Move, Up };

    double t = 0.0;
    Kind kind = Kind::Pointer;
    Pointer pointer = Pointer::Down;
    std::optional<float> x;  // pixels from the left edge; "up" may leave it out (released where it is)
    float y = 0.0f;          // pixels from the top edge
    engine::Key key = engine::Key::Other;
    std::string type;    // "InGameUI" of "InGameUI.StartLevel"
    std::string method;  // "StartLevel"
    size_t index = 0;    // position in the file, for messages
};

struct InputScript {
    std::vector<InputAction> actions;  // sorted by time, file order kept among equal times
};

// The limits of level files hold for input scripts too: the largest file that is read, in bytes, and
// the deepest nesting of arrays and objects (a script needs two).
inline constexpr std::uintmax_t kMaxInputScriptBytes = engine::kMaxSceneFileBytes;
inline constexpr size_t kMaxInputScriptNesting = engine::kMaxSceneNesting;

struct InputScriptResult {
    std::optional<InputScript> script;
    std::string error;  // "SOURCE: action N: what was wrong"
};

// `source` names the script in messages.
InputScriptResult parseInputScript(const nlohmann::json& doc, const std::string& source);
// Reads a script file: a JSON fault is named by line and column ("FILE: malformed JSON: parse error
// at line 1, column 9: ..."), as is a number out of range ("FILE: line 1, column 7: the number 1e400
// is out of range ..."), and a file larger or deeper than the limits is refused before it is parsed.
InputScriptResult loadInputScript(const std::filesystem::path& file);

// Every call names a registered component type and one of its registered operations; the first
// problem as a message, or empty.
std::string checkCalls(const InputScript& script, const engine::ComponentRegistry& registry, const std::string& source);

// The frame (0 = the first) on which an action at `t` seconds applies at `fps` frames per second.
int64_t frameOfTime(double t, double fps);

}  // namespace app
