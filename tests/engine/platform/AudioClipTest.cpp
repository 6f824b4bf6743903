/*
 * Tests turning WAV data into an `AudioClip`, from bytes in memory and from files on disk, and
 * building clips directly from samples. Inputs come from `wavBytes`, which takes a format and a
 * frame count; refusal cases use an unsupported format, shorten the bytes or overwrite a size
 * field in the header. Each load returns a result that tests as true and carries a clip, or tests
 * as false and carries an error starting with the label or path. Much of the checking is on that
 * error text, so rewording a message in the loader means changing the expectations here too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/AudioClip.h"
#include "tests/engine/platform/WavBytes.h"
#include "tests/support/TempDir.h"

namespace {

using audiotest::WavFormat;
using audiotest::wavBytes;
using engine::loadWavBytes;
using engine::loadWavFile;

// Loads from memory under the fixed clip name "x"; the label only shows up at the front of error
// messages.
engine::AudioClipLoad load(const std::vector<uint8_t>& bytes, const std::string& label = "sounds/x.wav") {
    return loadWavBytes(bytes.data(), bytes.size(), label, "x");
}

TEST(AudioClipTest, SixteenBitMonoAndStereoLoadSampleForSample) {
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint32_t frames;
    };
    // The rates and frame counts give lengths of 0.5 s, 1 s and a clip of just three frames.
    for (const Case c : {Case{1, 8000, 4000}, Case{2, 11025, 11025}, Case{1, 44100, 3}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        engine::AudioClipLoad r = load(wavBytes({1, c.channels, c.rate, 16}, c.frames));
        // Must stop the test on failure, because a refused load has a null clip and the lines
        // below dereference it.
        ASSERT_TRUE(r) << r.error;
        EXPECT_TRUE(r.error.empty());
        EXPECT_EQ(r.clip->name(), "x");
        EXPECT_EQ(r.clip->channels(), c.channels);
        EXPECT_EQ(r.clip->frequency(), static_cast<int32_t>(c.rate));
        EXPECT_EQ(r.clip->frames(), static_cast<int32_t>(c.frames));
        EXPECT_FLOAT_EQ(r.clip->length(), static_cast<float>(c.frames) / static_cast<float>(c.rate));
        const auto& s = r.clip->samples();
        // Guards the indexing below: samples are interleaved, so stereo frame i sits at 2i and 2i
        // + 1.
        ASSERT_EQ(s.size(), size_t{c.frames} * c.channels);
        // Expects the pattern i * 7 + ch in every sample. The cast wraps it to 16 bits: in the
        // 11025-frame stereo case, frame 4681 gives 32767 on channel 0 and -32768 on channel 1.
        for (uint32_t i = 0; i < c.frames; ++i)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ(s[i * c.channels + ch], static_cast<int16_t>(i * 7 + ch)) << "frame " << i;
    }
}

// What sox writes without -b 16, and the other formats an output cannot take as they are.
TEST(AudioClipTest, OtherSampleFormatsAndChannelCountsAreRefusedWithTheFix) {
    struct Case {
        WavFormat format;
        const char* says;
    };
    // Fields run format code, channels, rate, bits. Code 3 marks float samples, so the first and
    // third rows differ only in that code yet need different messages.
    const Case cases[] = {
        {{1, 1, 8000, 32}, "32-bit integer samples"},
        {{1, 2, 8000, 24}, "(or 24-bit)"},
        {{3, 1, 8000, 32}, "32-bit float samples"},
        {{1, 1, 8000, 8}, "8-bit unsigned integer samples"},
        {{1, 3, 8000, 16}, "3 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        engine::AudioClipLoad r = load(wavBytes(c.format, 100), "sounds/loud.wav");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.clip, nullptr);
        // `rfind` with position 0 can match only at the start, so a result of 0 means the message
        // begins with the label.
        EXPECT_EQ(r.error.rfind("sounds/loud.wav: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("16-bit PCM WAV, mono or stereo"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("sox in.wav -b 16 out.wav"), std::string::npos) << r.error;
    }
}

TEST(AudioClipTest, DataThatIsNoWavIsRefused) {
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v'};
    std::vector<uint8_t> cut = wavBytes({}, 100);
    cut.resize(20);  // header cut short
    // Pointers keep the braced list from copying the vectors.
    for (const std::vector<uint8_t>* bytes : {&text, &cut}) {
        engine::AudioClipLoad r = load(*bytes, "sounds/bad.wav");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error.rfind("sounds/bad.wav: not a WAV file", 0), 0u) << r.error;
    }
}

TEST(AudioClipTest, FilesLoadAndNameThemselvesByLabelOrPath) {
    testsupport::TempDir dir;
    const auto good = dir.path() / "click.wav";
    const auto wide = dir.path() / "wide.wav";
    for (const auto& [path, bits] : {std::pair{good, uint16_t{16}}, std::pair{wide, uint16_t{32}}}) {
        const std::vector<uint8_t> bytes = wavBytes({1, 1, 8000, bits}, 80);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before `loadWavFile` opens the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    engine::AudioClipLoad ok = loadWavFile(good, "buttonClick");
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok.clip->name(), "buttonClick");
    EXPECT_EQ(ok.clip->frames(), 80);

    // With a third argument the error names that label; the missing file below passes none, and
    // its error names the path.
    engine::AudioClipLoad refused = loadWavFile(wide, "wide", "sounds/wide.wav");
    EXPECT_EQ(refused.error.rfind("sounds/wide.wav: 32-bit", 0), 0u) << refused.error;

    engine::AudioClipLoad missing = loadWavFile(dir.path() / "none.wav", "none");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error.rfind((dir.path() / "none.wav").string() + ": cannot be read", 0), 0u) << missing.error;
}

TEST(AudioClipTest, EveryClipHasItsOwnId) {
    // Same name, rate and samples on purpose, so only the id can tell the two apart.
    engine::AudioClip a("a", 1, 8000, std::vector<int16_t>(10));
    engine::AudioClip b("a", 1, 8000, std::vector<int16_t>(10));
    EXPECT_NE(a.id(), b.id());
    // A trailing half frame of a stereo clip is dropped.
    engine::AudioClip odd("odd", 2, 8000, std::vector<int16_t>(5));
    // Five samples over two channels make two whole frames, leaving four samples.
    EXPECT_EQ(odd.frames(), 2);
    EXPECT_EQ(odd.samples().size(), 4u);
}

}  // namespace

namespace {

// Overwrites four bytes at `at`, lowest byte first as WAV stores them: 0xfffffff0 becomes f0 ff ff
// ff. A vector too short is left unchanged without any report.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) return;
    for (int i = 0; i < 4; ++i) b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// A header that claims more than the file holds is refused before anything is decoded (a 52-byte
// file claiming 4 GB of samples must not make the decoder reach for them), with what it claims.
TEST(AudioClipTest, AHeaderClaimingMoreThanTheFileHoldsIsRefusedUndecoded) {
    const std::vector<uint8_t> good = wavBytes({1, 1, 22050, 16}, 4);  // 44-byte header, 8 bytes of samples
    // The offsets patched below rely on this exact layout.
    ASSERT_EQ(good.size(), 52u);
    ASSERT_TRUE(load(good));

    std::vector<uint8_t> data = good;
    // Offset 40 holds the data chunk's size, the last field of the 44-byte header, leaving 52 - 44
    // = 8 bytes behind it.
    put32(data, 40, 0xfffffff0u);
    std::vector<uint8_t> riff = good;
    // The RIFF size at offset 4 leaves out the first 8 bytes of the file, so the message reports
    // 4294967280 + 8 = 4294967288.
    put32(riff, 4, 0xfffffff0u);
    const struct {
        const std::vector<uint8_t>* bytes;
        std::string message;
    } cases[] = {
        {&data,
         "sounds/x.wav: not a WAV file as its header says: chunk \"data\" claims 4294967280 bytes, the file "
         "holds 8 after the chunk's header"},
        {&riff,
         "sounds/x.wav: not a WAV file as its header says: the RIFF header claims 4294967288 bytes, the file "
         "holds 52"},
    };
    for (const auto& c : cases) {
        engine::AudioClipLoad r = load(*c.bytes);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, c.message);
    }
}

// The clip's samples are asked for before they are decoded; a refusal fails the load.
TEST(AudioClipTest, TheSamplesAreReservedBeforeDecoding) {
    const std::vector<uint8_t> bytes = wavBytes({1, 2, 22050, 16}, 100);
    uint64_t asked = 0;
    // The callback's comma expression stores the requested byte count, then returns true to grant
    // it.
    engine::AudioClipLoad granted = engine::loadWavBytes(bytes.data(), bytes.size(), "sounds/x.wav", "x",
                                                         [&](uint64_t n) { return asked = n, true; });
    EXPECT_TRUE(granted);
    EXPECT_EQ(asked, 400u) << "100 stereo frames of 16 bits";
    engine::AudioClipLoad refused = engine::loadWavBytes(bytes.data(), bytes.size(), "sounds/x.wav", "x",
                                                         [](uint64_t) { return false; });
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, "sounds/x.wav: 400 bytes of samples, more than the level may load");
}

}  // namespace
