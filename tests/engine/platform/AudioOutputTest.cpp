// OpenAL playback through its null driver: everything an output does runs, nothing is heard, and no
// sound card is needed. Each test runs in a process of its own (CTest), so each picks the driver anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/AudioSource.h"

namespace {

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioDriver;
using engine::AudioSource;

// Shared by every sink that collectLines hands out, so a later call also empties what an earlier
// sink gathered.
std::vector<std::string> collect;
// Clears the shared list before it returns the sink, which is why the checks below can expect
// exactly one line for a refused open.
engine::LogSink collectLines() {
    collect.clear();
    return [](const std::string& l) { collect.push_back(l); };
}

TEST(AudioOutputTest, NullDriverPlaysAndStopsSixteenBitClips) {
    AudioDevice device;
    // The message is built only when the check fails, and the empty test guards it because back()
    // on an empty vector is undefined.
    ASSERT_TRUE(device.openOutput(AudioDriver::Null, collectLines())) << (collect.empty() ? "" : collect.back());
    EXPECT_TRUE(device.hasOutput());
    EXPECT_FALSE(device.outputName().empty());
    EXPECT_TRUE(device.openOutput(AudioDriver::Null)) << "a second call keeps the open output";
    AudioDevice::setCurrent(&device);

    engine::Runtime runtime;
    runtime.setScene(std::make_unique<engine::Scene>("t"));
    engine::GameObject* o = runtime.scene().createObject("Audio");
    auto* mono = o->addComponent<AudioSource>();
    auto* stereo = o->addComponent<AudioSource>();
    mono->setClip(std::make_shared<AudioClip>("mono", 1, 22050, std::vector<int16_t>(22050 * 5, 100)));
    // Samples are counted over both channels: 44100 * 2 * 5 values make 5 s, the same length as
    // the mono clip. At pitch 1.5 that is about 3.3 s, long enough that neither clip ends by
    // itself between Play and the check.
    stereo->setClip(std::make_shared<AudioClip>("stereo", 2, 44100, std::vector<int16_t>(44100 * 2 * 5, -100)));
    for (AudioSource* s : {mono, stereo}) {
        s->setVolume(0.5f);
        s->setPitch(1.5f);
        s->Play();
        EXPECT_TRUE(s->isPlaying()) << s->clip()->name();
        s->Stop();
        EXPECT_FALSE(s->isPlaying()) << s->clip()->name();
        s->setLoop(true);
        s->Play();
        EXPECT_TRUE(s->isPlaying()) << s->clip()->name();
    }
    EXPECT_TRUE(collect.empty()) << collect.front();
    // Two sources with two Plays each give 4. Each was stopped once and then left looping, which
    // gives 2 stops.
    EXPECT_EQ(device.playCount(), 4u) << "an output records like a recording device";
    EXPECT_EQ(device.stopCount(), 2u);

    // A second device cannot take the output while this one holds it.
    AudioDevice other;
    // The call to collectLines empties the list, so the single line checked below comes from this
    // refusal.
    EXPECT_FALSE(other.openOutput(AudioDriver::Null, collectLines()));
    EXPECT_FALSE(other.hasOutput());
    ASSERT_EQ(collect.size(), 1u);
    EXPECT_NE(collect[0].find("another device already holds the sound output"), std::string::npos);

    // The looping sources are destroyed and a frame is run while the device is still current. The
    // device is declared before the runtime, so it also outlives it.
    runtime.scene().destroy(o);
    runtime.frame(1.0 / 60.0);
    AudioDevice::setCurrent(nullptr);
}

TEST(AudioOutputTest, TheDriverIsChosenOncePerProcess) {
    {
        AudioDevice first;
        ASSERT_TRUE(first.openOutput(AudioDriver::Null, collectLines()));
    }
    {
        AudioDevice again;
        EXPECT_TRUE(again.openOutput(AudioDriver::Null)) << "the output can be opened again once released";
    }
    AudioDevice later;
    // Both earlier devices are gone by now, so the output is free and only the driver chosen at
    // the first open can cause this refusal.
    EXPECT_FALSE(later.openOutput(AudioDriver::System, collectLines()));
    ASSERT_EQ(collect.size(), 1u);
    EXPECT_NE(collect[0].find("started with the null driver"), std::string::npos) << collect[0];
}

}  // namespace
