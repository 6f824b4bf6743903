#pragma once
// A scene with the sound registry built in code: the registry's records are set before it wakes up,
// as a level file sets them; a recording audio device and the services of testsupport::GameServices
// (an in-memory preference store, a recording haptics service) stand in for the phone's.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/platform/AudioDevice.h"
#include "game/sound/AudioManager.h"
#include "tests/engine/core/CoreFixture.h"
#include "tests/support/GameServices.h"

namespace soundtest {

// Silence of the given length at 8000 Hz, named after its sound.
inline engine::AudioClipPtr clipOf(const std::string& name, float seconds = 30.0f) {
    return std::make_shared<engine::AudioClip>(name, 1, 8000,
                                               std::vector<int16_t>(static_cast<size_t>(seconds * 8000.0f)));
}

inline Sound record(const std::string& name, float volume = 1.0f, bool loop = false, float pitch = 1.0f) {
    Sound s;
    s.name = name;
    s.volume = volume;
    s.loop = loop;
    s.pitch = pitch;
    s.clip = clipOf(name);
    return s;
}

// The services come first among the bases, so that they outlive the core fixture's runtime.
class SoundFixture : protected testsupport::GameServices, public enginetest::CoreFixture {
protected:
    SoundFixture() {
        engine::AudioDevice::setCurrent(&device);
        AudioManager::registerType();
    }
    ~SoundFixture() override { engine::AudioDevice::setCurrent(nullptr); }

    AudioManager& registry(std::vector<Sound> sounds, const std::string& currentBackground = "") {
        auto o = std::make_unique<engine::GameObject>("Audio");
        auto* m = o->addComponent<AudioManager>();
        m->sounds = std::move(sounds);
        m->currentBackground = currentBackground;
        scene().adopt(std::move(o));  // wakes it: the sources are made here
        return *m;
    }

    // Names of the clips played since the last clear, in order.
    std::vector<std::string> played() const {
        std::vector<std::string> out;
        for (const auto& e : device.events())
            if (e.kind == engine::AudioEvent::Kind::Play) out.push_back(e.clip);
        return out;
    }
    std::vector<std::string> stopped() const {
        std::vector<std::string> out;
        for (const auto& e : device.events())
            if (e.kind == engine::AudioEvent::Kind::Stop) out.push_back(e.clip);
        return out;
    }

    engine::AudioDevice device;  // records, plays nothing
};

}  // namespace soundtest
