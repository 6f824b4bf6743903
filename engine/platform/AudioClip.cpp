#include "engine/platform/AudioClip.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

uint64_t nextClipId() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

AudioClipLoad failure(const std::string& label, const std::string& problem) {
    return AudioClipLoad{nullptr, label + ": " + problem};
}

const char* const kConvertHint = "sounds must be 16-bit PCM WAV, mono or stereo (convert with: sox in.wav -b 16 out.wav)";

std::string describeFormat(SDL_AudioFormat format) {
    const int bits = SDL_AUDIO_BITSIZE(format);
    if (SDL_AUDIO_ISFLOAT(format)) return std::to_string(bits) + "-bit float samples";
    std::string what = std::to_string(bits) + "-bit " + (SDL_AUDIO_ISSIGNED(format) ? "" : "unsigned ") + "integer samples";
    // SDL widens 24-bit files to 32 bits while decoding.
    if (bits == 32) what += " (or 24-bit)";
    return what;
}

}  // namespace

AudioClip::AudioClip(std::string name, int32_t channels, int32_t frequency, std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(channels < 1 ? 1 : channels),
      frequency_(frequency < 1 ? 1 : frequency),
      samples_(std::move(samples)),
      id_(nextClipId()) {
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

AudioClipLoad loadWavBytes(const void* data, size_t size, const std::string& label, const std::string& clipName) {
    if (size > kMaxWavBytes)
        return failure(label, "larger than " + std::to_string(kMaxWavBytes) + " bytes; sounds are short clips");
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return failure(label, std::string("cannot be read (") + SDL_GetError() + ")");
    SDL_AudioSpec spec;
    std::memset(&spec, 0, sizeof spec);
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
        return failure(label, std::string("not a WAV file SDL can read (") + SDL_GetError() + ")");

    AudioClipLoad result;
    if (spec.format != AUDIO_S16SYS) {
        result = failure(label, describeFormat(spec.format) + "; " + kConvertHint);
    } else if (spec.channels != 1 && spec.channels != 2) {
        result = failure(label, std::to_string(spec.channels) + " channels; " + kConvertHint);
    } else if (spec.freq <= 0) {
        result = failure(label, "sample rate " + std::to_string(spec.freq) + " Hz; " + kConvertHint);
    } else {
        std::vector<int16_t> samples(length / sizeof(int16_t));
        std::memcpy(samples.data(), buffer, samples.size() * sizeof(int16_t));
        result.clip = std::make_shared<AudioClip>(clipName, spec.channels, spec.freq, std::move(samples));
    }
    SDL_FreeWAV(buffer);
    return result;
}

AudioClipLoad loadWavFile(const std::filesystem::path& file, const std::string& clipName,
                          const std::string& givenLabel) {
    const std::string label = givenLabel.empty() ? file.string() : givenLabel;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return failure(label, "cannot be read (" + ec.message() + ")");
    if (size > kMaxWavBytes)
        return failure(label, "larger than " + std::to_string(kMaxWavBytes) + " bytes; sounds are short clips");
    std::vector<char> bytes(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return failure(label, "cannot be read");
    return loadWavBytes(bytes.data(), bytes.size(), label, clipName);
}

}  // namespace engine
