/*
 * Plays a clip by telling the device what to do while keeping its own estimate of the position.
 * That estimate is a position plus the clock time at which it held, moved on by elapsed time times
 * pitch; it decides when a clip has ended if no OpenAL voice can say. A change that bends this
 * line must call restartClock() first.
 */
#include "engine/platform/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/AssetKinds.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioAssets.h"
#include "engine/platform/AudioDevice.h"

namespace engine {

AudioSource::AudioSource() : device_(&AudioDevice::current()) { device_->attach(*this); }

AudioSource::~AudioSource() {
    if (device_) device_->detach(*this);
}

void AudioSource::registerType() {
    ComponentRegistry::global()
        .add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip_)
        .field("volume", &AudioSource::volume_)
        .field("pitch", &AudioSource::pitch_)
        .field("loop", &AudioSource::loop_);
}

void registerAudioComponents() {
    AudioSource::registerType();
    AssetKinds::global().add<AudioClip>(kAudioClipAssetKind, loadAudioClipAsset);
}

// Stops before the swap, so the stop event still names the old clip.
void AudioSource::setClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

// Level data writes the field directly, so the clamp is applied where the value is read.
float AudioSource::volume() const { return std::clamp(volume_, 0.0f, 1.0f); }

void AudioSource::setVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (device_) device_->outputUpdate(*this);
}

void AudioSource::setPitch(float p) {
    // Banks the progress made at the old pitch. After 2 s at pitch 1, a change to pitch 2 gives 2
    // + 1 * 2 = 4 one second later.
    if (playing_) restartClock(clipPosition());
    pitch_ = p;
    if (device_) device_->outputUpdate(*this);
}

// A 3 s clip looped up to position 7 goes on from 1; left at 7, it would count as finished at
// once.
void AudioSource::setLoop(bool on) {
    // Leaving a loop finishes the round in progress, as a real output does.
    if (playing_ && loop_ && !on && clip_ && clip_->length() > 0.0f)
        restartClock(std::fmod(clipPosition(), static_cast<double>(clip_->length())));
    loop_ = on;
    if (device_) device_->outputUpdate(*this);
}

double AudioSource::clipPosition() const {
    const double now = device_ ? device_->now() : clockAtPosition_;
    return positionAtClock_ + std::max(0.0, now - clockAtPosition_) * std::max(0.0f, pitch_);
}

void AudioSource::restartClock(double position) {
    positionAtClock_ = position;
    clockAtPosition_ = device_ ? device_->now() : 0.0;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::error("AudioSource on \"" + gameObject().path() +
                   "\": Play ignored, the source is disabled or its object inactive; enable it first");
        return;
    }
    if (!device_) return;
    device_->record(AudioEvent::Kind::Play, *this);
    playing_ = clip_ != nullptr;
    restartClock(0.0);
    if (playing_) device_->outputPlay(*this);
}

void AudioSource::Stop() {
    // A clip that ran out by itself only has its flag cleared, so no stop event is recorded.
    if (!isPlaying()) {
        playing_ = false;
        return;
    }
    if (device_) {
        device_->record(AudioEvent::Kind::Stop, *this);
        device_->outputStop(*this);
    }
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip_) return false;
    if (device_)
        if (std::optional<bool> heard = device_->outputPlaying(*this)) return *heard;
    return loop_ || clipPosition() < static_cast<double>(clip_->length());
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
