#pragma once
// Builds WAV files in memory, so tests can feed the loader every sample format without files.
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

struct WavFormat {
    uint16_t formatTag = 1;  // 1 integer PCM, 3 float
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
};

inline void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v & 0xffff));
    put16(b, static_cast<uint16_t>(v >> 16));
}
inline void putTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A RIFF/WAVE file of `frames` sample frames; frame i of channel c holds the value (i * 7 + c) in the
// sample's own width (0 for float, which only needs to be well formed).
inline std::vector<uint8_t> wavBytes(const WavFormat& f, uint32_t frames) {
    const uint32_t bytesPerSample = f.bits / 8u;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < f.channels; ++c) {
            const uint32_t v = f.formatTag == 3 ? 0u : i * 7u + c;
            for (uint32_t k = 0; k < bytesPerSample; ++k) data.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
    std::vector<uint8_t> b;
    putTag(b, "RIFF");
    put32(b, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, f.formatTag);
    put16(b, f.channels);
    put32(b, f.rate);
    put32(b, f.rate * f.channels * bytesPerSample);
    put16(b, static_cast<uint16_t>(f.channels * bytesPerSample));
    put16(b, f.bits);
    putTag(b, "data");
    put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace audiotest
