// A game killed (SIGKILL) at random moments while it shops or ends levels, a few hundred times on one
// data folder: after every kill the saved progress is a state that the game passed through. A purchase
// is the money and the upgrade level together; a level's end passes through the high score at the
// finish, the prize at the end of the count-up, and the next-level step (shown level and level to play).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/platform/PreferenceStore.h"
#include "game/runner/PlayerMovement.h"
#include "game/state/SaveLoadManager.h"
#include "tests/game/ui/UiFixture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PreferenceStore;

constexpr int32_t kPrice = 10;
constexpr int32_t kStartMoney = 1'000'000;
constexpr int32_t kPrize = 100;
constexpr int32_t kLevels = 3;  // scenes in the list; levelCountOfGame is the last one
constexpr int kKills = 200;

void quiet(const std::string&) {}

// One copy of the game in a child process: the level's interface, the runner with the object tagged
// "final" at the origin (so a depth is the runner's z) and one wall cube, on the folder's store.
class ChildGame {
public:
    explicit ChildGame(const std::filesystem::path& folder) {
        uitest::registerAll();
        engine::registerPhysicsComponents();
        engine::Log::setSink({});
        if (!store.open(folder, quiet).ok || store.inMemory()) _exit(2);
        PreferenceStore::setCurrent(&store);
        engine::Haptics::setCurrent(&haptics);
        engine::AudioDevice::setCurrent(&device);
        options.levelCountOfGame = kLevels - 1;
        options.prize = kPrize;
        // Prices and values for more purchases than a run can make.
        options.prices.assign(5000, kPrice);
        options.rates.assign(5001, 1.0f);
        options.ranges.assign(5001, 5.0f);
        options.powers.assign(5001, 10);
        runtime.setSceneFactory([this](int32_t index) { return makeLevel(index); }, kLevels);
        runtime.setScene(makeLevel(SaveLoadManager::GetLastPlayedLevel()));
        frames(2);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime.frame(1.0 / 60.0);
    }

    // Buys round the three upgrades, starting with the one that the last run would have bought next.
    [[noreturn]] void shopUntilKilled(int readyFd) {
        ready(readyFd);
        int32_t bought = 0;
        for (int id = 0; id < 3; ++id) bought += SaveLoadManager::GetIncrementalLevel(id);
        for (int32_t i = bought;; ++i) it.ui->BuyIncremental(i % 3);
    }

    // Finish, count-up, next level, again and again; level n (counted by the shown level) finishes
    // at depth n + 1, so every finish beats the high score before it.
    [[noreturn]] void endLevelsUntilKilled(int readyFd) {
        ready(readyFd);
        for (;;) {
            it.ui->StartLevel();
            rig->setPosition({0.0f, 0.0f, static_cast<float>(SaveLoadManager::GetFakeLevel())});
            movement->OnTriggerEnter(*cube);  // Stop, high score, Win one second later
            frames(150);                      // Win, 0.2 s, 0.7 s, the count-up: the prize is saved
            it.ui->LoadNextLevel();
            frames(35);  // 0.5 s of real time, then the next scene and its first frame
            GameEvents::clear();
            engine::Log::clear();
        }
    }

private:
    std::unique_ptr<engine::Scene> makeLevel(int32_t index) {
        auto s = std::make_unique<engine::Scene>("level" + std::to_string(index));
        s->setBuildIndex(index);
        it = uitest::buildInterface(*s, options);
        engine::GameObject* finalObject = s->createObject("Final");
        finalObject->setTag("final");
        finalObject->addComponent<engine::BoxCollider>()->setIsTrigger(true);
        rig = s->createObject("Runner");
        movement = rig->addComponent<PlayerMovement>();
        engine::GameObject* wall = s->createObject("Cube");
        wall->setTag("finalCube");
        cube = wall->addComponent<engine::BoxCollider>();
        return s;
    }

    static void ready(int fd) {
        const char byte = 1;
        if (write(fd, &byte, 1) != 1) _exit(4);
    }

    PreferenceStore store;
    engine::Haptics haptics;
    engine::AudioDevice device;
    engine::Runtime runtime;
    uitest::Options options;
    uitest::Interface it;
    engine::GameObject* rig = nullptr;
    PlayerMovement* movement = nullptr;
    engine::BoxCollider* cube = nullptr;
};

enum class Play { Shop, EndLevels };
void PrintTo(Play p, std::ostream* os) { *os << (p == Play::Shop ? "shopping" : "ending levels"); }

// Starts a game on `folder`, lets it run for `runFor` after it is ready, kills it. False (with a
// message) when it did not die of the kill.
testing::AssertionResult runAndKill(const std::filesystem::path& folder, Play play, std::chrono::microseconds runFor) {
    int fds[2];
    if (pipe(fds) != 0) return testing::AssertionFailure() << "pipe";
    const pid_t child = fork();
    if (child < 0) return testing::AssertionFailure() << "fork";
    if (child == 0) {
        close(fds[0]);
        ChildGame game(folder);
        if (play == Play::Shop) game.shopUntilKilled(fds[1]);
        game.endLevelsUntilKilled(fds[1]);
    }
    close(fds[1]);
    char byte = 0;
    ssize_t got;
    while ((got = read(fds[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    if (got == 1) std::this_thread::sleep_for(runFor);
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return testing::AssertionFailure() << "waitpid";
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        return testing::AssertionFailure() << "the game ended by itself, status " << status;
    return testing::AssertionSuccess();
}

// The saved progress that the crash test follows.
struct Saved {
    int32_t money = 0;
    int32_t fakeLevel = 1;
    int32_t lastPlayedLevel = 0;
    int32_t levels[3] = {0, 0, 0};
    bool hasHighScore = false;
    float highScore = 0.0f;

    bool operator==(const Saved&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Saved& s) {
    return o << "{money " << s.money << ", fakeLevel " << s.fakeLevel << ", lastPlayedLevel " << s.lastPlayedLevel
             << ", upgrades " << s.levels[0] << "/" << s.levels[1] << "/" << s.levels[2] << ", highscore "
             << (s.hasHighScore ? std::to_string(s.highScore) : std::string("none")) << "}";
}

// Every state that a game started on `from` passes through, in order, over its first `steps` saves.
std::vector<Saved> statesFrom(Saved from, Play play, int steps) {
    std::vector<Saved> states{from};
    Saved s = from;
    auto passed = [&] {
        if (!(s == states.back())) states.push_back(s);
    };
    for (int32_t i = s.levels[0] + s.levels[1] + s.levels[2]; static_cast<int>(states.size()) < steps; ++i) {
        if (play == Play::Shop) {  // one purchase: the money and the level together
            s.money -= kPrice;
            ++s.levels[i % 3];
            passed();
            continue;
        }
        const float depth = static_cast<float>(s.fakeLevel);  // the finish, at a depth of the shown level
        if (!s.hasHighScore || depth > s.highScore) {
            s.hasHighScore = true;
            s.highScore = depth;
        }
        passed();
        s.money += kPrize;  // the end of the count-up
        passed();
        ++s.fakeLevel;  // the next-level step: the shown level and the level to play together
        s.lastPlayedLevel = (s.lastPlayedLevel + 1) % kLevels;
        passed();
    }
    return states;
}

class SaveCrash : public testing::TestWithParam<Play> {
protected:
    // The saved progress as the next start of the game finds it.
    Saved read() {
        PreferenceStore store;
        std::vector<std::string> log;
        const auto opened = store.open(dir.path(), [&](const std::string& line) { log.push_back(line); });
        EXPECT_TRUE(opened.ok && opened.damagedPath.empty() && log.empty()) << "a killed game leaves a sound file";
        Saved s;
        s.money = store.getInt("money");
        s.fakeLevel = store.hasKey("fakeLevel") ? store.getInt("fakeLevel") : 1;
        s.lastPlayedLevel = store.getInt("lastPlayedLevel");
        for (int i = 0; i < 3; ++i) s.levels[i] = store.getInt("incremental" + std::to_string(i + 1));
        s.hasHighScore = store.hasKey("highscore");
        s.highScore = store.getFloat("highscore");
        return s;
    }

    testsupport::TempDir dir;
    std::mt19937 random{20261227};
    std::uniform_int_distribution<int> runMicroseconds{0, 12'000};
};

// Each kill lands somewhere in a run; the store the next start finds must be one of the states that
// the killed game passed through, never one between two of them (money spent without the upgrade,
// the next level number on the old level).
TEST_P(SaveCrash, EveryKillLeavesAStateTheGamePassedThrough) {
    const Play play = GetParam();
    if (play == Play::Shop) {
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.path(), quiet).ok);
        ASSERT_TRUE(store.setInt("money", kStartMoney));
    }
    Saved before = read();
    const Saved first = before;
    int distinct = 0;  // kills after which the store had moved on
    for (int k = 0; k < kKills; ++k) {
        ASSERT_TRUE(runAndKill(dir.path(), play, std::chrono::microseconds(runMicroseconds(random))));
        const Saved after = read();
        const std::vector<Saved> passed = statesFrom(before, play, 20000);
        ASSERT_NE(std::find(passed.begin(), passed.end(), after), passed.end())
            << "after kill " << k << " the store holds " << after << ", which a game started on " << before
            << " never passes through";
        distinct += after == before ? 0 : 1;
        before = after;
    }
    const std::vector<Saved> all = statesFrom(first, play, 20000);
    const auto reached = std::find(all.begin(), all.end(), before) - all.begin();
    // Loose bounds (a slow disk makes fewer saves per run): enough that the kills fell among many saves.
    EXPECT_GT(reached, kKills / 4) << "the kills must land among many saves";
    EXPECT_GT(distinct, kKills / 10);
}

INSTANTIATE_TEST_SUITE_P(Kills, SaveCrash, testing::Values(Play::Shop, Play::EndLevels), [](const auto& info) {
    return info.param == Play::Shop ? "DuringPurchases" : "DuringLevelEnds";
});

}  // namespace
