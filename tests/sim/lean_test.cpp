// The simulator's lean mode leaves out only what draws: every preset player, over ten minutes that
// come and go (a purchase, a challenge and a gold rush among them), has the same rules' state
// (every field of game_manager and incremental_logic) after every frame, lean or full.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "driver/recording.h"
#include "sim/simulator.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IRONTAP_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define IRONTAP_SANITIZED 1
#endif
#ifdef IRONTAP_SANITIZED
const std::vector<std::uint64_t> SEEDS = {1};  // one seed: the sanitizers' build is slow
#else
const std::vector<std::uint64_t> SEEDS = {1, 2, 3};
#endif

// Five minutes of play, ten away, five more: the gold meter fills while the game is closed.
const sim::Schedule SCHEDULE(10.0, 5.0, 10.0);

TEST(LeanMode, RulesPlayTheSameEveryFrameAsInTheFullGame) {
    long purchases = 0, challenges = 0, rushes = 0;
    for (const auto& profile : sim::profiles())
        for (std::uint64_t seed : SEEDS) {
            SCOPED_TRACE(std::string(profile.name) + ", seed " + std::to_string(seed));
            std::vector<std::string> full;
            const sim::BotRun a =
                sim::run_bot(driver::Options{}, profile, SCHEDULE, seed, {},
                             {sim::Drawing::full, false, {}, [&](long) { driver::write_checkpoint(full.emplace_back()); }});
            long departed = -1;
            std::string lean_state, full_state;
            std::string now;
            const sim::BotRun b =
                sim::run_bot(driver::Options{}, profile, SCHEDULE, seed, {}, {sim::Drawing::lean, false, {}, [&](long frame) {
                    if (departed >= 0) return;
                    now.clear();
                    driver::write_checkpoint(now);
                    const std::size_t i = std::size_t(frame - 1);
                    if (i < full.size() && now == full[i]) return;
                    departed = frame;
                    lean_state = now;
                    full_state = i < full.size() ? full[i] : "(no such frame)";
                }});
            EXPECT_EQ(departed, -1) << "after frame " << departed << "\nfull: " << full_state
                                    << "\nlean: " << lean_state;
            EXPECT_EQ(full.size(), std::size_t(10 * 60 * sim::SIM_FPS));
            EXPECT_EQ(a.summary(), b.summary());
            purchases += b.tally.purchases;
            challenges += b.tally.challenges_started;
            rushes += b.tally.gold_rushes;
        }
    EXPECT_GT(purchases, 0);
    EXPECT_GT(challenges, 0);
    EXPECT_GT(rushes, 0);
}

}  // namespace
