#pragma once
// Reading a JSON text that comes from outside (an input script) with the limits and the messages of
// level files: a bounded nesting depth checked before anything is built, and every fault named by
// line and column, a number too large for a double included.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

struct JsonText {
    std::optional<nlohmann::json> doc;  // set when the text is well-formed and within the limits
    std::string error;                  // otherwise: "line L, column C: what is wrong"
};

// Parses `text`, whose arrays and objects may nest at most `maxDepth` deep.
JsonText readJsonText(std::string_view text, size_t maxDepth);

// "line L, column C" of the byte at `offset` of `text` (both counted from 1; a column counts bytes).
std::string placeOf(std::string_view text, size_t offset);

}  // namespace app
