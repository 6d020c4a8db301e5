// Progress kept at the moments that matter: a set's pay and a gold rush's are saved at the end of
// their frame, so a kill in the next frame, long before the 30-second save, loses nothing of them.
#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include "core/statistics.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "tests/driver/game_fixture.h"
#include "ui/scene_names.h"

using SavesAtPay = GameFixture;

namespace {
struct Kept {
    double cash, level, sets, repetitions, earned;
};
Kept kept() {
    auto& gm = *core::game_manager::instance();
    auto& st = *core::statistics::instance();
    return {gm.current_cash, gm.current_level, st.sets, st.repetitions, st.cash_earned};
}
}  // namespace

// A set's pay, and a gold rush's: the game is killed in the frame after it, at least 20 s before
// the next timed save (every 30 s of play from the game scene's start, a few frames in), so only
// the save of the pay can keep it.
TEST_F(SavesAtPay, AKillInTheFrameAfterAPayLosesNothingOfIt) {
    struct Case {
        const char* what;
        const char* saved;  // components of the saved game the run starts from
        long gold_at;       // the frame GOLD is pressed at, or -1
        bool (*paid)(const Kept& before, const Kept& after);
    };
    const Case cases[] = {
        // Strong enough for a set every few seconds.
        {"a set", R"("game_manager":{"current_stamina":3000},"incremental_logic":{"lvl_power":12,"lvl_stamina":12})",
         -1, [](const Kept& b, const Kept& a) { return a.sets > b.sets; }},
        // Begun 18 s in, so that its pay 13 s later falls early in a 30 s round.
        {"a gold rush", R"("game_manager":{"gold_counter":1})", 30 * 18,
         [](const Kept& b, const Kept& a) { return a.earned > b.earned && a.sets == b.sets; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            engine::set_log_to_stderr_level(spdlog::level::off);
            std::filesystem::create_directories(root / "data");
            std::ofstream(root / "data" / "save.json")
                << R"({"format":1,"components":{"hud_manager":{"did_tutorial":true},)" << c.saved << "}}";
            start();
            for (long f = 0; f < 30 * 600; ++f) {
                const Kept before = kept();
                if (f == c.gold_at) game->click(names::path::GOLD_BUTTON);
                if (f % 6 == 0) game->tap(1);
                frames(1);
                if (c.paid(before, kept()) && std::fmod(game->engine().time().clock, 30.0) < 9.0) {
                    const Kept k = kept();
                    frames(1);  // the frame after the pay
                    [[maybe_unused]] auto n = ::write(fds[1], &k, sizeof k);
                    ::kill(::getpid(), SIGKILL);
                }
            }
            _exit(3);
        }
        ::close(fds[1]);
        Kept want{};
        const auto got = ::read(fds[0], &want, sizeof want);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "nothing was paid in time, status " << status;
        ASSERT_EQ(got, ssize_t(sizeof want));
        start();
        const Kept now = kept();
        EXPECT_EQ(now.cash, want.cash);
        EXPECT_EQ(now.level, want.level);
        EXPECT_EQ(now.sets, want.sets);
        EXPECT_EQ(now.repetitions, want.repetitions);
        EXPECT_EQ(now.earned, want.earned);
    }
}
