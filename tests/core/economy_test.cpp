// The economy formulas with the default tuning, in single precision.
#include <cmath>
#include <limits>
#include "tests/core/workout_fixture.h"

namespace irontap_test {
namespace {

using Economy = Workout;

// Row 5 shows the growth plainly: cost is 10000 x level^4 and value 0.1 x level, so level 10 costs
// 10^8 and gives 1. Costs must match exactly, values only within 1e-4.
TEST_F(Economy, UpgradeCostTable) {
    struct Row {
        int row, level;
        float cost, value;
    };
    const Row rows[] = {
        {1, 1, 10.f, 1.f},     {1, 2, 69.f, 2.0139f},   {2, 1, 40.f, 100.f},        {2, 2, 298.f, 348.2202f},
        {3, 1, 200.f, 2.5f},   {3, 2, 1600.f, 8.7055f}, {4, 1, 10000.f, 1.55f},     {4, 2, 98491.f, 1.6f},
        {5, 1, 10000.f, 0.1f}, {5, 2, 160000.f, 0.2f},  {5, 10, 100000000.f, 1.0f},
    };
    auto* upgrades = core::upgrades_manager::instance();
    ASSERT_NE(upgrades, nullptr);
    for (const Row& r : rows) {
        const auto cv = upgrades->getCostValue(r.row, r.level);
        EXPECT_EQ(cv.cost, r.cost) << "row " << r.row << " level " << r.level;
        EXPECT_NEAR(cv.value, r.value, 1e-4f) << "row " << r.row << " level " << r.level;
    }
    EXPECT_EQ(upgrades->getCostValue(5, 10).value, 1.0f);
    // Rows run from 1 to 5. Outside them the cost is infinite, so no finite balance covers it, and
    // the value is 0.
    for (int row : {0, 6, -1}) {
        const auto cv = upgrades->getCostValue(row, 1);
        EXPECT_EQ(cv.cost, std::numeric_limits<float>::infinity());
        EXPECT_EQ(cv.value, 0.f);
    }
}

// Each load pays four times the one before, 5, 20, 80, and a challenge ten times the set reward.
TEST_F(Economy, LoadScaledRewardsAndCosts) {
    const float set_reward[] = {5.f, 20.f, 80.f};
    const float tap_spend[] = {1.f, 1.8f};
    for (int load = 0; load < 3; ++load) {
        logic->current_load_level = load;
        EXPECT_EQ(logic->get_set_reward(), set_reward[load]);
        EXPECT_EQ(logic->get_set_reward_challenge(), 10.f * set_reward[load]);
        // tap_spend has two entries; reading it at load 2 would run past its end.
        if (load < 2) {
            EXPECT_FLOAT_EQ(logic->get_stamina_tap_spend(), tap_spend[load]);
        }
    }
    // The probability is level / 10 and isn't capped at 1: level 11 gives 1.1.
    EXPECT_EQ(logic->get_boost_prob(10), 1.0f);
    EXPECT_EQ(logic->get_boost_prob(11), 1.1f);
    EXPECT_EQ(logic->get_l_value_gold(7.f), 1.0f) << "1.8 x 0.5555556 rounds to exactly 1";
}

// A started repetition pays in full, and the pay per repetition quadruples after every five: 5,
// 20, 80. So 12.3 counts as 13: 5 x 5 + 5 x 20 + 3 x 80 = 365. Zero, negative and NaN counts pay
// nothing.
TEST_F(Economy, GoldRushReward) {
    const std::pair<float, float> cases[] = {
        {0.f, 0.f},  {-3.f, 0.f}, {std::nanf(""), 0.f}, {0.5f, 5.f},    {1.f, 5.f},
        {5.f, 25.f}, {6.f, 45.f}, {10.f, 125.f},        {12.3f, 365.f},
    };
    for (auto [reps, cash] : cases) EXPECT_EQ(logic->get_rep_reward_gold(reps), cash) << reps;
    EXPECT_EQ(logic->get_rep_reward_gold(std::numeric_limits<float>::infinity()),
              std::numeric_limits<float>::infinity())
        << "ends once the sum overflows";
}

TEST_F(Economy, AnimationSpeedFromTapsPowerLoadAndModes) {
    EXPECT_EQ(logic->get_anim_speed(), 0.f) << "no taps";
    gm->rage_mode = true;
    EXPECT_EQ(logic->get_anim_speed(), 0.f) << "no taps, whatever the modes";
    gm->rage_mode = false;
    for (int i = 0; i < 4; ++i) {
        press();
        frame();
    }
    // The exact figures below are built on a click speed of 2, so any other value stops the test
    // here.
    ASSERT_EQ(tap->get_click_speed(), 2.f);
    const float base = logic->get_anim_speed();
    EXPECT_EQ(base, (2.f / 11.f) * (1.f / 0.5555556f));
    gm->rage_mode = true;
    // Rage multiplies the power by 3.33 before the division by the load; with exact comparison,
    // another grouping could differ in the last bit.
    EXPECT_EQ(logic->get_anim_speed(), (2.f / 11.f) * ((1.f * 3.33f) / 0.5555556f));
    gm->rage_mode = false;
    logic->current_load_level = 1;
    EXPECT_FLOAT_EQ(logic->get_anim_speed() * 1.8f, base);
    // In a gold rush the rush's repetitions set the heaviness, not the load.
    gm->gold_mode = true;
    // The load is still 1, yet zero rush repetitions give the load 0 speed.
    gm->gold_rep_counter = 0.f;
    EXPECT_EQ(logic->get_anim_speed(), base);
    // Seven lies in the second group of five, one step of 1.8 heavier.
    gm->gold_rep_counter = 7.f;
    EXPECT_FLOAT_EQ(logic->get_anim_speed() * 1.8f, base);
}

TEST_F(Economy, StaminaFormulasAtLevelOne) {
    EXPECT_EQ(logic->get_stamina_max(1), 100.f);
    EXPECT_EQ(logic->get_stamina_regen(1), 2.5f);
    EXPECT_EQ(logic->get_stamina_max(0), 0.f);
    // NaN equals nothing, itself included, so only isnan can check it.
    EXPECT_TRUE(std::isnan(logic->get_p_value(-1)));
}

}  // namespace
}  // namespace irontap_test
