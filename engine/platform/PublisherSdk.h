#pragma once

#include "engine/platform/CurrentService.h"
#include "engine/platform/PlatformLog.h"

namespace engine {

// The publisher's services SDK. The game makes one set-up call at start and uses nothing
// else of it; on this platform the set-up only records and logs that it ran. Every level
// scene asks for it again, so initialize() is idempotent.
class PublisherSdk : public CurrentService<PublisherSdk> {
public:
    explicit PublisherSdk(LogSink log = {});
    PublisherSdk(const PublisherSdk&) = delete;
    PublisherSdk& operator=(const PublisherSdk&) = delete;

    // Sets up once and logs that it did; later calls only count.
    void initialize();

    bool isInitialized() const { return initialized_; }
    int initializeCalls() const { return calls_; }

    // What current() gives while no SDK object is set; it logs to stderr.
    static PublisherSdk& processDefault();

private:
    LogSink log_;
    bool initialized_ = false;
    int calls_ = 0;
};

}  // namespace engine
