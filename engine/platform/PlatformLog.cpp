/*
 * Supplies the stderr sink and puts it in place of an empty one.
 */
#include "engine/platform/PlatformLog.h"

#include <cstdio>
#include <utility>

namespace engine {

LogSink stderrLogSink() {
    return [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

LogSink orStderr(LogSink sink) { return sink ? std::move(sink) : stderrLogSink(); }

}  // namespace engine
