#pragma once

#include <functional>
#include <string>

namespace engine {

// Where platform services send their log lines. The engine's debug log plugs in here;
// until it does, lines go to stderr.
using LogSink = std::function<void(const std::string&)>;

// Writes each line to stderr with a trailing newline.
LogSink stderrLogSink();

// Returns `sink`, or the stderr sink when `sink` is empty, so services never call an empty function.
LogSink orStderr(LogSink sink);

}  // namespace engine
