/*
 * Counts every set-up call but logs only the first; the fallback object is built on first use and
 * lives from then on.
 */
#include "engine/platform/PublisherSdk.h"

#include <utility>

namespace engine {

PublisherSdk::PublisherSdk(LogSink log) : log_(orStderr(std::move(log))) {}

void PublisherSdk::initialize() {
    ++calls_;
    if (initialized_) return;
    initialized_ = true;
    log_("publisher SDK: initialized");
}

PublisherSdk& PublisherSdk::processDefault() {
    static PublisherSdk fallback;
    return fallback;
}

}  // namespace engine
