/*
 * Records haptic requests in a bounded list with exact counts, and names the haptic types.
 */
#include "engine/platform/Haptics.h"

#include <iterator>

namespace engine {

namespace {

// In the order of HapticType.
constexpr const char* kHapticTypeNames[] = {
    "Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact", "HeavyImpact", "SoftImpact",
};
// Catches a missing or extra name, but not a wrong order.
static_assert(std::size(kHapticTypeNames) == kHapticTypeCount);

}  // namespace

const char* hapticTypeName(HapticType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kHapticTypeCount ? kHapticTypeNames[index] : "Unknown";
}

void Haptics::play(HapticType type) {
    if (!enabled_) return;
    const auto index = static_cast<std::size_t>(type);
    // A value outside the enumeration is dropped before it can index perType_ or use up a sequence
    // number, so the per-type counts add up to the total.
    if (index >= kHapticTypeCount) return;
    ++perType_[index];
    requests_.push_back({type, ++sequence_});
    if (requests_.size() > kKeptRequests) requests_.pop_front();
}

void Haptics::clearRequests() {
    requests_.clear();
    perType_.fill(0);
    sequence_ = 0;
}

Haptics& Haptics::processDefault() {
    static Haptics fallback;
    return fallback;
}

}  // namespace engine
