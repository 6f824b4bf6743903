/*
 * Keeps recorded events in one process-wide vector that record() appends to, events() exposes and
 * clear() empties.
 */
#include "game/GameEvents.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/Runtime.h"

namespace {
// Built on first use, so a call during static initialisation still finds a constructed list.
std::vector<GameEvents::Event>& storage() {
    static std::vector<GameEvents::Event> events;
    return events;
}
}  // namespace

void GameEvents::record(std::string kind, nlohmann::json data) {
    Event e;
    if (engine::Runtime::exists()) {
        const engine::TimeState& t = engine::Runtime::current().time();
        e.frame = t.frameCount;
        e.time = t.time;
    }
    e.kind = std::move(kind);
    e.data = std::move(data);
    storage().push_back(std::move(e));
}

// Hands out the live list: a later record() may reallocate it and invalidate references to its
// elements.
const std::vector<GameEvents::Event>& GameEvents::events() { return storage(); }

void GameEvents::clear() { storage().clear(); }

nlohmann::json GameEvents::toJson(const Event& e) {
    return {{"frame", e.frame},
            {"time", engine::reportFloat(static_cast<float>(e.time))},
            {"kind", e.kind},
            {"data", e.data}};
}
