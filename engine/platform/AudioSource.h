#pragma once
// A sound player on a scene object: a clip with a volume, pitch and loop switch, played and stopped
// by code. Sources are components like any other, so an object lists its sources in the order they
// were added (GameObject::getComponents<AudioSource>()).
//
// Playback runs on real time (it ignores the time scale) through the AudioDevice that was current
// when the source was made. Disabling the source or deactivating its object stops it.

#include "engine/core/Component.h"
#include "engine/platform/AudioClip.h"

namespace engine {

class AudioDevice;

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Registers the component type and its level fields "clip", "volume", "pitch", "loop".
    static void registerType();

    const AudioClipPtr& clip() const { return clip_; }
    // A new clip stops a playing source.
    void setClip(AudioClipPtr clip);
    // Gain factor in [0, 1]; values outside are clamped (so a fade that overshoots stops at the end).
    float volume() const;
    void setVolume(float v);
    // Playback speed and pitch together: 1 plays as recorded; 0 or less holds the clip still.
    float pitch() const { return pitch_; }
    void setPitch(float p);
    bool loop() const { return loop_; }
    void setLoop(bool on);

    // Plays the clip from its start (again, if it is playing). Without a clip nothing is heard, and
    // the request is still recorded. A disabled source, or one on an inactive object, does not play.
    void Play();
    // Stops playback; a source that is not playing is left alone.
    void Stop();
    // True from Play until the clip ends (never, while looping) or Stop.
    bool isPlaying() const;

    void OnDisable() override;

private:
    friend class AudioDevice;

    // Seconds of the clip played, on the device's clock (when OpenAL does not play it).
    double clipPosition() const;
    void restartClock(double position);

    AudioDevice* device_ = nullptr;  // null once the device is gone
    AudioClipPtr clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playing_ = false;
    double positionAtClock_ = 0.0;
    double clockAtPosition_ = 0.0;
};

// Registers every audio component type (the source) and the scene asset kind "audioClip".
void registerAudioComponents();

}  // namespace engine
