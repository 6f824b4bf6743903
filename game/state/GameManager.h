#pragma once
// The level's game-state machine: holds the current state and the two-hook switch. UpdateGameState is
// the only place where entering Playing starts the active thrower's throw loop and entering Win starts
// the level-complete sequence; everything else only reads `state` or asks for a change.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"

class GameManager : public engine::Component {
public:
    enum class State : int32_t {
        WaitToTap = 0,  // loaded, waiting for the tap; nothing moves
        Playing = 1,    // the runner moves, the thrower throws, the conveyor runs
        Dead = 2,       // no transition enters it
        Win = 3,        // level complete; the level-complete sequence runs
        Stop = 4,       // paused, or at the final wall waiting for Win
    };

    static GameManager* GetInstance() { return instance; }
    static void registerType();

    // True while the two-hook thrower is the active one. Level data; the double-hook pickup sets it,
    // nothing sets it back.
    bool TwoHookMode = false;
    // Whatever the level holds is replaced on the first frame.
    State state = State::WaitToTap;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Changes the state with its side effects: an out-of-range value is logged and still stored;
    // Playing (except a resume from Stop) starts the active thrower's loop; Win starts the interface's
    // level-complete sequence; the store comes last.
    void UpdateGameState(State newState);

private:
    static GameManager* instance;
};

namespace engine {
template <>
struct EnumNames<GameManager::State> {
    static const std::vector<std::pair<const char*, int32_t>>& names() {
        static const std::vector<std::pair<const char*, int32_t>> n = {
            {"WaitToTap", 0}, {"Playing", 1}, {"Dead", 2}, {"Win", 3}, {"Stop", 4}};
        return n;
    }
};
}  // namespace engine
