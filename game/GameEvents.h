#pragma once
// The run's event list: what happened in play (throws, grabs, blocks laid on the belt, speed-mode
// changes, gates, cubes), for the headless report and for tests. Components call record() at the
// moment the thing happens; nothing in the game reads the list back.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class GameEvents {
public:
    struct Event {
        uint64_t frame = 0;   // frame number of the runtime (1 for the first frame), 0 outside a frame loop
        double time = 0.0;    // scaled seconds since the start of the run
        std::string kind;     // "throw", "grab", "belt", "mode", "gate", "cube", ...
        nlohmann::json data;  // kind-specific details; an object, or null
    };

    GameEvents() = delete;

    // Appends one event, stamped with the current frame and time.
    static void record(std::string kind, nlohmann::json data = nullptr);
    static const std::vector<Event>& events();
    static void clear();
    // {"frame": .., "time": .., "kind": .., "data": ..}
    static nlohmann::json toJson(const Event& e);
};
