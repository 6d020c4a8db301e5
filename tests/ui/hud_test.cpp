// The HUD as the player sees it: the number format, the main refresh, the menus, the toasts,
// the glows and the tutorial.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include "core/loads.h"
#include "tests/ui/game_scene_fixture.h"
#include "ui/hud_text.h"
#include <tuple>

using ui::hud_manager;

// The table fixes the units: A from a thousand, AA from ten thousand, B from a million, C from a
// hundred million. A one-digit whole part is followed by up to two digits of the fraction, a
// longer one by a single digit: 12345 is 1AA23 and 123456 is 12AA3. Digits are cut, not rounded
// up, and get no leading zero, so 1009 is 1A0. 99999999 can't be held by a float and becomes
// 100000000, hence 1C0.
TEST(Stringify, WorkedExamplesAndThresholds) {
    const std::pair<float, const char*> cases[] = {
        {0.f, "0"},
        {50.f, "50"},
        {999.9f, "999"},
        {1000.f, "1A0"},
        {1050.f, "1A4"},
        {1234.f, "1A23"},
        {1500.f, "1A50"},
        {9999.f, "9A99"},
        {12345.f, "1AA23"},
        {123456.f, "12AA3"},
        {999999.f, "99AA9"},
        {1234567.f, "1B23"},
        {12345678.f, "12B3"},
        {99999999.f, "1C0"},
        {123456789.f, "1C23"},
        {1234567890.f, "12C3"},
        {999.99f, "999"},
        {9999.5f, "9A99"},
        {10000.f, "1AA0"},
        {100000.f, "10AA0"},
        {1000000.f, "1B0"},
        {10000000.f, "10B0"},
        {100000000.f, "1C0"},
        {1000000000.f, "10C0"},
        {1009.f, "1A0"},
        {10000000000.f, "100C0"},
        // The whole part in full, as the float holds it: no 64-bit wrap to "-9223372036854775808C0".
        {1e27f, "9999999980506447872C0"},
        {3e38f, "2999999894026671207801419726848C0"},
        {std::numeric_limits<float>::max(), "3402823346297367662189621542912C0"},
        // Never a sign.
        {-5.f, "0"},
        {-0.f, "0"},
        {-2e9f, "0"},
        {std::nanf(""), "0"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (auto [v, want] : cases) EXPECT_EQ(hud_manager::stringify(v), want) << v;
}

// The counters write their digits without printf: the text must be printf's, to the last digit,
// on both sides of where the short way gives up (2^53) and at every power of ten.
TEST(Stringify, DigitsAndTwoPlacesAgreeWithPrintf) {
    auto printf_text = [](const char* format, double v) {
        char buf[400];
        std::snprintf(buf, sizeof buf, format, v);
        return std::string(buf);
    };
    std::vector<double> wholes = {0.0, -0.0, 1.0, 9.0, 10.0, 999.0, 4294967296.0, 9007199254740991.0,
                                  9007199254740992.0, 9007199254740994.0, 1e16, 1e27, -7.0, -1e17};
    for (double p = 1.0; p < 1e30; p *= 10.0) wholes.insert(wholes.end(), {p - 1.0, p, p + 1.0});
    for (float f = 1.f; f < 1e30f; f *= 1.37f) wholes.push_back(std::nearbyint(f));
    for (double w : wholes) EXPECT_EQ(ui::hud_text::digits(w), printf_text("%.0f", w + 0.0)) << w;
    // The words format's two places, cut: 1000 × m for m over the whole range it shows.
    for (float f = 1000.f; f < 1e35f; f *= 1.0173f) {
        double m = f;
        int k = 0;
        while (m >= 1000.0 && k < 11) m /= 1000.0, ++k;
        if (m >= 1000.0) continue;
        const std::string cut = printf_text("%.2f", std::floor(m * 100.0 + 1e-9) / 100.0);
        const std::string shown = hud_manager::stringify(f, ui::NumberFormat::words);
        EXPECT_EQ(shown.substr(0, cut.size()), cut) << f;
    }
}

// The HUD's lines and timers are written without printf too: the same text, cut where printf cuts.
TEST(Stringify, LinesAndClocksAgreeWithPrintf) {
    engine::TextLabel t;
    char want[160];
    const std::string long_name(200, 'x');
    auto check = [&](auto... a) {
        ui::hud_text::put(&t, a...);
        std::snprintf(want, sizeof want, a...);
        EXPECT_EQ(t.text, want) << std::get<0>(std::tuple(a...));
    };
    check("%s", "");
    check("%s", "GOLD ready");
    check("buy %s %lld", "POWER", 12LL);
    check("%s %lld: %s more", "STAMINA", -3LL, "1.05K");
    check("challenge: %d reps in %d s", 10, 30);
    check("unlocks: %s", long_name.c_str());  // cut at the buffer, as printf cuts
    check("100%% %s", "sure");               // anything else goes through printf itself
    for (float s : {0.f, 0.2f, 1.f, 59.f, 59.5f, 60.f, 61.f, 599.f, 3599.f, 3599.4f, 3600.f, 3661.f, 86399.f,
                    360000.f, -5.f, 1e12f}) {
        const long w = std::lround(std::ceil(std::clamp(double(s), 0.0, 3.6e8)));
        if (w >= 3600) std::snprintf(want, sizeof want, "%ld:%02ld:%02ld", w / 3600, w / 60 % 60, w % 60);
        else std::snprintf(want, sizeof want, "%ld:%02ld", w / 60, w % 60);
        EXPECT_STREQ(ui::hud_text::clock_text(s).text, want) << s;
    }
}

using Hud = GameScene;

namespace {
const std::string GOLD_FILL = std::string(names::GOLD_BUTTON) + "/fill";
const std::string NOTICE = std::string(names::UPGRADES_LIST) + "/upgrade.notice";
const std::string LOAD_VALUE = std::string(names::LOAD_PANEL) + "/value";

// Reads a label by a path below a given object. Each part is looked up as a child's name first
// and, if that fails and it starts with a digit, as a child's index, so "1/title.txt" means the
// title in child 1. A broken path gives "<missing>", which can't be confused with an empty label.
std::string in(engine::GameObject* root, const std::string& path) {
    engine::GameObject* o = root;
    std::size_t start = 0;
    while (o && start <= path.size()) {
        auto slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        engine::GameObject* next = o->find_child(part);
        // The cast matters because isdigit is undefined for a negative char.
        if (!next && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0])))
            next = o->child(std::stoi(part));
        o = next;
        // Has to leave before the next step: npos + 1 wraps to 0, and the walk would start again
        // from the beginning of the path.
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return o && o->get_component<engine::TextLabel>() ? o->get_component<engine::TextLabel>()->text : "<missing>";
}
}  // namespace

TEST_F(Hud, MainRefreshShowsTheGameState) {
    gm().reps_count = 3;
    // One number feeds two elements: the whole part, 3, is the level shown and the remaining 0.75
    // is how full the bar is.
    gm().current_level = 3.75f;
    gm().current_gems = 2.5f;
    frames(1);
    EXPECT_EQ(text("reps.text/value"), "3/10 reps");
    EXPECT_EQ(text("counter.bar/level/text"), "lv.3");
    EXPECT_FLOAT_EQ(image("counter.bar/level/fill").fill, 0.75f);
    EXPECT_EQ(text("counter.bar/gems/text"), "2.5");
    EXPECT_EQ(text("stamina.bar/value"), "100");
    EXPECT_EQ(image("stamina.bar/fill").color, hud_manager::GREEN);
    EXPECT_TRUE(scene().find("tutorial") != nullptr);
    // An empty log shows that the refresh found every element it looked for.
    EXPECT_EQ(engine::captured_log().size(), 0u);
}

// The counter shows hud_cash, which follows current_cash: down in one step, up gradually.
TEST_F(Hud, TrailingCashDropsAtOnceAndRisesWithinFrames) {
    gm().current_cash = 100.f;
    frames(200);
    EXPECT_EQ(text("counter.bar/rings/text"), "100");
    gm().current_cash = 31.f;  // a purchase
    frames(1);
    EXPECT_EQ(text("counter.bar/rings/text"), "31");
    gm().current_cash = 32.f;
    // At the smallest step, 31 becomes 31.35 and then 31.7, which still reads 31. The third frame
    // would pass 32, and the counter stops there.
    frames(2);
    EXPECT_NE(text("counter.bar/rings/text"), "32");
    frames(1);
    EXPECT_EQ(text("counter.bar/rings/text"), "32");  // at least 0.35 a frame

    // At 0.35 a frame a million would take almost three million frames. Arriving in about 130
    // means the step grows with the gap.
    hud().hud_cash = 0.f;  // as after a restart with 1000000 saved
    gm().current_cash = 1000000.f;
    int n = 0;
    while (text("counter.bar/rings/text") != "1B0" && n < 400) {
        frames(1);
        ++n;
    }
    EXPECT_NEAR(n, 130, 6);
}

// In single precision a reward of 5 was rounded to 8 from 2^26 and to nothing from 2^27, and the
// counter froze at 2^27; both are hours of play away.
TEST_F(Hud, ASetRewardStillArrivesOnALargeSum) {
    for (double start : {67108864.0, 134217728.0, 1073741824.0}) {  // 2^26, 2^27, 2^30
        gm().current_cash = start;
        // Starting level with the cash leaves only the reward to catch up: 5 / 0.35 is a little
        // over 14 frames, so 15 are enough.
        hud().hud_cash = start;
        gm().complete_normal_set();
        EXPECT_EQ(gm().current_cash, start + 5.0) << start;
        frames(15);  // at least 0.35 a frame
        EXPECT_EQ(hud().hud_cash, start + 5.0) << start << ": the counter catches up";
    }
}

// Where modes overlap, a challenge's timer takes the repetitions text from gold mode, and gold
// mode blanks the normal count. For the stamina bar gold beats critical. The challenge text is
// READY while locked, GO! at zero repetitions and the count after that.
TEST_F(Hud, ModesAndBarsFollowTheirPrecedence) {
    struct Case {
        bool critical, gold, challenge, lock;
        int challenge_reps;
        const char* reps_text;
        engine::Color stamina_color;
        const char* challenge_text;
    };
    const Case cases[] = {
        {false, false, false, false, 0, "0/10 reps", hud_manager::GREEN, ""},
        {true, false, false, false, 0, "0/10 reps", hud_manager::RED, ""},
        {true, true, false, false, 0, "", hud_manager::YELLOW, ""},
        {false, true, true, true, 0, "27.45 s", hud_manager::YELLOW, "READY"},
        {false, false, true, false, 0, "27.45 s", hud_manager::GREEN, "GO!"},
        {false, false, true, false, 4, "27.45 s", hud_manager::GREEN, "4"},
    };
    for (const auto& c : cases) {
        gm().stamina_critical = c.critical;
        gm().gold_mode = c.gold;
        gm().challenge_mode = c.challenge;
        gm().challenge_timer = 27.45f;
        gm().challenge_reps = c.challenge_reps;
        hud().challenge_mode_lock = c.lock;
        // Called directly instead of running a frame, in which the game would count the timer down
        // from 27.45 before it could be compared.
        hud().on_update();
        EXPECT_EQ(text("reps.text/value"), c.reps_text);
        EXPECT_EQ(image("stamina.bar/fill").color, c.stamina_color);
        EXPECT_EQ(text("challenge.reps.text"), c.challenge_text);
        if (c.gold) {
            EXPECT_EQ(text("stamina.bar/value"), "");
        }
    }
    gm().challenge_mode = false;
    gm().gold_mode = false;
    gm().boost_mode = true;
    gm().rage_mode = true;
    // The gold button is dimmed while its meter is partly full and turns white only at 1.
    gm().gold_counter = 0.5f;
    hud().on_update();
    EXPECT_NEAR(image(GOLD_FILL).fill, 0.5f, 0.01f);
    EXPECT_EQ(text("rage.text"), "berserk");
    EXPECT_EQ(image(GOLD_FILL).color, hud_manager::DIMMED);
    gm().gold_counter = 1.f;
    hud().on_update();
    EXPECT_EQ(image(GOLD_FILL).color, hud_manager::WHITE);
}

TEST_F(Hud, LockedInFlickersAndRestingFades) {
    gm().boost_mode = true;
    // The label is switched on or off every frame, so one frame later it must be the opposite of
    // whatever it is now.
    bool shown = scene().find("boost.text")->get_component<engine::TextLabel>()->enabled_flag;
    frames(1);
    EXPECT_NE(scene().find("boost.text")->get_component<engine::TextLabel>()->enabled_flag, shown);

    gm().current_stamina = 50.f;  // no taps, the lift at rest, stamina below full: resting
    // Starts below any alpha, so that a first frame at 0 passes the rising check.
    float last = -1;
    // The fade takes 0.5 s, which is 15 frames; the last five check that alpha then holds at 1
    // without passing it.
    for (int i = 0; i < 20; ++i) {
        frames(1);
        float a = scene().find("resting.txt")->get_component<engine::TextLabel>()->color.a;
        EXPECT_GE(a, last);
        EXPECT_LE(a, 1.f);
        last = a;
    }
    EXPECT_FLOAT_EQ(last, 1.f);  // fully in after 0.5 s
    EXPECT_TRUE(gm().resting);
    // Full stamina ends the rest, and the text has to be gone again within 11 frames.
    gm().current_stamina = il().get_stamina_max(il().lvl_stamina);
    frames(11);
    EXPECT_FLOAT_EQ(scene().find("resting.txt")->get_component<engine::TextLabel>()->color.a, 0.f);
}

TEST_F(Hud, UpgradeMenuAtTheStartOfAGame) {
    auto* menu = hud().upgrades_menu.get();
    frames(1);
    struct Row {
        int index;
        const char* title;
        const char* deets;
        const char* price;
    };
    // Titles name the level being bought, so an upgrade at level 1 reads LV.2. Prices use the
    // short number format: 9AA84 covers 98400 up to just under 98500. Child 4 is still hidden at
    // this point, yet its texts are already filled in.
    const Row rows[] = {
        {1, "POWER LV.2", "1 -> 2", "69"},
        {2, "STAMINA LV.2", "100 -> 348", "298"},
        {4, "LOCK IN MULTIPLIER LV.2", "1.55x -> 1.60x", "9AA84"},
        {5, "LOCK IN PROBABILITY LV.2", "10% -> 20%", "16AA0"},
    };
    for (const auto& r : rows) {
        std::string base = std::string(names::UPGRADES_LIST) + "/" + std::to_string(r.index) + "/";
        EXPECT_EQ(in(menu, base + "title.txt"), r.title);
        EXPECT_EQ(in(menu, base + "deets.txt"), r.deets);
        EXPECT_EQ(in(menu, base + "price.txt"), r.price);
    }
    EXPECT_EQ(in(menu, NOTICE), "reach player level 4");
    EXPECT_FALSE(menu->find_child(names::UPGRADES_LIST)->child(4)->active_self());
    // Exactly 4 is enough: the notice empties and the hidden rows appear.
    gm().current_level = 4.f;
    frames(1);
    EXPECT_EQ(in(menu, NOTICE), "");
    EXPECT_TRUE(menu->find_child(names::UPGRADES_LIST)->child(5)->active_self());
}

// Lock-in probability stops at 100 %: the row says "max" and sells nothing more.
TEST_F(Hud, LockInProbabilityStopsAtItsLastUsefulLevel) {
    const std::string row = std::string(names::UPGRADES_LIST) + "/5/";
    const std::string buy = std::string(names::UPGRADES_MENU) + "/" + row + names::ROW_BUTTON;
    gm().current_level = 4.f;
    il().lvl_boost_prob = 9;
    gm().current_cash = 1e12;
    ASSERT_TRUE(click(names::path::UPGRADE_BUTTON));
    frames(1);
    EXPECT_EQ(in(hud().upgrades_menu.get(), row + "deets.txt"), "90% -> 100%");
    EXPECT_TRUE(click(buy));
    frames(1);
    EXPECT_EQ(il().lvl_boost_prob, 10);
    EXPECT_EQ(in(hud().upgrades_menu.get(), row + "title.txt"), "LOCK IN PROBABILITY LV.10");
    EXPECT_EQ(in(hud().upgrades_menu.get(), row + "deets.txt"), "100%");
    EXPECT_EQ(in(hud().upgrades_menu.get(), row + "price.txt"), "max");
    const double cash = gm().current_cash;
    EXPECT_FALSE(click(buy));
    hud().press_upgrade(5);  // even pressed before the refresh dims it
    frames(1);
    EXPECT_EQ(il().lvl_boost_prob, 10);
    EXPECT_EQ(gm().current_cash, cash);
    // A saved game from before the stop, past it: shown as the last level, nothing for sale.
    il().lvl_boost_prob = 12;
    frames(1);
    EXPECT_EQ(in(hud().upgrades_menu.get(), row + "price.txt"), "max");
    EXPECT_FALSE(button(buy).interactable);
}

// The goal line names the next step, in its order, from the figures the panels show.
TEST_F(Hud, TheGoalLineNamesTheNextStep) {
    struct Case {
        const char* what;
        double cash, level;
        int won, load;
        const char* line;
    };
    const Case cases[] = {
        {"a new game", 0, 0, 0, 0, "challenge: 10 reps in 30 s"},
        {"power affordable", 69, 0, 0, 0, "buy POWER 2"},
        {"the cheapest of two affordable", 400, 0, 0, 0, "buy POWER 2"},
        {"its challenge won: the cheapest upgrade", 34, 0, 1, 0, "POWER 2: 35 more"},
        {"a heavier load's challenge to win", 34, 0, 1, 1, "challenge: 10 reps in 30 s"},
        {"from level 4 the gated rows count too", 9000, 4, 1, 0, "buy POWER 2"},
    };
    for (const Case& c : cases) {
        gm().current_cash = c.cash;
        gm().current_level = c.level;
        gm().challenges_completed = c.won;
        il().current_load_level = c.load;
        frames(1);
        EXPECT_EQ(text(names::GOAL_TEXT), c.line) << c.what;
    }
    // Under a panel, and during a challenge, the line stands aside.
    gm().current_cash = 0;
    gm().challenges_completed = 0;
    il().current_load_level = 0;
    ASSERT_TRUE(click(names::path::LOAD_BUTTON));
    frames(1);
    EXPECT_EQ(text(names::GOAL_TEXT), "");
    ASSERT_TRUE(click(names::path::LOAD_CLOSE));
    ASSERT_TRUE(click(names::path::CHALLENGE_BUTTON));
    ASSERT_TRUE(click(names::path::CHALLENGE_START));
    frames(1);
    EXPECT_EQ(text(names::GOAL_TEXT), "");
}

// The gold button says how long until the meter is full, then that it is ready.
TEST_F(Hud, TheGoldButtonShowsTheTimeUntilFull) {
    const std::string label = std::string(names::GOLD_BUTTON) + "/label";
    struct Case {
        float meter;
        const char* text;
    };
    for (const Case& c :
         {Case{0.f, "GOLD 15:00"}, Case{0.52f, "GOLD 7:12"}, Case{0.9999f, "GOLD 0:01"}, Case{1.f, "GOLD ready"}}) {
        gm().gold_counter = c.meter;
        frames(1);
        EXPECT_EQ(text(label), c.text) << c.meter;
    }
}

// Every press on a row answers: a refused one flashes its price red and nudges the row, a purchase
// pulses the row and says the level it reached; each then returns to rest.
TEST_F(Hud, ARowAnswersEveryPress) {
    const std::string row = std::string(names::UPGRADES_MENU) + "/" + names::UPGRADES_LIST + "/1";
    const std::string buy = row + "/" + names::ROW_BUTTON;
    ASSERT_TRUE(click(names::path::UPGRADE_BUTTON));
    frames(1);
    auto* r = at(row)->get_component<engine::RectLayout>();
    const glm::vec2 home = r->position;
    const engine::Color white = at(row + "/price.txt")->get_component<engine::TextLabel>()->color;
    EXPECT_FALSE(click(buy)) << "too dear: dimmed";
    EXPECT_EQ(at(row + "/price.txt")->get_component<engine::TextLabel>()->color, hud_manager::RED);
    frames(3);
    EXPECT_NE(r->position, home) << "nudged";
    frames(30);
    EXPECT_EQ(r->position, home);
    EXPECT_EQ(at(row + "/price.txt")->get_component<engine::TextLabel>()->color, white);
    EXPECT_EQ(il().lvl_power, 1);

    gm().current_cash = 100.f;
    frames(1);
    EXPECT_TRUE(click(buy));
    EXPECT_EQ(il().lvl_power, 2);
    frames(1);
    EXPECT_EQ(text(row + "/what.txt"), "now level 2");
    EXPECT_EQ(text(row + "/title.txt"), "POWER LV.3");
    frames(31);
    EXPECT_EQ(text(row + "/what.txt"), "lifts faster");
    EXPECT_EQ(r->position, home);
}

// The button and the dot on the upgrade button change together, in the refresh after the cash
// changes: 68 is one short of the price of 69, and 69 itself is enough.
TEST_F(Hud, AffordabilityIsExactAtThePriceAndLightsTheDot) {
    auto* list = hud().upgrades_menu->find_child(names::UPGRADES_LIST);
    auto& power_buy = *list->child(1)->find_child(names::ROW_BUTTON)->get_component<engine::Button>();
    auto& dot = image(std::string(names::path::UPGRADE_BUTTON) + "/dot");
    gm().current_cash = 68.f;
    frames(1);
    EXPECT_FALSE(power_buy.interactable);
    EXPECT_EQ(dot.color, hud_manager::TRANSPARENT);
    gm().current_cash = 69.f;
    frames(1);
    EXPECT_TRUE(power_buy.interactable);
    EXPECT_EQ(dot.color, hud_manager::RED);
}

// No frame runs between the two presses, so the button still looks usable and the refusal has to
// come from press_upgrade itself. 100 - 69 leaves 31, and the level rises from 1 to 2 only.
TEST_F(Hud, BuyingPowerChargesThePriceOnceEvenWhenPressedTwiceInAFrame) {
    gm().current_cash = 100.f;
    frames(1);
    hud().upgrades_menu->set_active(true);
    hud().press_upgrade(1);
    hud().press_upgrade(1);  // before the refresh disables the button
    EXPECT_FLOAT_EQ(gm().current_cash, 31.f);
    EXPECT_EQ(il().lvl_power, 2);
    hud().press_upgrade(9);  // not a row
    EXPECT_EQ(il().lvl_power, 2);
}

TEST_F(Hud, LoadButtonsFollowTheUnlocks) {
    auto* panel = hud().load_menu->find_child(names::LOAD_PANEL);
    auto minus = [&] { return panel->find_child(names::MINUS_BUTTON)->get_component<engine::Button>()->interactable; };
    auto plus = [&] { return panel->find_child(names::PLUS_BUTTON)->get_component<engine::Button>()->interactable; };
    frames(1);
    EXPECT_FALSE(minus());
    EXPECT_TRUE(plus());
    gm().reps_count = 4;
    hud().pressload(1);  // nothing won yet
    EXPECT_EQ(il().current_load_level, 0);
    EXPECT_EQ(gm().reps_count, 4);  // refused: the set in progress stays
    EXPECT_TRUE(services::Analytics::current().events().empty());
    EXPECT_EQ(in(hud().toast_menu.get(), "text"), "complete challenge first: zero Kg");

    gm().challenges_completed = 3;
    il().current_load_level = 1;
    frames(1);
    EXPECT_EQ(image(std::string(names::path::LOAD_BUTTON) + "/dot").color, hud_manager::RED);
    hud().pressload(1);
    ASSERT_EQ(services::Analytics::current().events().size(), 1u);
    EXPECT_EQ(services::Analytics::current().events()[0].event, "next_load");
    EXPECT_EQ(services::Analytics::current().events()[0].value, 1.0);
    frames(1);
    EXPECT_EQ(in(hud().load_menu.get(), LOAD_VALUE), "30Kg plates");
    il().current_load_level = core::LAST_LOAD;
    frames(1);
    EXPECT_FALSE(plus());
}

// Only a load that really changes starts the set again; a refused press keeps its repetitions.
TEST_F(Hud, ARefusedLoadChangeKeepsTheRepetitions) {
    struct Case {
        int won, load;
        const char* press;
        int want_load, want_reps;
    };
    const Case cases[] = {
        {0, 0, names::path::LOAD_PLUS, 0, 7},                              // locked
        {0, 0, names::path::LOAD_MINUS, 0, 7},                             // already the lightest
        {1, 1, names::path::LOAD_PLUS, 1, 7},                              // the next one locked
        {9, core::LAST_LOAD, names::path::LOAD_PLUS, core::LAST_LOAD, 7},  // the heaviest
        {1, 0, names::path::LOAD_PLUS, 1, 0},                              // a change
        {3, 2, names::path::LOAD_MINUS, 1, 0},
    };
    for (const Case& c : cases) {
        gm().challenges_completed = c.won;
        il().current_load_level = c.load;
        gm().reps_count = 7;
        frames(1);
        if (!hud().load_menu->active_self()) {
            ASSERT_TRUE(click(names::path::LOAD_BUTTON));
        }
        click(c.press);
        frames(1);
        EXPECT_EQ(il().current_load_level, c.want_load) << c.press << " at load " << c.load;
        EXPECT_EQ(gm().reps_count, c.want_reps) << c.press << " at load " << c.load;
    }
}

// Opening either panel closes the other, so the two are not open together; closing one opens
// nothing.
TEST_F(Hud, PanelsCloseEachOther) {
    hud().load_menu_show(true);
    EXPECT_TRUE(hud().load_menu->active_self());
    hud().press_upgrades_menu(true);
    EXPECT_FALSE(hud().load_menu->active_self());
    EXPECT_TRUE(hud().upgrades_menu->active_self());
    hud().load_menu_show(true);
    EXPECT_FALSE(hud().upgrades_menu->active_self());
    hud().load_menu_show(false);
    EXPECT_FALSE(hud().load_menu->active_self());
}

// The drop lasts 0.3 s and the panel stays for 2 s more. 40 frames take between 0.67 s and 2 s at
// these rates, so each check falls after the drop and before the hiding. 160 frames take at least
// 2.67 s, past the end in every case. The exact comparison means the last step lands on the rest
// position and doesn't overshoot.
TEST_F(Hud, ToastDropsToItsRestWhateverTheFrameRate) {
    for (double dt : {1.0 / 30, 1.0 / 60, 1.0 / 24, 0.05}) {
        hud().toast("one");
        for (int i = 0; i < 40; ++i) engine->frame(dt);
        auto* r = hud().toast_menu->get_component<engine::RectLayout>();
        EXPECT_EQ(r->position, glm::vec2(0.f, -185.f)) << dt;
        for (int i = 0; i < 120; ++i) engine->frame(dt);
        EXPECT_FALSE(hud().toast_menu->active_self()) << dt;
    }
}

// Each toast hides only itself: the first one's end, 0.3 s + 2 s after it began, leaves the
// second on screen for its own full time.
TEST_F(Hud, ASecondToastReplacesTheTextAndStaysItsFullTime) {
    hud().toast("first");
    frames(30);
    hud().toast("second");
    EXPECT_EQ(in(hud().toast_menu.get(), "text"), "second");
    frames(40);
    EXPECT_TRUE(hud().toast_menu->active_self());
    EXPECT_EQ(in(hud().toast_menu.get(), "text"), "second");
    frames(30);  // 2.3 s after the second began
    EXPECT_FALSE(hud().toast_menu->active_self());
}

TEST_F(Hud, SmallToastHoldsWhiteThenFades) {
    hud().toast_coins(1234.f);
    EXPECT_EQ(text("counter.bar/rings/toast"), "+1A23");
    auto& label = *at("counter.bar/rings/toast")->get_component<engine::TextLabel>();
    // 22 frames are 0.73 s, still within the hold. By 25 frames, 0.83 s, the fade has begun, and
    // by 45, 1.5 s, it is over.
    frames(22);
    EXPECT_EQ(label.color, hud_manager::WHITE);
    frames(3);
    EXPECT_LT(label.color.a, 1.f);
    frames(20);
    EXPECT_EQ(label.color, hud_manager::TRANSPARENT);
}

// A flash ends by restoring the colour it found. Restarting from transparent keeps a half-faded
// white from being taken for the glow's own colour and left on screen.
TEST_F(Hud, CoinGlowRestartsFromTransparent) {
    auto& glow = image("counter.bar/rings/glow");
    hud().trigger_glow_coin();
    EXPECT_EQ(glow.color, hud_manager::WHITE);
    frames(3);
    hud().trigger_glow_coin();
    EXPECT_EQ(glow.color, hud_manager::WHITE);  // transparent, then the new flash's first write
    // Six frames after the first trigger, but only 0.1 s into the second flash, so the glow must
    // still be visible.
    frames(3);
    EXPECT_GT(glow.color.a, 0.f);
    frames(4);
    EXPECT_EQ(glow.color, hud_manager::TRANSPARENT);  // back to its own colour after 0.2 s
}

TEST_F(Hud, ExperienceGlowsReturnTheBarToItsColour) {
    auto& fill = image("counter.bar/level/fill");
    engine::Color own = fill.color;
    // Repeated so that a glow which restored a slightly wrong colour would show up as drift from
    // the colour read before the first one.
    for (int i = 0; i < 3; ++i) {  // sets are seconds apart
        hud().trigger_glow_xp();
        frames(10);
        EXPECT_NE(fill.color, own);
        frames(40);
        EXPECT_EQ(fill.color, own);
    }
    EXPECT_EQ(fill.color, own);
}

TEST_F(Hud, TutorialEndsSoonAfterTwoQuickTaps) {
    // Two seconds without a tap must leave the tutorial in place; only the taps may end it.
    frames(60);
    ASSERT_NE(scene().find("tutorial"), nullptr);
    tap();
    frames(2);
    tap();
    int n = 0;
    while (scene().find("tutorial") && n < 60) {
        frames(1);
        ++n;
    }
    // The tutorial has to be gone within 21 frames, 0.7 s, of the second tap. The loop's own limit
    // of 60 only stops the wait.
    EXPECT_LE(n, 21);
    EXPECT_TRUE(hud().did_tutorial);
}

// A missing element is the scene's fault: logged once, the refresh (or the press) stops there and
// the game goes on; once the element is back the refresh carries on past it.
TEST_F(Hud, AMissingElementIsLoggedOnceAndStopsThatRefresh) {
    // Collects every error logged so far, in order. Comparing the whole list, and not searching
    // it, is what proves that five failing frames logged only one line.
    auto errors = [] {
        std::vector<std::string> out;
        for (auto& e : engine::captured_log())
            if (e.level == "error") out.push_back(e.message);
        return out;
    };
    auto load_name = [&] { return in(hud().load_menu.get(), LOAD_VALUE); };
    engine::GameObject* rage_bar = scene().find("rage.bar");
    // Switching the element off is enough to make it missing, since the HUD asks for an active
    // one. The pointer is kept so that it can be switched on again below.
    rage_bar->set_active(false);
    gm().reps_count = 2;
    gm().gold_counter = 0.5f;
    il().current_load_level = 1;
    // The refresh runs in a fixed order: the repetitions text comes before the rage bar, the gold
    // meter and the menus after it. That is why the load still reads "zero Kg" although load 1 is
    // set.
    frames(5);
    EXPECT_EQ(errors(), std::vector<std::string>{"HUD: \"rage.bar\" is not an active element"});
    EXPECT_EQ(text("reps.text/value"), "2/10 reps") << "what comes before it is refreshed";
    EXPECT_LT(image(GOLD_FILL).fill, 0.1f) << "what comes after it is not";
    EXPECT_EQ(load_name(), "zero Kg") << "nor are the menus";

    rage_bar->set_active(true);
    frames(1);
    EXPECT_NEAR(image(GOLD_FILL).fill, 0.5f, 0.01f);
    EXPECT_EQ(load_name(), "10Kg plates");

    // A press that finds no panel does nothing, and says so once.
    hud().load_menu = nullptr;
    hud().load_menu_show(true);
    // Opening the upgrades also has to close the load menu, so this press stops at the same
    // missing panel and leaves the upgrades closed. Both presses and the two frames after them
    // share one log line.
    hud().press_upgrades_menu(true);
    frames(2);
    EXPECT_FALSE(hud().upgrades_menu->active_self());
    EXPECT_EQ(errors(), (std::vector<std::string>{"HUD: \"rage.bar\" is not an active element",
                                                  "HUD: the panel load_menu is not set"}));
}

// The HUD's elements are found once, when the scene is built; what is missing is named by path.
TEST_F(Hud, AHudBuiltWithoutAnElementNamesIt) {
    EXPECT_EQ(hud().bind_elements(), "");
    engine::GameObject* stamina = scene().find("stamina.bar");
    stamina->set_active(false);
    EXPECT_EQ(hud().bind_elements(), "stamina.bar\n");
    stamina->set_active(true);
    EXPECT_EQ(hud().bind_elements(), "");
}

// Values far beyond play (a damaged or edited save before its bounds came in): the HUD converted a
// level of 2^31 to int and huge amounts to integers, both undefined. Now they show as digits.
TEST_F(Hud, HugeValuesShowWithoutAnIntegerConversion) {
    auto* menu = hud().upgrades_menu.get();
    gm().current_level = 2147483648.5;
    gm().current_cash = 1e28;
    gm().current_gems = 1e30;
    core::incremental_logic::instance()->lvl_power = INT32_MAX;
    frames(1);
    EXPECT_EQ(text("counter.bar/level/text"), "lv.2147483648");
    EXPECT_EQ(in(menu, std::string(names::UPGRADES_LIST) + "/1/title.txt"), "POWER LV.2147483648");
    EXPECT_NE(text("counter.bar/gems/text"), "<missing>");
}

// The press path lays out a draw list's rectangles in one pass: each must be the rectangle the
// element's own layout gives, to the bit, on the screens whose panels nest deepest.
TEST_F(Hud, DrawListRectanglesAreEachElementsOwn) {
    auto check = [&](const char* screen) {
        std::vector<engine::GameObject*> drawn;
        std::vector<engine::UiRect> rects;
        engine::ui_draw_list(scene(), drawn);
        engine::ui_rects(drawn, rects);
        ASSERT_EQ(rects.size(), drawn.size()) << screen;
        ASSERT_GT(drawn.size(), 20u) << screen;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const engine::UiRect own = engine::ui_rect(drawn[i]);
            EXPECT_EQ(std::memcmp(&own, &rects[i], sizeof own), 0) << screen << ": " << engine::full_path(*drawn[i]);
        }
    };
    check("the main screen");
    ASSERT_TRUE(click(names::path::UPGRADE_BUTTON));
    frames(20);
    check("the upgrade menu");
    ASSERT_TRUE(click(names::path::UPGRADES_CLOSE));
    ASSERT_TRUE(click(names::path::SETTINGS_BUTTON));
    frames(20);
    check("the settings panel");
}
