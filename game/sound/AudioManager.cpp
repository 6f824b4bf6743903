#include "game/sound/AudioManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/AudioSource.h"
#include "game/sound/AudioNames.h"
#include "game/state/SaveLoadManager.h"

namespace {

constexpr float kFadeStep = 0.05f;        // volume change per fade step
constexpr float kFadeStepSeconds = 0.1f;  // game time between fade steps

}  // namespace

void AudioManager::registerType() {
    engine::registerAudioComponents();  // the sources it makes
    engine::ComponentRegistry::global()
        .add<AudioManager>("AudioManager")
        .field("sounds", &AudioManager::sounds)
        .field("currentBackground", &AudioManager::currentBackground)
        .method("ChangeVolume", &AudioManager::ChangeVolume)
        // For level data (a control, or the level's first frame): one of the two background tracks.
        .method("setBackgroundSound(true)", [](AudioManager& a) { a.setBackgroundSound(true, ""); });
    // The interface finds the registry by type on its first frame and plays through it: a level
    // without one is silent, its clicks and music lost.
    engine::ComponentRegistry::global().addLevelCheck(
        "AudioManager: sound registry", [](const engine::Scene& scene, std::vector<engine::ValidationProblem>& out) {
            bool found = false;
            std::string ui;
            scene.visitAll([&](engine::GameObject& o) {
                found = found || o.getComponent<AudioManager>() != nullptr;
                for (const auto& c : o.components())
                    if (ui.empty() && c->type() && c->type()->name() == "InGameUI") ui = o.path();
            });
            if (found) return;
            out.push_back({ui, false, ui.empty() ? "" : "InGameUI", "",
                           "expected a sound registry (an AudioManager on one of the level's objects) for the "
                           "interface's sounds, found none"});
        });
}

void AudioManager::Awake() {
    if (!gameObject().getComponents<engine::AudioSource>().empty())
        engine::Log::error("AudioManager on \"" + gameObject().path() +
                           "\": the object already carries audio sources; ChangeVolume pairs sources with sound "
                           "records by position, so keep other sources on another object");
    for (Sound& s : sounds) {
        engine::AudioSource* source = gameObject().addComponent<engine::AudioSource>();
        s.source.reset(source);
        source->setClip(s.clip);
        source->setVolume(s.volume * SaveLoadManager::getSoundVolume());
        source->setPitch(s.pitch);
        source->setLoop(s.loop);
    }
}

Sound* AudioManager::find(const std::string& name) {
    for (Sound& s : sounds)
        if (s.name == name) return &s;
    return nullptr;
}

void AudioManager::Play(const std::string& name) {
    Sound* s = find(name);
    if (s && s->source) s->source->Play();
}

void AudioManager::Stop(const std::string& name) {
    Sound* s = find(name);
    if (s && s->source && s->source->isPlaying()) s->source->Stop();
}

void AudioManager::FadeIn(const std::string& name) {
    Sound* s = find(name);
    if (!s || !s->source) return;
    StartCoroutine(fadeIn(*s));
    s->source->Play();
}

void AudioManager::FadeOut(const std::string& name) {
    Sound* s = find(name);
    if (!s || !s->source) return;
    StartCoroutine(fadeOut(*s));
}

engine::Routine AudioManager::fadeIn(Sound& s) {
    s.isFadingOut = false;
    s.isFadingIn = true;
    float v = 0.0f;
    // The last step may pass the record's volume by up to one step; the source clamps at 1.
    while (v < s.volume && s.isFadingIn) {
        v += kFadeStep;
        if (s.source) s.source->setVolume(v);
        co_await engine::WaitForSeconds(kFadeStepSeconds);
    }
}

engine::Routine AudioManager::fadeOut(Sound& s) {
    s.isFadingOut = true;
    s.isFadingIn = false;
    // The source clamps at 0 and goes on playing silently.
    while (s.source && s.source->volume() > 0.0f && s.isFadingOut) {
        s.source->setVolume(s.source->volume() - kFadeStep);
        co_await engine::WaitForSeconds(kFadeStepSeconds);
    }
}

void AudioManager::setBackgroundSound(bool isDefault, const std::string& name) {
    if (isDefault) {
        if (!currentBackground.empty() && currentBackground != name) Stop(currentBackground);
        currentBackground = std::string(AudioNames::backgroundMusic) + std::to_string(scene().random().range(1, 3));
        Play(currentBackground);
        return;
    }
    if (currentBackground == name) return;
    Stop(currentBackground);
    currentBackground = name;
    Play(name);
}

void AudioManager::ChangeVolume() {
    const std::vector<engine::AudioSource*> sources = gameObject().getComponents<engine::AudioSource>();
    // Sources beyond the records have no volume to take (see the class comment).
    for (size_t i = 0; i < sources.size() && i < sounds.size(); ++i)
        sources[i]->setVolume(sounds[i].volume * SaveLoadManager::getSoundVolume());
}
