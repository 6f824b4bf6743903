/*
 * Records the play and stop requests of sources in a bounded log and, once an OpenAL output is
 * open, turns them into real playback. A source attaches when built and detaches when destroyed;
 * in between, its Play() and Stop() call record() first and then the matching output call, which
 * returns at once without an output. Output owns one OpenAL voice per source, made at its first
 * play, and one buffer per clip id, shared by the sources that play the clip. Two process-wide
 * variables, the driver chosen first and the device holding the output, are checked before
 * openOutput() touches OpenAL.
 */
#include "engine/platform/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AudioSource.h"

namespace engine {

namespace {

// OpenAL reads its driver list once per process, at its first call.
std::optional<AudioDriver> g_processDriver;
// The device that holds the one OpenAL output of the process.
const AudioDevice* g_outputHolder = nullptr;

const char* driverName(AudioDriver d) { return d == AudioDriver::Null ? "null" : "system"; }

}  // namespace

const char* audioEventKindName(AudioEvent::Kind kind) { return kind == AudioEvent::Kind::Stop ? "stop" : "play"; }

void to_json(nlohmann::json& out, const AudioEvent& e) {
    out = nlohmann::json{{"kind", audioEventKindName(e.kind)},
                         {"sequence", e.sequence},
                         {"time", e.time},
                         {"object", e.object},
                         {"clip", e.clip},
                         {"volume", reportFloat(e.volume)},
                         {"pitch", reportFloat(e.pitch)},
                         {"loop", e.loop}};
}

// ---- OpenAL output

struct AudioDevice::Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string name;
    std::unordered_map<const AudioSource*, ALuint> voices;
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        ALuint id = 0;
    };
    std::unordered_map<uint64_t, Buffer> buffers;  // by clip id

    // Voices go before buffers, because OpenAL refuses to delete a buffer that a source still
    // holds. The null checks matter when openOutput() gives up halfway and drops a partly filled
    // Output.
    ~Output() {
        for (auto& [s, v] : voices) {
            alSourceStop(v);
            alDeleteSources(1, &v);
        }
        for (auto& [id, b] : buffers) alDeleteBuffers(1, &b.id);
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }

    // Buffers of clips that are gone; one that a source still holds stays for a later pass.
    void dropUnusedBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                // Clears any older error, so the check below judges this delete alone. The entry
                // is forgotten only when the delete succeeds; otherwise its id is kept for another
                // try.
                alGetError();
                alDeleteBuffers(1, &it->second.id);
                if (alGetError() == AL_NO_ERROR) {
                    it = buffers.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }

    // Returns the clip's buffer, uploading the samples on first use, or 0 when OpenAL refuses.
    // Dead clips are swept only on a cache miss. The cache holds clips weakly: alBufferData copies
    // the samples, so a clip may be freed while its buffer lives.
    ALuint bufferFor(const AudioClipPtr& clip) {
        auto it = buffers.find(clip->id());
        if (it != buffers.end()) return it->second.id;
        dropUnusedBuffers();
        ALuint id = 0;
        alGetError();
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return 0;
        const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        const auto& samples = clip->samples();
        // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, so 176400
        // bytes.
        alBufferData(id, format, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)),
                     clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            return 0;
        }
        buffers.emplace(clip->id(), Buffer{clip, id});
        return id;
    }

    // Voices are keyed by the source's address, so detach() must erase the entry before a new
    // source can reuse that address.
    ALuint voiceFor(const AudioSource& s) {
        auto it = voices.find(&s);
        if (it != voices.end()) return it->second;
        ALuint v = 0;
        alGetError();
        alGenSources(1, &v);
        if (alGetError() != AL_NO_ERROR) return 0;  // out of voices: this source stays silent
        voices.emplace(&s, v);
        return v;
    }

    static void apply(ALuint v, const AudioSource& s) {
        alSourcef(v, AL_GAIN, s.volume());
        alSourcef(v, AL_PITCH, std::max(0.0f, s.pitch()));
        alSourcei(v, AL_LOOPING, s.loop() ? AL_TRUE : AL_FALSE);
    }
};

AudioDevice::AudioDevice() = default;

// Sources may outlive the device; a null device_ tells them so. The OpenAL output itself closes
// after this body, when output_ is destroyed.
AudioDevice::~AudioDevice() {
    for (AudioSource* s : sources_) s->device_ = nullptr;
    if (output_ && g_outputHolder == this) g_outputHolder = nullptr;
}

AudioDevice& AudioDevice::processDefault() {
    static AudioDevice fallback;
    return fallback;
}

bool AudioDevice::openOutput(AudioDriver driver, LogSink log) {
    if (output_) return true;
    LogSink say = orStderr(std::move(log));
    if (g_outputHolder) {
        say("audio: another device already holds the sound output; sounds are recorded, not played");
        return false;
    }
    if (g_processDriver && *g_processDriver != driver) {
        say(std::string("audio: OpenAL was started with the ") + driverName(*g_processDriver) +
            " driver and cannot switch to the " + driverName(driver) + " one; sounds are recorded, not played");
        return false;
    }
    // The driver is fixed before the first OpenAL call and stays fixed even if opening fails
    // below, so a later attempt must ask for the same one.
    if (!g_processDriver) {
        if (driver == AudioDriver::Null) setenv("ALSOFT_DRIVERS", "null", 1);
        g_processDriver = driver;
    }
    // Until the end the local Output owns everything, so each early return closes what was opened.
    auto out = std::make_unique<Output>();
    out->device = alcOpenDevice(nullptr);
    if (!out->device) {
        say("audio: no sound device could be opened; sounds are recorded, not played");
        return false;
    }
    out->context = alcCreateContext(out->device, nullptr);
    if (!out->context || !alcMakeContextCurrent(out->context)) {
        say("audio: the sound device gave no playback context; sounds are recorded, not played");
        return false;
    }
    if (const ALCchar* n = alcGetString(out->device, ALC_DEVICE_SPECIFIER)) out->name = n;
    output_ = std::move(out);
    // Set together with output_, which is why outputPlay() can call log_ without checking it.
    log_ = std::move(say);
    g_outputHolder = this;
    return true;
}

bool AudioDevice::hasOutput() const { return output_ != nullptr; }

std::string AudioDevice::outputName() const { return output_ ? output_->name : std::string(); }

void AudioDevice::clearEvents() {
    events_.clear();
    sequence_ = 0;
    plays_ = 0;
    stops_ = 0;
}

double AudioDevice::now() const {
    if (clock_) return clock_();
    return Runtime::exists() ? Runtime::current().time().realtime : 0.0;
}

void AudioDevice::attach(AudioSource& s) { sources_.push_back(&s); }

void AudioDevice::detach(AudioSource& s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end());
    if (!output_) return;
    auto it = output_->voices.find(&s);
    if (it == output_->voices.end()) return;
    alSourceStop(it->second);
    alDeleteSources(1, &it->second);
    output_->voices.erase(it);
}

void AudioDevice::record(AudioEvent::Kind kind, const AudioSource& s) {
    AudioEvent e;
    e.kind = kind;
    e.sequence = ++sequence_;
    e.time = now();
    e.object = s.object() ? s.gameObject().path() : std::string();
    e.clip = s.clip() ? s.clip()->name() : std::string();
    e.volume = s.volume();
    e.pitch = s.pitch();
    e.loop = s.loop();
    ++(kind == AudioEvent::Kind::Play ? plays_ : stops_);
    events_.push_back(std::move(e));
    // With 4096 kept, the 4097th event pushes out number 1, while the sequence and the play and
    // stop counts go on.
    if (events_.size() > kKeptEvents) events_.pop_front();
}

void AudioDevice::outputPlay(const AudioSource& s) {
    if (!output_ || !s.clip()) return;
    const ALuint v = output_->voiceFor(s);
    if (!v) return;
    const ALuint buffer = output_->bufferFor(s.clip());
    if (!buffer) log_("audio: clip \"" + s.clip()->name() + "\" could not be handed to OpenAL; it stays silent");
    // OpenAL does not let a playing source change its buffer, so it is stopped first. After a
    // failed upload, buffer 0 detaches the former clip.
    alSourceStop(v);
    alSourcei(v, AL_BUFFER, static_cast<ALint>(buffer));
    Output::apply(v, s);
    if (buffer) alSourcePlay(v);
}

void AudioDevice::outputStop(const AudioSource& s) {
    if (!output_) return;
    auto it = output_->voices.find(&s);
    if (it != output_->voices.end()) alSourceStop(it->second);
}

void AudioDevice::outputUpdate(const AudioSource& s) {
    if (!output_) return;
    auto it = output_->voices.find(&s);
    if (it != output_->voices.end()) Output::apply(it->second, s);
}

// A voice reports its real state, so a clip that ran out gives false; on an empty result
// AudioSource::isPlaying() uses its own clock.
std::optional<bool> AudioDevice::outputPlaying(const AudioSource& s) const {
    if (!output_) return std::nullopt;
    auto it = output_->voices.find(&s);
    if (it == output_->voices.end()) return std::nullopt;
    ALint state = AL_STOPPED;
    alGetSourcei(it->second, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace engine
