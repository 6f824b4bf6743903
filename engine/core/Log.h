#pragma once
// The engine's debug log: every line is kept (the headless report lists them) and echoed to a sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
public:
    using Sink = std::function<void(const std::string&)>;

    // Writes one line to the debug log. Game code logs its own texts through here, unchanged.
    static void debug(std::string_view line);
    // Engine errors: same log, prefixed so that a reader tells them from the game's own lines.
    static void error(std::string_view line);

    static const std::vector<std::string>& lines();
    static void clear();
    // Where lines are echoed besides being kept; default: stderr. Pass an empty sink to keep lines silently.
    static void setSink(Sink sink);
};

}  // namespace engine
