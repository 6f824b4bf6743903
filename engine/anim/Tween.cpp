/*
 * Runs timed moves and callbacks along a sequence's own clock. Append, join and appendCallback lay
 * items out through place, and tick then starts, eases and finishes them as the clock passes their
 * times. TweenRunner owns a list of sequences, ticks them together and drops those no longer
 * active. Callbacks may add items or kill sequences during a tick, which shapes the copies and the
 * killed_ checks below.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>

namespace engine {

float applyEase(Ease ease, float t) {
    constexpr float kHalfPi = 1.57079632679f;
    constexpr float kPi = 3.14159265359f;
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        // The two halves mirror each other: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InSine: return 1.0f - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return 0.5f * (1.0f - std::cos(t * kPi));
    }
    return t;
}

void TweenSequence::place(Item item, double start) {
    // A negative or non-finite duration becomes 0, so the item jumps to its target once its start
    // is reached.
    const double length = std::isfinite(item.move.duration) ? std::max(0.0, double(item.move.duration)) : 0.0;
    item.start = start;
    item.end = start + length;
    lastStart_ = start;
    // A join may outlast the item it runs beside, and the next append waits for the longer one.
    // With end_ at 1, appending 1 s runs from 1 to 2, joining 3 s runs from 1 to 4, and the next
    // append starts at 4.
    end_ = std::max(end_, item.end);
    complete_ = false;
    items_.push_back(std::move(item));
}

TweenSequence& TweenSequence::append(MoveTween move) {
    place(Item{std::move(move), {}}, end_);
    return *this;
}

TweenSequence& TweenSequence::join(MoveTween move) {
    place(Item{std::move(move), {}}, lastStart_);
    return *this;
}

TweenSequence& TweenSequence::appendCallback(std::function<void()> call) {
    place(Item{MoveTween{}, std::move(call)}, end_);
    return *this;
}

TweenSequence& TweenSequence::onComplete(std::function<void()> call) {
    onComplete_ = std::move(call);
    return *this;
}

bool TweenSequence::finishItem(size_t index) {
    items_[index].done = true;
    // Sets the exact target, since the last eased step normally falls short of it.
    if (items_[index].move.set) items_[index].move.set(items_[index].move.to);
    if (killed_) return false;
    // Copied out: the call may append to this sequence and move the items.
    const std::function<void()> call = items_[index].call ? items_[index].call : items_[index].move.onComplete;
    if (call) call();
    return !killed_;
}

void TweenSequence::tick(float dt) {
    if (!isActive()) return;
    // A zero, negative or non-finite step leaves the clock alone, but items already due still run.
    if (std::isfinite(dt) && dt > 0.0f) elapsed_ += double(dt);
    const double now = elapsed_ + kTimeTolerance;
    // Items are kept in order of their start times (append and join never go backwards).
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].done) continue;
        if (now < items_[i].start) break;
        Item& item = items_[i];
        // One dead target ends the whole sequence, without its completion call.
        if (item.move.alive && !item.move.alive()) {
            killed_ = true;
            return;
        }
        if (!item.started) {
            item.started = true;
            if (item.move.from) {
                item.from = *item.move.from;
            } else if (item.move.get) {
                // Read when the item starts, not when it was added, so it sees what earlier items
                // left behind.
                item.from = item.move.get();
            } else {
                item.from = item.move.to;
            }
        }
        if (now >= item.end) {
            if (!finishItem(i)) return;
            continue;
        }
        // Zero-length items have finished above, so the divisor is positive. The tolerance can
        // start an item slightly early; t is then below 0 and applyEase returns 0.
        const auto t = static_cast<float>((elapsed_ - item.start) / (item.end - item.start));
        const float f = applyEase(item.move.ease, t);
        if (item.move.set) item.move.set(item.from + (item.move.to - item.from) * f);
        if (killed_) return;
    }
    // This is also true for an empty list, so an active sequence without items completes on its
    // first tick.
    const bool allDone = std::all_of(items_.begin(), items_.end(), [](const Item& it) { return it.done; });
    if (!allDone) return;
    complete_ = true;
    const std::function<void()> call = onComplete_;
    if (call) call();
}

std::shared_ptr<TweenSequence> TweenRunner::sequence() {
    sequences_.push_back(std::make_shared<TweenSequence>());
    return sequences_.back();
}

std::shared_ptr<TweenSequence> TweenRunner::move(MoveTween move) {
    auto s = sequence();
    s->append(std::move(move));
    return s;
}

void TweenRunner::tick(float dt) {
    // A snapshot: calls may make new sequences (they start next tick) or kill any of these.
    const std::vector<std::shared_ptr<TweenSequence>> running = sequences_;
    for (const auto& s : running) s->tick(dt);
    std::erase_if(sequences_, [](const std::shared_ptr<TweenSequence>& s) { return !s->isActive(); });
}

void TweenRunner::killAll() {
    // Callers may still hold these sequences, so they are killed before the list lets go of them.
    for (const auto& s : sequences_) s->kill();
    sequences_.clear();
}

size_t TweenRunner::activeCount() const {
    // Finished or killed sequences stay in the list until the end of a tick, so its size could
    // count too many.
    return static_cast<size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                             [](const std::shared_ptr<TweenSequence>& s) { return s->isActive(); }));
}

}  // namespace engine
