#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

// Easing curves over normalised time t in [0, 1]; every curve maps 0 to 0 and 1 to 1.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine };

float applyEase(Ease ease, float t);

// A move of a 3-vector (usually a position) to `to` over `duration` seconds.
// It starts from `from` when given, otherwise from what `get` returns at the moment
// the move starts (not when it is made), so moves queued in a sequence chain up.
struct MoveTween {
    std::function<glm::vec3()> get;
    std::function<void(const glm::vec3&)> set;
    glm::vec3 to{0.0f};
    float duration = 0.0f;  // seconds; <= 0 jumps to `to` when the move starts
    Ease ease = Ease::Linear;
    std::optional<glm::vec3> from;
    std::function<void()> onComplete;  // runs once, right after the move has set `to`
    // Optional: when it turns false (the moved object is gone), the sequence holding the move is
    // killed the next time the move is due, before it touches anything.
    std::function<bool()> alive;
};

// A timeline of moves and calls. `append` places an item after everything so far,
// `join` places it at the start of the item appended last (running alongside it).
// A move due within kTimeTolerance seconds completes on the tick that brings it there,
// so frame lengths in float that add up to a duration finish on the expected frame.
class TweenSequence {
public:
    static constexpr double kTimeTolerance = 1e-5;

    TweenSequence& append(MoveTween move);
    TweenSequence& join(MoveTween move);
    TweenSequence& appendCallback(std::function<void()> call);
    // Runs once when every item has completed.
    TweenSequence& onComplete(std::function<void()> call);

    // Advances by dt seconds (negative or non-finite counts as 0). A tick that passes
    // the end of one move carries the rest of its time into the moves that follow.
    void tick(float dt);
    // Stops the sequence where it stands: no value is set and no call runs any more.
    void kill() { killed_ = true; }

    bool isKilled() const { return killed_; }
    bool isComplete() const { return complete_; }
    // Neither killed nor complete.
    bool isActive() const { return !killed_ && !complete_; }
    double duration() const { return end_; }
    double elapsed() const { return elapsed_; }

private:
    struct Item {
        MoveTween move;
        std::function<void()> call;  // set for a callback item
        double start = 0.0;
        double end = 0.0;
        bool started = false;
        bool done = false;
        glm::vec3 from{0.0f};
    };
    void place(Item item, double start);
    // Returns false when a call killed the sequence.
    bool finishItem(size_t index);

    std::vector<Item> items_;
    std::function<void()> onComplete_;
    double elapsed_ = 0.0;
    double end_ = 0.0;
    double lastStart_ = 0.0;
    bool killed_ = false;
    bool complete_ = false;
};

// Owns the running sequences and ticks them with scaled time (a time scale of 0 holds them).
// Sequences made during a tick start with the next tick.
class TweenRunner {
public:
    std::shared_ptr<TweenSequence> sequence();
    // A sequence holding just this move.
    std::shared_ptr<TweenSequence> move(MoveTween move);

    void tick(float dt);
    void killAll();
    // Sequences that will be ticked again (made, not yet completed or killed).
    size_t activeCount() const;

private:
    std::vector<std::shared_ptr<TweenSequence>> sequences_;
};

}  // namespace engine
