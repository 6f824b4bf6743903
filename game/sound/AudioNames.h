#pragma once
// Names of the game's sounds, each equal to its own name. The level's sound registry holds the records
// that carry them; "backgroundMusic" followed by 1 or 2 names the default background tracks.
class AudioNames {
public:
    AudioNames() = delete;

    static constexpr const char* backgroundMusic = "backgroundMusic";
    static constexpr const char* growUp = "growUp";
    static constexpr const char* levelComplete = "levelComplete";
    static constexpr const char* pickup = "pickup";
    static constexpr const char* wrongDoor = "wrongDoor";
};
