// Two copies of the game (two processes) on one data folder, started at the same moment, each adding
// prizes to the saved money: both open the folder's file (neither falls back to memory) and every
// prize of both counts, on a fresh folder and on one that already holds progress.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/platform/PreferenceStore.h"
#include "game/state/SaveLoadManager.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PreferenceStore;

constexpr int32_t kPrize = 125;
constexpr int kPrizesEach = 40;
constexpr int kRounds = 6;

enum class Folder { Fresh, Existing };
void PrintTo(Folder f, std::ostream* os) { *os << (f == Folder::Fresh ? "fresh" : "existing"); }

// Child: waits for the start, opens the folder, adds its prizes. Exit 0 when all were saved to the file.
[[noreturn]] void addPrizes(const std::filesystem::path& folder, int startFd) {
    char go = 0;
    ssize_t got;
    while ((got = read(startFd, &go, 1)) < 0 && errno == EINTR) {
    }
    PreferenceStore store;
    const engine::PreferenceOpenResult opened = store.open(folder, [](const std::string&) {});
    if (!opened.ok || store.inMemory()) _exit(3);  // a second game must not lose its progress to memory
    PreferenceStore::setCurrent(&store);
    for (int i = 0; i < kPrizesEach; ++i) SaveLoadManager::AddMoney(kPrize);
    PreferenceStore::setCurrent(nullptr);
    _exit(0);
}

class TwoGames : public testing::TestWithParam<Folder> {};

TEST_P(TwoGames, BothOpenTheFileAndEveryPrizeCounts) {
    for (int round = 0; round < kRounds; ++round) {
        testsupport::TempDir dir;
        int32_t before = 0;
        if (GetParam() == Folder::Existing) {
            PreferenceStore store;
            ASSERT_TRUE(store.open(dir.path(), [](const std::string&) {}).ok);
            ASSERT_TRUE(store.setInt("money", 500));
            ASSERT_TRUE(store.setInt("fakeLevel", 3));
            before = 500;
        }
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(start[1]);
                addPrizes(dir.path(), start[0]);
            }
        }
        close(start[0]);
        close(start[1]);  // both start now
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": status " << status;
            ASSERT_EQ(WEXITSTATUS(status), 0)
                << "round " << round << (WEXITSTATUS(status) == 3 ? ": a game ran in memory" : "");
        }
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.path(), [](const std::string&) {}).ok);
        ASSERT_EQ(store.getInt("money"), before + 2 * kPrizesEach * kPrize) << "round " << round;
        if (GetParam() == Folder::Existing) {
            EXPECT_EQ(store.getInt("fakeLevel"), 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OneFolder, TwoGames, testing::Values(Folder::Fresh, Folder::Existing),
                         [](const auto& info) { return info.param == Folder::Fresh ? "Fresh" : "Existing"; });

}  // namespace
