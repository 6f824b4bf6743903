#pragma once
// The level's sound registry: named sounds on one scene object. On creation every record gets its own
// audio source on that object (in record order, so the i-th source belongs to the i-th record), set up
// from the record and scaled by the saved volume; afterwards code plays, stops and fades sounds by
// name and chooses the background track. A name that no record carries is ignored by everything.
//
// Not a singleton: the interface finds it by type. The object must carry no other audio sources,
// since ChangeVolume pairs sources and records by position.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/sound/Sound.h"

class AudioManager : public engine::Component {
public:
    static void registerType();

    // Level data, in order; the first record with a name wins every lookup. Not resized after
    // creation (running fades hold their record).
    std::vector<Sound> sounds;
    // The background track chosen last (level data may preset it; may be empty).
    std::string currentBackground;

    void Awake() override;

    // Plays the named sound from the start of its clip.
    void Play(const std::string& name);
    // Stops the named sound when it is playing.
    void Stop(const std::string& name);
    // Starts the named sound at volume 0.05, rising by 0.05 every 0.1 s of game time to its record's
    // volume (the saved volume factor is not applied to a fade).
    void FadeIn(const std::string& name);
    // Lowers the named sound's volume by 0.05 every 0.1 s of game time to 0; it goes on playing.
    void FadeOut(const std::string& name);
    // isDefault: stops the current track unless it is `name`, then plays "backgroundMusic1" or
    // "backgroundMusic2" (drawn; `name` does not choose). Otherwise switches to `name` unless it is
    // already the current track.
    void setBackgroundSound(bool isDefault, const std::string& name);
    // Sets every source on this object to its record's volume times the saved volume again.
    void ChangeVolume();

    // The fade steps; each checks its own flag before every step, so a fade the other way started
    // meanwhile ends it within one step.
    engine::Routine fadeIn(Sound& s);
    engine::Routine fadeOut(Sound& s);

private:
    // The first record named `name`, or null.
    Sound* find(const std::string& name);
};
