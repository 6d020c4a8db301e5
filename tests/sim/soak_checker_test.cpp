// The soak's checker checked: a game broken on purpose is caught by the soak's own rules, and a
// restart that restores otherwise than the quit saved is caught by the comparison.
#include <limits>
#include "core/incremental_logic.h"
#include "services/save_package.h"
#include "sim/soak.h"
#include "tests/driver/game_fixture.h"

using SoakChecker = GameFixture;

// Each harm puts one field out of its bounds and must yield one message that opens with that field
// and its value.
TEST_F(SoakChecker, AValueOutOfBoundsBreaksARule) {
    start();
    ASSERT_TRUE(sim::soak_rules_broken(*game->engine().scene()).empty()) << "a sound game breaks no rule";
    // Looked up on every call, because start() runs again for each case and a pointer taken once
    // would belong to an earlier game.
    auto il = [] { return core::incremental_logic::instance(); };  // of the game in play
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* named;
        std::function<void()> harm;
    };
    // NaN has its own cases because it compares false with every bound, so a plain "below or
    // above" check would let it pass.
    const Case cases[] = {
        {"game_manager.current_cash = -1", [&] { gm().current_cash = -1; }},
        {"game_manager.gold_counter = 1.5", [&] { gm().gold_counter = 1.5f; }},
        {"game_manager.gold_counter = nan", [&] { gm().gold_counter = nan; }},
        {"game_manager.current_stamina = -0.5", [&] { gm().current_stamina = -0.5f; }},
        {"game_manager.current_stamina = 1e+06", [&] { gm().current_stamina = 1e6f; }},
        {"game_manager.current_stamina = nan", [&] { gm().current_stamina = nan; }},
        {"incremental_logic.lvl_power = 0", [&] { il()->lvl_power = 0; }},
        {"incremental_logic.current_load_level = -1", [&] { il()->current_load_level = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        start();  // a fresh game for each harm
        c.harm();
        const auto broken = sim::soak_rules_broken(*game->engine().scene());
        // One harm must not trip a second rule; the assertion also guards the index below.
        ASSERT_EQ(broken.size(), 1u);
        // With position 0, rfind can match only at the start, so this is a prefix test and the
        // message may say more after the value.
        EXPECT_EQ(broken[0].rfind(c.named, 0), 0u) << broken[0];
    }
}

TEST_F(SoakChecker, ARestoreThatDiffersFromTheSaveIsCaught) {
    start();
    gm().current_cash = 40;
    auto* save = services::SaveSystem::current();
    const auto saved = save->build_document(*game->engine().scene());
    // The baseline: a document compared with itself shows no difference, so each message below
    // comes from the one edit made to its copy.
    EXPECT_TRUE(sim::restore_differences(saved, saved).empty());
    auto off = saved;
    off["components"]["game_manager"]["current_cash"] = 39.0;  // a restore that lost a cash
    auto lost = saved;
    // A whole component gone is reported once, not once for each field it held.
    lost["components"].erase("incremental_logic");
    auto short_of = saved;
    // A single missing field is still a difference: it reads as "nothing" in the message.
    short_of["components"]["game_manager"].erase("current_level");
    const auto a = sim::restore_differences(saved, off);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].find("game_manager.current_cash = 39.0, saved 40.0"), std::string::npos) << a[0];
    const auto b = sim::restore_differences(saved, lost);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], "restart lost incremental_logic");
    const auto c = sim::restore_differences(saved, short_of);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NE(c[0].find("current_level = nothing"), std::string::npos) << c[0];
}
