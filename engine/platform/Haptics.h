#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/platform/CurrentService.h"

namespace engine {

enum class HapticType {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    SoftImpact,
};
inline constexpr std::size_t kHapticTypeCount = 8;

// "Selection", "Success", ... as written in the enumeration.
const char* hapticTypeName(HapticType type);

struct HapticRequest {
    HapticType type = HapticType::Selection;
    uint64_t sequence = 0;  // 1 for the first request played (since the last clear), counting up
};

// The haptics service. A desktop has no vibration motor, so playing a pattern records the
// request, which is all that tests and the headless report need to see. A device build
// drives its motor from play().
class Haptics : public CurrentService<Haptics> {
public:
    // The most recent requests kept by requests(); older ones are dropped, counts stay exact.
    static constexpr std::size_t kKeptRequests = 4096;

    // The global switch: while off, play() does nothing at all. On by default.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    void play(HapticType type);

    const std::deque<HapticRequest>& requests() const { return requests_; }
    uint64_t playedCount() const { return sequence_; }
    uint64_t playedCount(HapticType type) const { return perType_[static_cast<std::size_t>(type)]; }
    void clearRequests();  // forgets requests and counts; the next request is number 1 again

    // current() is the service the game plays through: the one given to setCurrent(), else
    // this process-wide default. setCurrent(nullptr) returns to the default.
    static Haptics& processDefault();

    Haptics() = default;
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

private:
    bool enabled_ = true;
    uint64_t sequence_ = 0;
    std::array<uint64_t, kHapticTypeCount> perType_{};
    std::deque<HapticRequest> requests_;
};

}  // namespace engine
