// Crash safety of the save file: a child process restores and then saves in a loop until it is
// killed at a random moment; after every kill save.json must parse and hold one whole state that
// was written, never an older one than before, and the backup must be whole too.
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/services/save_test_kinds.h"

using namespace save_test;
using services::SaveDoc;

namespace {

// Every field follows from the state number, so a document mixing two states shows up.
void set_state(test_stats& s, std::int32_t k) {
    s.reps = k;
    s.cash = float(k) * 0.5f;
    s.name = "state-" + std::to_string(k);
    s.when = engine::DateTime::from_civil(2026, 1, 1, 0, 0, 0).plus_ms(k);
    s.flag = k % 2 == 1;
}

// The state number a saved document holds, or -1 with a failure if it is not one whole state.
std::int64_t state_of(const std::string& text) {
    SaveDoc doc = SaveDoc::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        ADD_FAILURE() << "does not parse: " << text.substr(0, 200);
        return -1;
    }
    const SaveDoc& s = doc["components"]["test_stats"];
    std::int32_t k = s.value("reps", -1);
    test_stats want;
    set_state(want, k);
    bool whole = s.value("cash", -1.f) == want.cash && s.value("name", "") == want.name &&
                 s.value("when", "") == want.when.iso() && s.value("flag", !want.flag) == want.flag;
    if (k < 0 || !whole) {
        ADD_FAILURE() << "not a written state: " << text.substr(0, 400);
        return -1;
    }
    return k;
}

// Tells the parent through `done_fd` after each completed save (a full pipe just drops the news).
[[noreturn]] void child_saves_forever(const std::filesystem::path& dir, std::int32_t first, int done_fd) {
    engine::set_log_to_stderr_level(spdlog::level::err);
    GameRun run(dir);
    run.load();  // restores what the killed one left
    for (std::int32_t k = first;; ++k) {
        set_state(run.stats(), k);
        if (!run.save.save_now()) _exit(3);
        char c = 1;
        [[maybe_unused]] auto n = ::write(done_fd, &c, 1);
    }
}

}  // namespace

TEST_F(SaveFixture, SaveFileSurvivesBeingKilledAtAnyMoment) {
    constexpr int KILLS = 220;
    std::mt19937 gen(20260601);
    std::uniform_int_distribution<int> delay_us(0, 12000);

    std::int64_t last = -1;  // the state save.json held after the previous kill
    int advanced = 0;
    for (int i = 0; i < KILLS; ++i) {
        int done[2];
        ASSERT_EQ(::pipe2(done, O_NONBLOCK), 0);
        const std::int32_t first = (i + 1) * 100000;  // each child writes higher numbers than the last
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) child_saves_forever(dir, first, done[1]);
        ::close(done[1]);
        // Every other child is let finish one save first, so that however slow the disk, the kills
        // also fall while states move on; the others may die anywhere, restoring included.
        if (i % 2 == 0) {
            pollfd p{done[0], POLLIN, 0};
            ::poll(&p, 1, 10000);
        }
        ::usleep(useconds_t(delay_us(gen)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(done[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

        auto main = engine::read_file(file());
        if (!main) {
            ASSERT_EQ(last, -1) << "save.json vanished after kill " << i;
            continue;
        }
        std::int64_t now = state_of(*main);
        ASSERT_GE(now, last) << "save.json went back to an older state after kill " << i;
        advanced += now > last;
        last = now;
        if (auto bak = engine::read_file(backup())) {
            std::int64_t b = state_of(*bak);
            ASSERT_LE(b, now);
        }
        ASSERT_TRUE(damaged_files().empty()) << "a save was found damaged after kill " << i;
    }
    EXPECT_GE(advanced, KILLS / 2);

    // The next start restores the last state exactly.
    GameRun run(dir);
    run.load();
    EXPECT_EQ(run.stats().reps, last);
}
