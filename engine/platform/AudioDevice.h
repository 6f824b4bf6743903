#pragma once
// The audio output. A device starts out recording: every play and stop request of its sources is
// kept (tests and the headless report read them) and playback is followed on the frame loop's real
// clock, so a headless run knows exactly when a clip has finished. openOutput() adds OpenAL playback
// on top; when there is no sound device the game still starts, and the device goes on recording.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/platform/CurrentService.h"
#include "engine/platform/PlatformLog.h"

namespace engine {

class AudioSource;

enum class AudioDriver {
    System,  // the platform's sound device
    Null,    // OpenAL's null output: everything runs, nothing is heard (no sound card needed)
};

struct AudioEvent {
    enum class Kind { Play, Stop };
    Kind kind = Kind::Play;
    uint64_t sequence = 0;  // 1 for the first request recorded (since the last clear), counting up
    double time = 0.0;      // real seconds on the device's clock
    std::string object;     // path of the source's object
    std::string clip;       // the clip's name; empty when the source had none
    float volume = 0.0f;
    float pitch = 0.0f;
    bool loop = false;
};

// "play" or "stop".
const char* audioEventKindName(AudioEvent::Kind kind);
// {"kind", "sequence", "time", "object", "clip", "volume", "pitch", "loop"}
void to_json(nlohmann::json& out, const AudioEvent& event);

class AudioDevice : public CurrentService<AudioDevice> {
public:
    // The most recent events kept by events(); older ones are dropped, counts stay exact.
    static constexpr size_t kKeptEvents = 4096;

    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens OpenAL playback. OpenAL picks its driver once per process, at its first call, so the
    // first openOutput() of the process decides it (Null sets ALSOFT_DRIVERS=null before that call)
    // and a later one that asks for another driver is refused. One device holds the output at a
    // time. On failure the reason goes to `log` (stderr when empty), the device keeps recording and
    // false is returned. A device that already has its output returns true at once.
    bool openOutput(AudioDriver driver, LogSink log = {});
    bool hasOutput() const;
    // The OpenAL device's name; empty while recording only.
    std::string outputName() const;

    const std::deque<AudioEvent>& events() const { return events_; }
    uint64_t playCount() const { return plays_; }
    uint64_t stopCount() const { return stops_; }
    void clearEvents();  // the next event is number 1 again

    // Real seconds, by default the frame loop's (0 while no runtime exists). Tests may set their own.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    double now() const;

    // current() is the device that sources created from now on use: the one given to setCurrent(),
    // else this process-wide recording device (which never opens an output by itself).
    static AudioDevice& processDefault();

private:
    friend class AudioSource;
    struct Output;

    void attach(AudioSource& s);
    void detach(AudioSource& s);
    void record(AudioEvent::Kind kind, const AudioSource& s);
    // OpenAL side; each does nothing while recording only.
    void outputPlay(const AudioSource& s);
    void outputStop(const AudioSource& s);
    void outputUpdate(const AudioSource& s);
    // Empty when the source has no OpenAL voice (never played through the output).
    std::optional<bool> outputPlaying(const AudioSource& s) const;

    std::unique_ptr<Output> output_;
    LogSink log_;  // where output problems after opening go
    std::function<double()> clock_;
    std::deque<AudioEvent> events_;
    uint64_t sequence_ = 0;
    uint64_t plays_ = 0;
    uint64_t stops_ = 0;
    std::vector<AudioSource*> sources_;
};

}  // namespace engine
