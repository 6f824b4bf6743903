#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PreferenceStore;

// Child: stores "k<i>" = i in a loop and, after each setter has returned, reports i on the
// pipe. Never returns.
[[noreturn]] void storeUntilKilled(const std::filesystem::path& folder, int ackFd) {
    PreferenceStore store;
    if (!store.open(folder, [](const std::string&) {}).ok) _exit(2);
    for (int32_t i = 0;; ++i) {
        if (!store.setInt("k" + std::to_string(i), i)) _exit(3);
        if (write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
}

// Reads one acknowledgement; false at the end of the pipe.
bool readAck(int fd, int32_t& value) {
    char* out = reinterpret_cast<char*>(&value);
    size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = read(fd, out + got, sizeof value - got);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// SIGKILL lands at a different point of the write cycle each time: early, after a few
// checkpoints' worth of commits, and in between.
class PreferenceStoreCrash : public testing::TestWithParam<int> {};

TEST_P(PreferenceStoreCrash, EveryAcknowledgedValueSurvivesAKill) {
    testsupport::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        storeUntilKilled(dir.path(), fds[1]);
    }
    close(fds[1]);

    std::vector<int32_t> acked;
    int32_t value = 0;
    while (static_cast<int>(acked.size()) < GetParam() && readAck(fds[0], value)) acked.push_back(value);
    ASSERT_EQ(static_cast<int>(acked.size()), GetParam()) << "the child stopped early";
    kill(child, SIGKILL);
    // Acknowledgements already in the pipe count too; the pipe ends when the child is gone.
    while (readAck(fds[0], value)) acked.push_back(value);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    PreferenceStore store;
    std::vector<std::string> log;
    const auto result = store.open(dir.path(), [&](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.damagedPath.empty()) << "a killed writer must not leave a damaged file";
    EXPECT_TRUE(log.empty());
    for (size_t i = 0; i < acked.size(); ++i) {
        ASSERT_EQ(acked[i], static_cast<int32_t>(i));
        const std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(store.hasKey(key)) << key << " was acknowledged before the kill";
        EXPECT_EQ(store.getInt(key), acked[i]);
    }
    // At most the one write in flight at the kill may have landed beyond the last ack.
    EXPECT_LE(store.allEntries().size(), acked.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(KillAfter, PreferenceStoreCrash, testing::Values(1, 137, 1200));

}  // namespace
