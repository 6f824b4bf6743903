/*
 * Checks the sound registry from outside, through the volumes and playing state of its audio
 * sources and the events a recording device collects. A test usually builds its registry with
 * records already set, calls it by sound name, lets frames pass and then reads the result. The
 * saved volume is applied when the registry wakes, so a test that wants it in the starting volumes
 * must store it first. Fades are checked in two stages: one helper records volume changes with
 * their game times, and another compares that record with an even ramp. Background music tests
 * follow the current track's name together with the play and stop events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AudioSource.h"
#include "game/sound/AudioManager.h"
#include "game/sound/AudioNames.h"
#include "game/state/SaveLoadManager.h"
#include "tests/game/sound/SoundFixture.h"

namespace {

using engine::AudioSource;
using soundtest::record;

class AudioManagerTest : public soundtest::SoundFixture {
protected:
    struct Steps {
        std::vector<float> volumes;  // right after the call, then each change
        std::vector<double> times;   // game time of each
    };

    // Runs `start`, then frames at 60 per second for `seconds` of real time, noting every change of
    // the source's volume.
    Steps follow(const AudioSource& s, const std::function<void()>& start, double seconds) {
        Steps out;
        start();
        // Noted before any frame runs, because a fade makes its first step inside the call itself.
        // That step therefore counts as the first entry of the ramp.
        out.volumes.push_back(s.volume());
        out.times.push_back(runtime.time().time);
        // Adding 0.5 before the cast rounds to the nearest frame, so a product just below a whole
        // number does not lose one. For 0.25 s the sum is 15.5, which gives 15 frames.
        const int n = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            frames(1);
            // Volumes are compared exactly, so even a tiny change becomes an entry. Two changes
            // within one frame show up as one.
            if (s.volume() != out.volumes.back()) {
                out.volumes.push_back(s.volume());
                out.times.push_back(runtime.time().time);
            }
        }
        return out;
    }

    // Compares entry i with first + step * i; with 0.95, -0.05 and 20 entries the last expected
    // value is 0. The size is asserted first because the loops index up to count. A failed
    // assertion leaves only this helper, and the calling test goes on.
    static void expectRamp(const Steps& steps, float first, float step, size_t count) {
        ASSERT_EQ(steps.volumes.size(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_NEAR(steps.volumes[i], first + step * static_cast<float>(i), 1e-5f) << "step " << i;
        // One step every 0.1 s of game time (the frame that passes it).
        for (size_t i = 1; i < count; ++i) {
            // At 60 frames per second 0.1 s is six frames, but summed times can fall just short,
            // so the step may come one frame later. The upper bound allows for exactly that frame.
            const double gap = steps.times[i] - steps.times[i - 1];
            EXPECT_GE(gap, 0.1 - 1e-6) << "step " << i;
            EXPECT_LE(gap, 0.1 + 1.0 / 60.0 + 1e-6) << "step " << i;
        }
    }
};

TEST_F(AudioManagerTest, EveryRecordGetsItsOwnSourceInRecordOrderScaledByTheSavedVolume) {
    // Stored before the registry wakes, so the factor 0.5 is already in the starting volumes: 0.8
    // becomes 0.4 and 1.0 becomes 0.5.
    SaveLoadManager::SetSoundVolume(0.5f);
    AudioManager& m = registry({record("buttonClick", 0.8f), record("music", 1.0f, true, 1.5f), record("quiet", 0.0f)});
    const std::vector<AudioSource*> sources = m.gameObject().getComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(m.sounds[i].name);
        // Source i belongs to record i. ChangeVolume is tested by position further down, so this
        // order matters beyond creation.
        EXPECT_EQ(m.sounds[i].source.get(), sources[i]);
        EXPECT_EQ(sources[i]->clip(), m.sounds[i].clip);
        EXPECT_EQ(sources[i]->pitch(), m.sounds[i].pitch);
        EXPECT_EQ(sources[i]->loop(), m.sounds[i].loop);
        EXPECT_FALSE(sources[i]->isPlaying()) << "nothing plays by itself";
    }
    EXPECT_FLOAT_EQ(sources[0]->volume(), 0.4f);
    EXPECT_FLOAT_EQ(sources[1]->volume(), 0.5f);
    EXPECT_FLOAT_EQ(sources[2]->volume(), 0.0f);
    EXPECT_TRUE(device.events().empty());
}

TEST_F(AudioManagerTest, WithNothingSavedTheFactorIsOne) {
    AudioManager& m = registry({record("buttonClick", 0.8f)});
    EXPECT_FLOAT_EQ(m.sounds[0].source->volume(), 0.8f);
}

TEST_F(AudioManagerTest, LookupIsExactTheFirstRecordWinsAndUnknownNamesAreIgnored) {
    // Same name as the first record but another clip, so the device's events would reveal it if
    // the lookup chose the wrong one.
    Sound second = record("buttonClick", 0.3f);
    second.clip = soundtest::clipOf("secondClick");
    AudioManager& m = registry({record("buttonClick"), second, record("music")});
    m.Play("buttonClick");
    EXPECT_EQ(played(), std::vector<std::string>{"buttonClick"});
    EXPECT_FALSE(m.sounds[1].source->isPlaying());

    device.clearEvents();
    // A difference in case, a trailing blank, an empty name and an unknown one: none may match a
    // record or disturb the sound that is playing.
    for (const char* name : {"ButtonClick", "buttonClick ", "", "nope"}) {
        SCOPED_TRACE(name);
        m.Play(name);
        m.Stop(name);
        m.FadeIn(name);
        m.FadeOut(name);
    }
    // Two seconds are enough for a fade started by mistake to show in the volumes below.
    frames(120);
    EXPECT_TRUE(device.events().empty());
    EXPECT_TRUE(m.sounds[0].source->isPlaying()) << "still the first play";
    for (const Sound& s : m.sounds) {
        EXPECT_FLOAT_EQ(s.source->volume(), s.volume) << s.name;
        EXPECT_FALSE(s.isFadingIn || s.isFadingOut) << s.name;
    }
}

TEST_F(AudioManagerTest, PlayRestartsAndStopOnlyActsOnAPlayingSound) {
    AudioManager& m = registry({record("music"), record("click")});
    m.Stop("music");
    EXPECT_TRUE(device.events().empty());
    m.Play("music");
    m.Play("music");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // A second Play on a playing sound gives a second play event, and the single entry in
    // stopped() below shows that the restart records no stop.
    EXPECT_EQ(played(), (std::vector<std::string>{"music", "music"}));
    m.Stop("music");
    m.Stop("music");
    EXPECT_EQ(stopped(), std::vector<std::string>{"music"});
    EXPECT_FALSE(m.sounds[0].source->isPlaying());
}

TEST_F(AudioManagerTest, FadeInRisesByTwentiethsToTheRecordVolumeThenEnds) {
    struct Case {
        float recordVolume;
        size_t steps;
        float last;
    };
    // 1: twenty steps over 2 s of game time; 0.12: 0.05, 0.10 and 0.15 (the last passes the target).
    for (const Case c : {Case{1.0f, 20, 1.0f}, Case{0.12f, 3, 0.15f}, Case{0.5f, 10, 0.5f}}) {
        SCOPED_TRACE(c.recordVolume);
        AudioManager& m = registry({record("music", c.recordVolume, true)});
        AudioSource& s = *m.sounds[0].source;
        Steps steps = follow(
            s, [&] { m.FadeIn("music"); }, 3.0);
        // The fade steps as long as the volume is below the record's. For 0.12 it goes 0.05, 0.10,
        // 0.15 and ends there without being cut back to 0.12.
        expectRamp(steps, 0.05f, 0.05f, c.steps);
        EXPECT_FLOAT_EQ(s.volume(), c.last);
        // The first step takes no time, so twenty steps span nineteen gaps, or 1.9 s. The
        // tolerance is a little more than one frame.
        EXPECT_NEAR(steps.times.back() - steps.times.front(), 0.1 * static_cast<double>(c.steps - 1), 0.02);
        EXPECT_TRUE(s.isPlaying());
        EXPECT_EQ(played(), std::vector<std::string>{"music"}) << "playback starts once, at 0.05";
        // The flag stays set after the last step, so it tells which way the latest fade went, not
        // that one is still running.
        EXPECT_TRUE(m.sounds[0].isFadingIn);
        EXPECT_FALSE(m.sounds[0].isFadingOut);
        // Removes this pass's registry before the next is built. The events are cleared after the
        // frame, so whatever the removal records is dropped too and played() starts empty.
        scene().destroy(&m.gameObject());
        frames(1);
        device.clearEvents();
    }
}

TEST_F(AudioManagerTest, FadeInOfASilentRecordOnlyStartsPlayback) {
    AudioManager& m = registry({record("music", 0.0f)});
    AudioSource& s = *m.sounds[0].source;
    // Set by hand to a value the registry would not choose, so that any write by the fade shows.
    // With a target of 0 there is nothing to climb to, and 0.7 must remain.
    s.setVolume(0.7f);
    Steps steps = follow(
        s, [&] { m.FadeIn("music"); }, 1.0);
    EXPECT_EQ(steps.volumes, std::vector<float>{0.7f});
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioManagerTest, FadeInIgnoresTheSavedVolume) {
    SaveLoadManager::SetSoundVolume(0.25f);
    AudioManager& m = registry({record("music", 0.4f)});
    AudioSource& s = *m.sounds[0].source;
    // The starting volume carries the saved factor, 0.4 * 0.25 = 0.1. The fade still climbs to the
    // record's own 0.4, in eight steps of 0.05.
    EXPECT_FLOAT_EQ(s.volume(), 0.1f);
    Steps steps = follow(
        s, [&] { m.FadeIn("music"); }, 2.0);
    expectRamp(steps, 0.05f, 0.05f, 8);
    EXPECT_NEAR(s.volume(), 0.4f, 1e-5f);
}

TEST_F(AudioManagerTest, FadeOutReachesZeroInTwentyStepsAndPlaysOnSilently) {
    AudioManager& m = registry({record("music", 1.0f, true)});
    AudioSource& s = *m.sounds[0].source;
    m.Play("music");
    Steps steps = follow(
        s, [&] { m.FadeOut("music"); }, 3.0);
    expectRamp(steps, 0.95f, -0.05f, 20);
    // Silence must be exactly 0 here, whereas the ramp check above would accept 1e-5.
    EXPECT_EQ(s.volume(), 0.0f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(stopped().empty());
    EXPECT_TRUE(m.sounds[0].isFadingOut);
    EXPECT_FALSE(m.sounds[0].isFadingIn);

    // Back from silence.
    Steps back = follow(
        s, [&] { m.FadeIn("music"); }, 3.0);
    expectRamp(back, 0.05f, 0.05f, 20);
}

TEST_F(AudioManagerTest, AFadeOutEndsARunningFadeInAndLowersFromWhereItStood) {
    AudioManager& m = registry({record("music", 1.0f, true)});
    AudioSource& s = *m.sounds[0].source;
    Steps rising = follow(
        s, [&] { m.FadeIn("music"); }, 0.45);
    // 0.45 s holds the step in the call and four more, which leaves the volume at 0.25. The
    // fade-out then starts with 0.20.
    expectRamp(rising, 0.05f, 0.05f, 5);
    Steps falling = follow(
        s, [&] { m.FadeOut("music"); }, 2.0);
    // Single-precision steps from 0.25 leave 7e-9 after the fifth; a sixth step takes it to 0.
    ASSERT_EQ(falling.volumes.size(), 6u);
    // Only five entries follow the even ramp; a sixth would be -0.05 on it, while the volume stops
    // at 0.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(falling.volumes[i], 0.20f - 0.05f * static_cast<float>(i), 1e-5f) << i;
    EXPECT_EQ(s.volume(), 0.0f);
    EXPECT_FALSE(m.sounds[0].isFadingIn);
}

TEST_F(AudioManagerTest, AFadeInEndsARunningFadeOut) {
    AudioManager& m = registry({record("music", 1.0f, true)});
    AudioSource& s = *m.sounds[0].source;
    m.Play("music");
    Steps falling = follow(
        s, [&] { m.FadeOut("music"); }, 0.25);
    expectRamp(falling, 0.95f, -0.05f, 3);
    // A fade-out still stepping would pull this ramp down again.
    Steps rising = follow(
        s, [&] { m.FadeIn("music"); }, 0.45);
    // A fade-in starts over at 0.05 even though the volume stood at 0.85, unlike a fade-out, which
    // continues from the volume it finds.
    expectRamp(rising, 0.05f, 0.05f, 5);
}

TEST_F(AudioManagerTest, TwoFadesOneWayBothRun) {
    AudioManager& m = registry({record("music", 1.0f, true)});
    AudioSource& s = *m.sounds[0].source;
    m.Play("music");
    m.FadeOut("music");
    m.FadeOut("music");
    // Both calls lower the volume by 0.05 at once, and both then keep stepping, so it falls by 0.1
    // every 0.1 s. A single fade would still be at about 0.45 after 1.05 s.
    EXPECT_NEAR(s.volume(), 0.90f, 1e-5f);
    frames(63);  // 1.05 s
    EXPECT_EQ(s.volume(), 0.0f) << "twice the pace";
}

TEST_F(AudioManagerTest, FadesStandStillWhileTheGameIsPaused) {
    AudioManager& m = registry({record("music", 1.0f, true)});
    AudioSource& s = *m.sounds[0].source;
    m.FadeIn("music");
    frames(13);  // 0.217 s: three steps
    EXPECT_NEAR(s.volume(), 0.15f, 1e-5f);
    runtime.setTimeScale(0.0f);
    // Two real seconds in which game time does not move. A fade driven by real time would have
    // finished its climb.
    frames(120);
    EXPECT_NEAR(s.volume(), 0.15f, 1e-5f);
    runtime.setTimeScale(1.0f);
    // Thirteen frames before the pause and seven after make 0.333 s of game time: past the step at
    // 0.3 s, short of the one at 0.4 s.
    frames(7);
    EXPECT_NEAR(s.volume(), 0.20f, 1e-5f);
}

TEST_F(AudioManagerTest, ChangeVolumeAppliesTheSavedVolumeByPosition) {
    AudioManager& m = registry({record("a", 0.8f), record("b", 0.4f), record("c", 1.0f)});
    // Leaves the third source below its record's volume before ChangeVolume runs. The result is
    // still 1.0 * 0.25, so the record's volume is the base, not what the source holds. No frame
    // runs between the call and the checks, so the fade cannot step in between.
    m.FadeOut("c");
    frames(30);
    SaveLoadManager::SetSoundVolume(0.25f);
    EXPECT_FLOAT_EQ(m.sounds[0].source->volume(), 0.8f) << "a new saved volume alone changes nothing";
    m.ChangeVolume();
    const std::vector<AudioSource*> sources = m.gameObject().getComponents<AudioSource>();
    EXPECT_FLOAT_EQ(sources[0]->volume(), 0.2f);
    EXPECT_FLOAT_EQ(sources[1]->volume(), 0.1f);
    EXPECT_FLOAT_EQ(sources[2]->volume(), 0.25f);
}

TEST_F(AudioManagerTest, ChangeVolumeLeavesSourcesBeyondTheRecordsAlone) {
    AudioManager& m = registry({record("a", 0.8f)});
    // Added after the registry woke, so the object has two sources but one record. ChangeVolume
    // must stop at the end of the records.
    AudioSource* extra = m.gameObject().addComponent<AudioSource>();
    extra->setVolume(0.6f);
    SaveLoadManager::SetSoundVolume(0.5f);
    m.ChangeVolume();
    EXPECT_FLOAT_EQ(m.sounds[0].source->volume(), 0.4f);
    EXPECT_FLOAT_EQ(extra->volume(), 0.6f);
}

TEST_F(AudioManagerTest, ForeignSourcesOnTheRegistryObjectAreReported) {
    // Built by hand instead of through registry(), because the foreign source has to be on the
    // object before it is adopted and wakes.
    auto o = std::make_unique<engine::GameObject>("Audio");
    o->addComponent<AudioSource>();
    auto* m = o->addComponent<AudioManager>();
    m->sounds = {record("a")};
    scene().adopt(std::move(o));
    ASSERT_FALSE(engine::Log::lines().empty());
    EXPECT_NE(engine::Log::lines().back().find("AudioManager on \"Audio\": the object already carries audio sources"),
              std::string::npos)
        << engine::Log::lines().back();
}

// The order matters to the tests that index the records: 0 and 1 are the two tracks the default
// draw picks from, and 4 is "boss".
std::vector<Sound> backgroundRecords() {
    return {record("backgroundMusic1", 1.0f, true), record("backgroundMusic2", 1.0f, true),
            record("backgroundMusic", 1.0f, true), record("backgroundMusic3", 1.0f, true), record("boss", 1.0f, true)};
}

TEST_F(AudioManagerTest, ANamedBackgroundPlaysOnceAndReplacesTheCurrentOne) {
    AudioManager& m = registry(backgroundRecords());
    m.setBackgroundSound(false, "boss");
    // Naming the track that is already current does nothing, so only one play event is recorded.
    m.setBackgroundSound(false, "boss");
    EXPECT_EQ(played(), std::vector<std::string>{"boss"});
    EXPECT_EQ(m.currentBackground, "boss");

    m.setBackgroundSound(false, "backgroundMusic");
    EXPECT_EQ(stopped(), std::vector<std::string>{"boss"});
    EXPECT_EQ(played(), (std::vector<std::string>{"boss", "backgroundMusic"}));
    EXPECT_EQ(m.currentBackground, "backgroundMusic");

    // A name without a record still becomes the current track; nothing plays.
    m.setBackgroundSound(false, "nope");
    EXPECT_EQ(m.currentBackground, "nope");
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(AudioManagerTest, TheDefaultBackgroundIsDrawnFromTrackOneAndTwoWhateverTheName) {
    AudioManager& m = registry(backgroundRecords());
    std::set<std::string> drawn;
    // With an even draw, forty rounds make it practically impossible to miss one of the two
    // tracks. Alternating the name shows that it does not steer the draw.
    for (int i = 0; i < 40; ++i) {
        m.setBackgroundSound(true, i % 2 ? "boss" : "");
        drawn.insert(m.currentBackground);
        EXPECT_EQ(played().back(), m.currentBackground);
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"backgroundMusic1", "backgroundMusic2"}));
}

TEST_F(AudioManagerTest, TheDefaultBackgroundStopsTheCurrentTrackUnlessItWasNamed) {
    AudioManager& m = registry(backgroundRecords(), "boss");
    m.Play("boss");
    // The current track is stopped only if its name differs from the one passed. Here they are
    // equal, so "boss" keeps playing although the drawn track becomes current.
    m.setBackgroundSound(true, "boss");
    EXPECT_TRUE(m.sounds[4].source->isPlaying()) << "the named current track is not stopped";
    EXPECT_TRUE(stopped().empty());

    // A preset current track of the level that is not named is stopped.
    AudioManager& other = registry(backgroundRecords(), "boss");
    other.Play("boss");
    // Both registries report to the same device, so earlier events are dropped to leave only those
    // of the next call.
    device.clearEvents();
    other.setBackgroundSound(true, "");
    EXPECT_EQ(stopped(), std::vector<std::string>{"boss"});
    EXPECT_FALSE(other.sounds[4].source->isPlaying());
}

TEST_F(AudioManagerTest, ANewlyDrawnTrackPlaysAlongsideTheNamedCurrentOne) {
    AudioManager& m = registry(backgroundRecords());
    m.setBackgroundSound(true, "");
    const std::string first = m.currentBackground;
    std::string next = first;
    for (int i = 0; i < 40 && next == first; ++i) {
        // Passing the current name keeps that track from being stopped. When the other one is
        // drawn, both play. The loop is bounded, so a draw that never changes ends in the
        // assertion below instead of hanging.
        m.setBackgroundSound(true, m.currentBackground);
        next = m.currentBackground;
    }
    ASSERT_NE(next, first) << "the draw never changed";
    EXPECT_TRUE(stopped().empty());
    EXPECT_TRUE(m.sounds[0].source->isPlaying());
    EXPECT_TRUE(m.sounds[1].source->isPlaying());
}

TEST_F(AudioManagerTest, TheNamesAndTheRegisteredFieldsAreTheGames) {
    // Compared as literal text because these strings are also matched against record names and the
    // shipped clip files, where a changed spelling would find nothing.
    EXPECT_STREQ(AudioNames::backgroundMusic, "backgroundMusic");
    EXPECT_STREQ(AudioNames::growUp, "growUp");
    EXPECT_STREQ(AudioNames::levelComplete, "levelComplete");
    EXPECT_STREQ(AudioNames::pickup, "pickup");
    EXPECT_STREQ(AudioNames::wrongDoor, "wrongDoor");

    const engine::ComponentType* t = engine::ComponentRegistry::global().find("AudioManager");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->field("sounds"), nullptr);
    EXPECT_NE(t->field("currentBackground"), nullptr);
    // Registered by name, so the method can be looked up as text and not only called from C++.
    EXPECT_TRUE(t->hasMethod("ChangeVolume"));
    EXPECT_NE(engine::ComponentRegistry::global().find("AudioSource"), nullptr);
}

}  // namespace
