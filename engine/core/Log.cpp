/*
 * Stores logged lines in one list until clear, and echoes each to a replaceable sink; errors take
 * the same path.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
std::vector<std::string>& storage() {
    static std::vector<std::string> lines;
    return lines;
}
Log::Sink& sink() {
    static Log::Sink s = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    return s;
}
}  // namespace

void Log::debug(std::string_view line) {
    storage().emplace_back(line);
    // An empty sink is skipped, because calling an empty std::function throws
    // std::bad_function_call.
    if (sink()) sink()(storage().back());
}

void Log::error(std::string_view line) { debug("error: " + std::string(line)); }

const std::vector<std::string>& Log::lines() { return storage(); }
void Log::clear() { storage().clear(); }
void Log::setSink(Sink s) { sink() = std::move(s); }

}  // namespace engine
