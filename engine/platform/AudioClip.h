#pragma once
// Sound data: a clip is decoded once into 16-bit PCM samples, the format that every audio output
// (OpenAL here, the phone's mixer elsewhere) takes as it is.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"

namespace engine {

class AudioClip {
public:
    // `samples` are interleaved frames of `channels` (1 or 2) signed 16-bit values at `frequency` Hz.
    AudioClip(std::string name, int32_t channels, int32_t frequency, std::vector<int16_t> samples);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int32_t channels() const { return channels_; }
    int32_t frequency() const { return frequency_; }
    // Sample frames (one value per channel each).
    int32_t frames() const { return static_cast<int32_t>(samples_.size() / static_cast<size_t>(channels_)); }
    // Seconds at pitch 1.
    float length() const { return static_cast<float>(frames()) / static_cast<float>(frequency_); }
    const std::vector<int16_t>& samples() const { return samples_; }
    // Process-wide unique id, so an output's buffer cache never mistakes a new clip for a freed one.
    uint64_t id() const { return id_; }

private:
    std::string name_;
    int32_t channels_;
    int32_t frequency_;
    std::vector<int16_t> samples_;
    uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// A loaded clip, or the message that says why not (it names the file). Check it.
struct [[nodiscard]] AudioClipLoad {
    AudioClipPtr clip;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

// The largest WAV file that is read, in bytes (a few minutes of stereo at 44.1 kHz).
inline constexpr std::uintmax_t kMaxWavBytes = 32u * 1024u * 1024u;

// Asked for the bytes of a clip's samples before they are decoded; refusing fails the load.
using ReserveBytes = std::function<bool(uint64_t bytes)>;

// Reads a WAV file. Only 16-bit PCM, mono or stereo, is taken; any other sample format or channel
// count is refused with a message that says how to convert the file. A header whose RIFF or chunk
// sizes claim more bytes than the file holds is refused before anything is decoded. Messages name
// the file by `label` (the path as given when empty).
AudioClipLoad loadWavFile(const std::filesystem::path& file, const std::string& clipName, const std::string& label = {},
                          const ReserveBytes& reserve = {});
// The same from bytes in memory; `label` names them in messages.
AudioClipLoad loadWavBytes(const void* data, size_t size, const std::string& label, const std::string& clipName,
                           const ReserveBytes& reserve = {});

// Level files name a clip by its asset name (kind "audioClip"); null leaves the field empty.
inline constexpr const char* kAudioClipAssetKind = "audioClip";

template <>
struct FieldCodec<AudioClipPtr> {
    static std::string typeName() { return "audio clip name"; }
    static void read(const nlohmann::json& j, AudioClipPtr& v, FieldReader& r) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        v = std::static_pointer_cast<AudioClip>(
            r.resolveAsset(std::type_index(typeid(AudioClip)), kAudioClipAssetKind, j));
    }
    static nlohmann::json write(const AudioClipPtr& v) { return v ? nlohmann::json(v->name()) : nlohmann::json(); }
    // Clips are shared assets, never part of a cloned tree.
    static void remap(AudioClipPtr&, const CloneMap&) {}
};

}  // namespace engine
