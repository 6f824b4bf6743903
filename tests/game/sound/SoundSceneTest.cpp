// The sound registry as a level file gives it: clips declared as assets, records read field by field,
// and bad data reported with the file, object and field before anything plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/AudioClip.h"
#include "engine/scene/SceneLoader.h"
#include "game/sound/AudioManager.h"
#include "game/sound/AudioNames.h"
#include "tests/engine/platform/WavBytes.h"
#include "tests/game/sound/SoundFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Writes small WAV files into a temporary asset folder and loads levels from text, so that clip
// files, level data and the registry are tested together.
class SoundSceneTest : public soundtest::SoundFixture {
protected:
    SoundSceneTest() {
        std::filesystem::create_directories(dir.path() / "sounds");
        // The 16-bit file is the one the loader accepts; the 32-bit one exists to be refused.
        write("sounds/click.wav", 16);
        write("sounds/wide.wav", 32);
    }

    // Writes 800 frames, the count the loaded clip must report, which at 8000 Hz last 0.1 s. The
    // stream is a temporary, closed at the end of the statement, so the file is complete before a
    // load reads it.
    void write(const std::string& rel, uint16_t bits) {
        const std::vector<uint8_t> bytes = audiotest::wavBytes({1, 1, 8000, bits}, 800);
        std::ofstream(dir.path() / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A level with one clip asset (definition `clipDef`) and a registry whose records are `sounds`.
    engine::SceneLoadResult load(const std::string& clipDef, const std::string& sounds) {
        // Both arguments are pasted in unescaped, so they must be JSON themselves. The only clip
        // declared is "buttonClick"; a record that refers to another name makes the load fail.
        const std::string text =
            R"({"name": "sound", "assets": {"audioClip": {"buttonClick": )" + clipDef +
            R"(}}, "objects": [{"name": "Audio", "components": [{"type": "AudioManager", "sounds": )" + sounds + "}]}]}";
        engine::SceneLoadOptions o;
        // Clip paths in the level are resolved against this folder. The level path passed below is
        // just the label that errors must quote; no such file is written.
        o.assetRoot = dir.path();
        return engine::loadSceneText(text, "levels/sound.json", o);
    }

    testsupport::TempDir dir;
};

constexpr const char* kClick = R"({"file": "sounds/click.wav"})";

TEST_F(SoundSceneTest, RecordsAndClipsComeFromTheLevel) {
    engine::SceneLoadResult r = load(kClick, R"([
        {"name": "buttonClick", "clip": "buttonClick", "volume": 0.8, "pitch": 1.25, "loop": true},
        {"name": "silent"}])");
    ASSERT_TRUE(r.ok()) << r.error();
    // Handing the scene to the runtime wakes it, and only then do the records get their sources.
    runtime.setScene(r.take());
    auto* m = scene().findObjectOfType<AudioManager>();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sounds.size(), 2u);
    const Sound& click = m->sounds[0];
    EXPECT_EQ(click.name, "buttonClick");
    ASSERT_NE(click.clip, nullptr);
    EXPECT_EQ(click.clip->name(), "buttonClick");
    EXPECT_EQ(click.clip->frames(), 800);
    EXPECT_EQ(click.volume, 0.8f);
    EXPECT_EQ(click.pitch, 1.25f);
    EXPECT_TRUE(click.loop);
    const Sound& silent = m->sounds[1];
    // A record that gives only a name is valid: no clip, volume and pitch 1, no loop.
    EXPECT_EQ(silent.clip, nullptr);
    EXPECT_EQ(silent.volume, 1.0f);
    EXPECT_EQ(silent.pitch, 1.0f);
    EXPECT_FALSE(silent.loop);

    ASSERT_NE(click.source.get(), nullptr) << "the sources were made when the level woke up";
    EXPECT_EQ(click.source->clip(), click.clip);
    m->Play("buttonClick");
    ASSERT_EQ(device.events().size(), 1u);
    EXPECT_EQ(device.events()[0].clip, "buttonClick");
    EXPECT_EQ(device.events()[0].object, "Audio");
}

TEST_F(SoundSceneTest, BadSoundDataIsReportedWithFileObjectAndField) {
    struct Case {
        const char* clipDef;
        const char* sounds;
        std::vector<std::string> says;
    };
    // The first six rows pair a good clip with bad records. The other five pair a bad clip with an
    // empty record list, so the error can come only from the asset.
    const Case cases[] = {
        {kClick, R"([{"name": "a", "volume": "loud"}])", {"sound field \"volume\"", "number", "\"loud\""}},
        {kClick, R"([{"name": "a", "volme": 1}])", {"sound field among", "volme"}},
        {kClick, R"([{"name": 3}])", {"sound field \"name\"", "string"}},
        {kClick, R"([{"name": "a", "clip": "nope"}])", {"\"nope\"", "no such audioClip"}},
        {kClick, R"({"name": "a"})", {"array of sound record"}},
        {kClick, R"(["buttonClick"])", {"sound record (object"}},
        {R"({"file": "sounds/wide.wav"})", "[]", {"sounds/wide.wav: 32-bit integer samples", "-b 16"}},
        {R"({"file": "sounds/none.wav"})", "[]", {"sounds/none.wav"}},
        {R"({"file": "../click.wav"})", "[]", {"../click.wav"}},
        {R"({"file": "sounds/click.wav", "gain": 2})", "[]", {"audio clip field", "gain"}},
        {R"("sounds/click.wav")", "[]", {"audio clip definition"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clipDef) + " " + c.sounds);
        engine::SceneLoadResult r = load(c.clipDef, c.sounds);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("levels/sound.json"), std::string::npos) << r.error();
        for (const std::string& part : c.says) EXPECT_NE(r.error().find(part), std::string::npos) << r.error();
        // Only a bad record belongs to an object and a field. For a bad clip the list is "[]", and
        // neither name is required.
        if (std::string(c.sounds) != "[]") {
            EXPECT_NE(r.error().find("Audio"), std::string::npos) << r.error();
            EXPECT_NE(r.error().find("sounds"), std::string::npos) << r.error();
        }
        // The temporary folder's absolute path must not appear in the message; files are named
        // relative to the asset folder.
        EXPECT_EQ(r.error().find(dir.path().string()), std::string::npos) << "no machine paths: " << r.error();
    }
    EXPECT_TRUE(device.events().empty());
}

// Every sound the game names ships as a clip that the loader takes.
TEST(ShippedSounds, EveryNamedSoundHasAClipOfSixteenBitPcm) {
    const std::filesystem::path root = std::filesystem::path(HOOKRUN_ASSET_DIR) / "sounds";
    // The names come from the constants where one exists; the last three are spelled out. A name
    // is also the file name without ".wav", so renaming a constant requires renaming its clip.
    for (const char* name :
         {AudioNames::backgroundMusic, AudioNames::growUp, AudioNames::levelComplete, AudioNames::pickup,
          AudioNames::wrongDoor, "buttonClick", "backgroundMusic1", "backgroundMusic2"}) {
        engine::AudioClipLoad r = engine::loadWavFile(root / (std::string(name) + ".wav"), name);
        ASSERT_TRUE(r) << r.error;
        EXPECT_GT(r.clip->length(), 0.0f) << name;
    }
}

}  // namespace
