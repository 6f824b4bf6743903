/*
 * Checks that the publisher SDK object sets itself up once however often it is asked, and that the
 * current one goes back to the default after the one set is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/PublisherSdk.h"

namespace {

using engine::PublisherSdk;

TEST(PublisherSdk, SetsUpOnceHoweverOftenAsked) {
    std::vector<std::string> log;
    PublisherSdk sdk([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(sdk.isInitialized());
    EXPECT_TRUE(log.empty());

    for (int level = 0; level < 3; ++level) sdk.initialize();  // every level scene asks again
    EXPECT_TRUE(sdk.isInitialized());
    // The counter counts requests, not setups: three calls, but one log line.
    EXPECT_EQ(sdk.initializeCalls(), 3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "publisher SDK: initialized");
}

TEST(PublisherSdk, CurrentFallsBackToTheDefault) {
    PublisherSdk::setCurrent(nullptr);
    PublisherSdk& fallback = PublisherSdk::current();
    {
        PublisherSdk mine([](const std::string&) {});
        PublisherSdk::setCurrent(&mine);
        PublisherSdk::current().initialize();
        EXPECT_TRUE(mine.isInitialized());
    }
    EXPECT_EQ(&PublisherSdk::current(), &fallback);
}

}  // namespace
