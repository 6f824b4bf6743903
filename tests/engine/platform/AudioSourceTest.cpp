/*
 * Checks how audio sources keep track of playback when nothing is audible. A source sends its Play
 * and Stop requests to the current device, which records them as numbered events and counts them,
 * while isPlaying follows from a clock, the clip's length, the pitch and the loop flag. The
 * fixture makes its own device current, and its tests move time by running frames or by replacing
 * the device's clock, then compare the source's state with the recorded events. Tests that make a
 * device of their own must set it current before playing and clear it before it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/AudioSource.h"
#include "tests/engine/core/CoreFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioDevice;
using engine::AudioEvent;
using engine::AudioSource;

// Silence of the given length at 8000 Hz.
AudioClipPtr clipOf(const std::string& name, float seconds) {
    // One channel, so 0.5 s becomes 4000 samples, which the vector sets to zero. The cast drops
    // any fraction of a sample.
    return std::make_shared<AudioClip>(name, 1, 8000, std::vector<int16_t>(static_cast<size_t>(seconds * 8000.0f)));
}

// A recording device (no output is ever opened here) that the sources of each test play through.
class AudioSourceTest : public enginetest::CoreFixture {
protected:
    // Members are built before the constructor's body runs, so the device is complete when it
    // becomes current.
    AudioSourceTest() { AudioDevice::setCurrent(&device); }
    // The body runs before the device member is destroyed, so the current pointer never refers to
    // a dead device. The base fixture goes only after that.
    ~AudioSourceTest() override { AudioDevice::setCurrent(nullptr); }

    // Reuses the object when the name is already in the scene, so repeated calls with one name put
    // several sources on one object. The clip may be null.
    AudioSource* sourceOn(const std::string& objectName, AudioClipPtr clip) {
        engine::GameObject* o = scene().findByPath(objectName);
        if (!o) o = scene().createObject(objectName);
        auto* s = o->addComponent<AudioSource>();
        s->setClip(std::move(clip));
        return s;
    }

    AudioDevice device;
};

TEST_F(AudioSourceTest, PlayIsRecordedAndLastsTheClipInRealTimeWhateverTheTimeScale) {
    AudioSource* s = sourceOn("Audio", clipOf("click", 0.5f));
    s->setVolume(0.4f);
    s->setPitch(1.0f);
    // Moves real time away from zero first, so that the event's time is compared with a value that
    // a clock stuck at zero would not match.
    frames(3);
    s->Play();
    ASSERT_EQ(device.events().size(), 1u);
    const AudioEvent& e = device.events().front();
    EXPECT_EQ(e.kind, AudioEvent::Kind::Play);
    EXPECT_EQ(e.sequence, 1u);
    EXPECT_EQ(e.object, "Audio");
    EXPECT_EQ(e.clip, "click");
    EXPECT_FLOAT_EQ(e.volume, 0.4f);
    EXPECT_FLOAT_EQ(e.pitch, 1.0f);
    EXPECT_FALSE(e.loop);
    EXPECT_DOUBLE_EQ(e.time, runtime.time().realtime);

    // Sound runs on real time: a paused game does not hold it.
    runtime.setTimeScale(0.0f);
    frames(29);  // 0.483 s
    EXPECT_TRUE(s->isPlaying());
    // At 1/60 s a frame the 0.5 s clip ends on frame 30. Checking after 29 and 31 frames keeps
    // clear of that exact moment, where rounding could decide the answer.
    frames(2);  // 0.517 s
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(device.playCount(), 1u);
    EXPECT_EQ(device.stopCount(), 0u) << "a clip that ends is no stop request";
}

TEST_F(AudioSourceTest, PitchAndLoopDecideWhenPlaybackEnds) {
    double clock = 0.0;
    // From here on time is whatever the variable holds, so each check picks its instant without
    // running frames.
    device.setClock([&] { return clock; });
    AudioSource* s = sourceOn("Audio", clipOf("tone", 1.0f));

    s->setPitch(2.0f);
    s->Play();
    clock = 0.49;
    EXPECT_TRUE(s->isPlaying());
    clock = 0.51;
    EXPECT_FALSE(s->isPlaying()) << "pitch 2 plays a 1 s clip in 0.5 s";

    s->setPitch(1.0f);
    s->Play();  // from the start again, at 0.51
    clock = 1.0;
    s->setPitch(0.5f);  // 0.49 s played; the rest takes 1.02 s
    // At the pitch change 0.51 s of the clip was left, and at half speed it ends at 1.0 + 0.51 /
    // 0.5 = 2.02, between the two checks.
    clock = 2.0;
    EXPECT_TRUE(s->isPlaying());
    clock = 2.04;
    EXPECT_FALSE(s->isPlaying());

    s->setLoop(true);
    s->setPitch(1.0f);
    clock = 3.0;
    s->Play();
    clock = 100.0;
    EXPECT_TRUE(s->isPlaying()) << "a loop never ends by itself";
    clock = 100.25;  // 0.25 s into the current round
    // The loop began at 3.0, so 97.25 s have passed: 97 whole rounds and a quarter. The remaining
    // 0.75 s end at 101.0, between the next two checks.
    s->setLoop(false);
    clock = 100.99;
    EXPECT_TRUE(s->isPlaying()) << "leaving the loop finishes the round in progress";
    clock = 101.01;
    EXPECT_FALSE(s->isPlaying());

    s->setPitch(0.0f);
    s->Play();
    // The loop is off by now, so only the zero pitch can keep a 1 s clip going for almost 900 s.
    clock = 1000.0;
    EXPECT_TRUE(s->isPlaying()) << "pitch 0 holds the clip still";
}

TEST_F(AudioSourceTest, StopRecordsOnlyWhatItStops) {
    AudioSource* s = sourceOn("Audio", clipOf("music", 10.0f));
    // Nothing plays yet, so this Stop must leave no event.
    s->Stop();
    EXPECT_TRUE(device.events().empty());
    s->Play();
    s->Play();  // a replay is a second request
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    s->Stop();
    // Three events from two Plays and three Stops: the first and last Stop found nothing playing,
    // and the replay added no Stop for the playback it replaced.
    ASSERT_EQ(device.events().size(), 3u);
    EXPECT_EQ(device.events()[0].kind, AudioEvent::Kind::Play);
    EXPECT_EQ(device.events()[1].kind, AudioEvent::Kind::Play);
    EXPECT_EQ(device.events()[2].kind, AudioEvent::Kind::Stop);
    EXPECT_EQ(device.events()[2].sequence, 3u);
    EXPECT_EQ(device.playCount(), 2u);
    EXPECT_EQ(device.stopCount(), 1u);

    device.clearEvents();
    s->Play();
    // Clearing the events also restarts the numbering, so this Play is 1 and not 4.
    EXPECT_EQ(device.events().front().sequence, 1u);
    // A new clip stops the old one.
    s->setClip(clipOf("other", 1.0f));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(device.events().back().kind, AudioEvent::Kind::Stop);
    // The event names the clip that was stopped, so the stop has to be recorded before the new
    // clip takes its place.
    EXPECT_EQ(device.events().back().clip, "music");
}

TEST_F(AudioSourceTest, WithoutAClipAPlayIsRecordedAndNothingPlays) {
    AudioSource* s = sourceOn("Audio", nullptr);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    ASSERT_EQ(device.events().size(), 1u);
    // The request still counts as an event, with an empty name where the clip's would be.
    EXPECT_EQ(device.events().front().clip, "");
}

TEST_F(AudioSourceTest, DisabledSourcesAndInactiveObjectsDoNotPlayAndSwitchingOffStops) {
    AudioSource* s = sourceOn("Audio", clipOf("music", 10.0f));
    s->setEnabled(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(device.events().empty());
    // A refused Play shows up in the log and not among the events. The assertion guards the call
    // to back() below.
    ASSERT_FALSE(engine::Log::lines().empty());
    EXPECT_NE(engine::Log::lines().back().find("AudioSource on \"Audio\": Play ignored"), std::string::npos);

    s->setEnabled(true);
    s->Play();
    s->gameObject().SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(device.events().back().kind, AudioEvent::Kind::Stop);
    s->Play();
    EXPECT_FALSE(s->isPlaying());

    s->gameObject().SetActive(true);
    s->Play();
    // Now the component is switched off while its object stays active, the other way round from
    // the SetActive case above.
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, VolumeIsAGainBetweenZeroAndOne) {
    AudioSource* s = sourceOn("Audio", nullptr);
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    // Values outside the range are clamped to its nearer end, so -0.05 becomes 0 and 1.5 becomes
    // 1.
    const std::pair<float, float> cases[] = {
        {0.25f, 0.25f}, {1.0000001f, 1.0f}, {1.5f, 1.0f}, {-0.05f, 0.0f}, {0.0f, 0.0f}};
    for (auto [given, kept] : cases) {
        s->setVolume(given);
        // Compared exactly on purpose: 1.0000001f is the next float above 1, and EXPECT_FLOAT_EQ
        // would accept it as equal to 1 even if it were never clamped.
        EXPECT_EQ(s->volume(), kept) << given;
    }
}

TEST_F(AudioSourceTest, AnObjectListsItsSourcesInTheOrderOfAddition) {
    std::vector<AudioSource*> added;
    // The first call creates the object and the other three find it again, so all four sources sit
    // on the same one.
    for (const char* name : {"a", "b", "c", "d"}) added.push_back(sourceOn("Audio", clipOf(name, 1.0f)));
    const std::vector<AudioSource*> listed = scene().findByPath("Audio")->getComponents<AudioSource>();
    EXPECT_EQ(listed, added);
    // The list is read again only after a frame, so the test does not depend on removal taking
    // effect at once. The remaining sources must keep their order.
    scene().findByPath("Audio")->removeComponent(added[1]);
    frames(1);
    EXPECT_EQ(scene().findByPath("Audio")->getComponents<AudioSource>(),
              (std::vector<AudioSource*>{added[0], added[2], added[3]}));
}

TEST_F(AudioSourceTest, LevelFieldsAreRegisteredAndAClonePlaysOnItsOwn) {
    // Has to come before the lookup below, which reads the global registry.
    engine::registerAudioComponents();
    const engine::ComponentType* type = engine::ComponentRegistry::global().find("AudioSource");
    ASSERT_NE(type, nullptr);
    for (const char* f : {"clip", "volume", "pitch", "loop"}) EXPECT_NE(type->field(f), nullptr) << f;

    AudioSource* s = sourceOn("Audio", clipOf("music", 10.0f));
    s->setVolume(0.25f);
    s->setLoop(true);
    s->Play();
    engine::GameObject* copy = scene().instantiate(s->gameObject());
    auto* c = copy->getComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    // Compares pointers: the clone shares the clip instead of holding its own copy of the samples.
    EXPECT_EQ(c->clip(), s->clip());
    EXPECT_FLOAT_EQ(c->volume(), 0.25f);
    EXPECT_TRUE(c->loop());
    EXPECT_FALSE(c->isPlaying()) << "playback is runtime state, not copied";
    // The snapshot holds the clip by name, not its samples. 0.25 has an exact binary form, so the
    // float volume equals the double written here.
    EXPECT_EQ(type->snapshot(*c), (nlohmann::json{{"clip", "music"}, {"volume", 0.25}, {"pitch", 1.0}, {"loop", true}}));
}

TEST_F(AudioSourceTest, EventsReadAsJsonForTheReport) {
    AudioSource* s = sourceOn("Audio", clipOf("click", 1.0f));
    s->setVolume(0.5f);
    s->Play();
    // The event converts itself to JSON in this assignment. No frame has run, so its time is 0,
    // and 0.5 and 1.0 survive the step from float to double unchanged.
    const nlohmann::json j = device.events().front();
    EXPECT_EQ(j, (nlohmann::json{{"kind", "play"},
                                 {"sequence", 1},
                                 {"time", 0.0},
                                 {"object", "Audio"},
                                 {"clip", "click"},
                                 {"volume", 0.5},
                                 {"pitch", 1.0},
                                 {"loop", false}}));
}

TEST(AudioDeviceTest, EventsAreBoundedAndCountsStayExact) {
    AudioDevice device;
    AudioDevice::setCurrent(&device);
    engine::Runtime runtime;
    runtime.setScene(std::make_unique<engine::Scene>("t"));
    auto* s = runtime.scene().createObject("A")->addComponent<AudioSource>();
    s->setClip(clipOf("x", 1.0f));
    // Ten more than the device keeps, so the oldest ten events have to be dropped.
    const size_t n = AudioDevice::kKeptEvents + 10;
    // Each replay of a source that is already playing counts as a request of its own, so no Stop
    // is needed in between.
    for (size_t i = 0; i < n; ++i) s->Play();
    EXPECT_EQ(device.events().size(), AudioDevice::kKeptEvents);
    EXPECT_EQ(device.playCount(), n);
    // Numbers are not reused when old events are dropped, so the last one still equals the total.
    EXPECT_EQ(device.events().back().sequence, n);
    AudioDevice::setCurrent(nullptr);
}

TEST(AudioDeviceTest, TheProcessDefaultRecordsAndNeverOpensAnOutput) {
    // No device is current at this point, because the tests above clear theirs, so current() falls
    // back to the default. Comparing addresses shows that both calls give the same object.
    AudioDevice& d = AudioDevice::current();
    EXPECT_EQ(&d, &AudioDevice::processDefault());
    EXPECT_FALSE(d.hasOutput());
    EXPECT_EQ(d.outputName(), "");
}

// A device that goes first leaves its sources silent but working.
TEST(AudioDeviceTest, SourcesOutliveTheirDevice) {
    engine::Log::setSink({});
    engine::Runtime runtime;
    runtime.setScene(std::make_unique<engine::Scene>("t"));
    // Declared outside the block because the source has to stay reachable after its device is
    // destroyed.
    AudioSource* s = nullptr;
    {
        AudioDevice device;
        AudioDevice::setCurrent(&device);
        s = runtime.scene().createObject("A")->addComponent<AudioSource>();
        s->setClip(clipOf("x", 1.0f));
        s->Play();
        AudioDevice::setCurrent(nullptr);
    }
    // The source was playing when its device went away, so this call and the two after it must
    // cope without reaching the old device.
    s->Stop();
    s->Play();
    s->setVolume(0.5f);
    EXPECT_FALSE(s->isPlaying());
    // Destroying the source, and the frame after that, must also work with its device gone.
    runtime.scene().destroy(&s->gameObject());
    runtime.frame(1.0 / 60.0);
}

}  // namespace
