/*
 * Loads WAV files into clips of 16-bit samples. A file is read whole into memory, its chunk sizes
 * are checked against the bytes really present, the caller's reserve callback may refuse the
 * sample size, and only then does SDL decode it. The order matters: each check guards the
 * allocation that follows. Failures come back as a null clip with a message that starts with the
 * label, not as a clip with partial data.
 */
#include "engine/platform/AudioClip.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

// Ids start at 1, so 0 is not handed out first, and the atomic counter keeps them distinct when
// clips are made on several threads.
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
    std::string what = std::to_string(bits) + "-bit " + (SDL_AUDIO_ISSIGNED(format) ? "" : "unsigned ") +
                       "integer samples";
    // SDL widens 24-bit files to 32 bits while decoding.
    if (bits == 32) what += " (or 24-bit)";
    return what;
}

// Builds the value byte by byte, so neither host byte order nor alignment matters: 24 08 00 00 in
// hex gives 36 + 8 * 256 = 2084.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Walks the RIFF chunks up to "data": every size the header states must fit in the bytes that follow
// it, so that no decoder is asked to allocate what the file does not hold. Empty, or the problem; the
// data chunk's size goes to `dataBytes`.
std::string checkRiff(const unsigned char* bytes, size_t size, uint64_t& dataBytes) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return "not a WAV file (no RIFF WAVE header)";
    // The RIFF size leaves out its own 8-byte header, so a 44-byte file may claim at most 36. The
    // 12-byte minimum above keeps the subtraction from wrapping.
    const uint64_t riff = le32(bytes + 4);
    if (riff > size - 8)
        return "not a WAV file as its header says: the RIFF header claims " + std::to_string(riff + 8) +
               " bytes, the file holds " + std::to_string(size);
    size_t at = 12;
    while (at + 8 <= size) {
        const std::string id(reinterpret_cast<const char*>(bytes + at), 4);
        const uint64_t len = le32(bytes + at + 4);
        // The loop condition guarantees at + 8 <= size, so this subtraction cannot wrap either.
        if (len > size - at - 8)
            return "not a WAV file as its header says: chunk \"" + id + "\" claims " + std::to_string(len) +
                   " bytes, the file holds " + std::to_string(size - at - 8) + " after the chunk's header";
        if (id == "data") {
            dataBytes = len;
            return {};
        }
        // Chunks are padded to an even length that the size field does not count: a 5-byte chunk
        // advances by 8 + 5 + 1 = 14.
        at += 8 + static_cast<size_t>(len) + static_cast<size_t>(len & 1u);
    }
    return "not a WAV file (no \"data\" chunk)";
}

}  // namespace

AudioClip::AudioClip(std::string name, int32_t channels, int32_t frequency, std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(channels < 1 ? 1 : channels),
      frequency_(frequency < 1 ? 1 : frequency),
      samples_(std::move(samples)),
      id_(nextClipId()) {
    // Drops an incomplete last frame: 5 samples in stereo become 4. The channel count was raised
    // to at least 1 above, so the remainder is defined.
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

AudioClipLoad loadWavBytes(const void* data, size_t size, const std::string& label, const std::string& clipName,
                           const ReserveBytes& reserve) {
    if (size > kMaxWavBytes)
        return failure(label, "larger than " + std::to_string(kMaxWavBytes) + " bytes; sounds are short clips");
    uint64_t dataBytes = 0;
    if (const std::string bad = checkRiff(static_cast<const unsigned char*>(data), size, dataBytes); !bad.empty())
        return failure(label, bad);
    // Asked before SDL allocates its decode buffer; an empty callback means no budget applies.
    if (reserve && !reserve(dataBytes))
        return failure(label, std::to_string(dataBytes) + " bytes of samples, more than the level may load");
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return failure(label, std::string("cannot be read (") + SDL_GetError() + ")");
    SDL_AudioSpec spec;
    std::memset(&spec, 0, sizeof spec);
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close the stream on success and failure alike, so no path here closes it.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
        return failure(label, std::string("not a WAV file SDL can read (") + SDL_GetError() + ")");

    AudioClipLoad result;
    // The samples are copied raw below, so they must already be signed 16-bit in the host's byte
    // order.
    if (spec.format != AUDIO_S16SYS) {
        result = failure(label, describeFormat(spec.format) + "; " + kConvertHint);
    } else if (spec.channels != 1 && spec.channels != 2) {
        result = failure(label, std::to_string(spec.channels) + " channels; " + kConvertHint);
    } else if (spec.freq <= 0) {
        result = failure(label, "sample rate " + std::to_string(spec.freq) + " Hz; " + kConvertHint);
    } else {
        // SDL gives the length in bytes, and the division drops an odd last one: 7 bytes make 3
        // samples, of which 6 bytes are copied.
        std::vector<int16_t> samples(length / sizeof(int16_t));
        std::memcpy(samples.data(), buffer, samples.size() * sizeof(int16_t));
        result.clip = std::make_shared<AudioClip>(clipName, spec.channels, spec.freq, std::move(samples));
    }
    // The clip holds its own copy, so SDL's buffer is released here for accepted and rejected
    // formats alike.
    SDL_FreeWAV(buffer);
    return result;
}

AudioClipLoad loadWavFile(const std::filesystem::path& file, const std::string& clipName, const std::string& givenLabel,
                          const ReserveBytes& reserve) {
    const std::string label = givenLabel.empty() ? file.string() : givenLabel;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return failure(label, "cannot be read (" + ec.message() + ")");
    // Checked before the buffer is allocated; loadWavBytes repeats the test for callers that bring
    // their own bytes.
    if (size > kMaxWavBytes)
        return failure(label, "larger than " + std::to_string(kMaxWavBytes) + " bytes; sounds are short clips");
    std::vector<char> bytes(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // A file that shrank after its size was taken gives a short read and fails here.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return failure(label, "cannot be read");
    return loadWavBytes(bytes.data(), bytes.size(), label, clipName, reserve);
}

}  // namespace engine
