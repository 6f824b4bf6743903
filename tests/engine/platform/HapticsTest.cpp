/*
 * Checks the haptics service as a recorder of requests. Each accepted play adds a request with the
 * next number and raises a total and a count for its type, while a disabled service changes none
 * of these. The list of requests is bounded but the counts are not, and clearing resets list,
 * counts and numbering together. The last test covers the shared current service, which falls back
 * to a default when none is set or the set one has been destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Haptics.h"

namespace {

using engine::Haptics;
using engine::HapticType;

// Reduces the requests to their types, so a test can compare the whole order in one check.
std::vector<HapticType> typesOf(const Haptics& haptics) {
    std::vector<HapticType> types;
    for (const auto& r : haptics.requests()) types.push_back(r.type);
    return types;
}

TEST(Haptics, RecordsEachRequestInOrderWithARisingNumber) {
    Haptics haptics;
    EXPECT_TRUE(haptics.isEnabled());
    const std::vector<HapticType> played = {HapticType::Selection, HapticType::SoftImpact, HapticType::SoftImpact,
                                            HapticType::MediumImpact, HapticType::Success};
    for (HapticType t : played) haptics.play(t);

    EXPECT_EQ(typesOf(haptics), played);
    uint64_t expected = 1;
    for (const auto& r : haptics.requests()) EXPECT_EQ(r.sequence, expected++);
    EXPECT_EQ(haptics.playedCount(), 5u);
    EXPECT_EQ(haptics.playedCount(HapticType::SoftImpact), 2u);
    EXPECT_EQ(haptics.playedCount(HapticType::Selection), 1u);
    EXPECT_EQ(haptics.playedCount(HapticType::HeavyImpact), 0u);
}

TEST(Haptics, DisabledPlaysNothingAndUsesNoNumber) {
    Haptics haptics;
    haptics.play(HapticType::Selection);
    haptics.setEnabled(false);
    haptics.play(HapticType::MediumImpact);
    haptics.play(HapticType::Success);
    EXPECT_EQ(haptics.playedCount(), 1u);
    EXPECT_EQ(haptics.playedCount(HapticType::MediumImpact), 0u);

    haptics.setEnabled(true);
    haptics.play(HapticType::SoftImpact);
    ASSERT_EQ(haptics.requests().size(), 2u);
    EXPECT_EQ(haptics.requests().back().type, HapticType::SoftImpact);
    // The two plays made while disabled took no number and were not held back for later, so this
    // one is 2 and not 4.
    EXPECT_EQ(haptics.requests().back().sequence, 2u);
}

TEST(Haptics, KeepsTheLatestRequestsButCountsThemAll) {
    Haptics haptics;
    const size_t total = Haptics::kKeptRequests + 10;
    // Alternates two types, so the sum further down shows that the counts by type also survive the
    // dropping of old requests.
    for (size_t i = 0; i < total; ++i) haptics.play(i % 2 ? HapticType::MediumImpact : HapticType::SoftImpact);
    EXPECT_EQ(haptics.requests().size(), Haptics::kKeptRequests);
    // Ten requests more than the limit were made, so numbers 1 to 10 are gone and the list starts
    // at 11.
    EXPECT_EQ(haptics.requests().front().sequence, 11u);
    EXPECT_EQ(haptics.requests().back().sequence, total);
    EXPECT_EQ(haptics.playedCount(), total);
    EXPECT_EQ(haptics.playedCount(HapticType::SoftImpact) + haptics.playedCount(HapticType::MediumImpact), total);

    haptics.clearRequests();
    EXPECT_TRUE(haptics.requests().empty());
    EXPECT_EQ(haptics.playedCount(), 0u);
    haptics.play(HapticType::Success);
    EXPECT_EQ(haptics.requests().back().sequence, 1u);
}

TEST(Haptics, TypeNames) {
    const std::pair<HapticType, std::string> names[] = {
        {HapticType::Selection, "Selection"},     {HapticType::Success, "Success"},
        {HapticType::Warning, "Warning"},         {HapticType::Failure, "Failure"},
        {HapticType::LightImpact, "LightImpact"}, {HapticType::MediumImpact, "MediumImpact"},
        {HapticType::HeavyImpact, "HeavyImpact"}, {HapticType::SoftImpact, "SoftImpact"},
    };
    // Stops the build when the table and the number of types differ, so a new type cannot go
    // without a row here.
    static_assert(std::size(names) == engine::kHapticTypeCount);
    for (const auto& [type, name] : names) EXPECT_EQ(engine::hapticTypeName(type), name);
}

TEST(Haptics, CurrentFallsBackToTheDefaultService) {
    // Clears any service set before, so that the reference taken next is the default one.
    Haptics::setCurrent(nullptr);
    Haptics& fallback = Haptics::current();
    {
        Haptics mine;
        // The block never sets the pointer back, so the destructor of this service has to withdraw
        // it.
        Haptics::setCurrent(&mine);
        Haptics::current().play(HapticType::Selection);
        EXPECT_EQ(mine.playedCount(), 1u);
    }
    EXPECT_EQ(&Haptics::current(), &fallback) << "a destroyed service must not stay current";
}

}  // namespace
