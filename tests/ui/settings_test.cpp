// The player's own panels, pressed as a player presses them: each game event raises its sound,
// each setting changes what it says and survives a restart, the number formats, the exhaustion
// notice, one panel at a time, the welcome-back card against the offline credit, and the
// statistics of a session.
#include <algorithm>
#include <functional>
#include "content/key_bindings.h"
#include "driver/dump.h"
#include "engine/lighting.h"
#include "services/ad_client.h"
#include "core/statistics.h"
#include "tests/ui/game_scene_fixture.h"
#include "ui/settings_manager.h"

using ui::hud_manager;
using ui::NumberFormat;
using ui::settings_manager;
namespace path = names::path;

namespace {

// Every case runs against a live game scene with ads set to no fill. The engine is owned by the
// fixture and can be replaced in the middle of a test by restart(), so a reference or pointer
// taken from it is good only until the next restart.
struct Settings : GameScene {
    // No ads: the interstitial before a challenge would take the presses of the next case.
    void SetUp() override {
        // The ad client is reached through current() and is not part of the engine, so it is set
        // before the base class sets up the scene; otherwise the scene could begin with another
        // fill.
        services::AdClient::current().reset();
        services::AdClient::current().set_fill(services::AdFill::none);
        GameScene::SetUp();
    }
    void TearDown() override {
        GameScene::TearDown();
        // Reset last, after the base class has finished, so that the no-fill setting does not
        // carry over into another test.
        services::AdClient::current().reset();
    }
    // Looked up at each call, like audio() below, because restart() builds a new engine and a
    // stored reference would point into the old one.
    settings_manager& settings() { return *settings_manager::instance(); }
    engine::Audio& audio() { return engine->audio(); }
    // Quits and starts again on the same data directory, as the player does.
    void restart(const std::string& clock = "2026-06-01T12:00:00") {
        // The pointer is built on a reference to the engine, so it goes first. The old engine must
        // be gone before the new one opens the same data directory.
        pointer.reset();
        engine.reset();
        services::AdClient::current().reset();
        services::AdClient::current().set_fill(services::AdFill::none);
        engine = std::make_unique<engine::Engine>();
        // The directory and the fixed clock are set before the scene loads, so that what the scene
        // reads at start comes from the saved data and the chosen time.
        engine->set_data_dir(dir);
        engine->clock().set_fixed(*engine::DateTime::parse_iso(clock), 0.0);
        content::register_scenes(*engine);
        engine->load_scene_now(content::GAME_SCENE);
        pointer = std::make_unique<driver::Pointer>(*engine);
        // One frame runs here, so callers see the scene after its first update. A test that must
        // change state before that update has to build the engine itself, as the welcome-back test
        // does.
        frames(1);
    }
    // Taps steadily until `done` holds, for at most `limit` frames.
    void tap_until(const std::function<bool()>& done, int limit = 3000) {
        // The condition is tested before each frame, so nothing is tapped if it already holds. A
        // tap falls on every fourth frame, at most 750 in 3000 frames. Reaching the limit is not
        // reported: the caller's own expectation has to show it.
        for (int i = 0; i < limit && !done(); ++i) {
            if (i % 4 == 0) tap();
            frames(1);
        }
    }
};

}  // namespace

// Each case starts from a restart and passes if the sound's count has grown at all; the exact
// number of times is left to the next test.
TEST_F(Settings, EachGameEventRaisesItsSound) {
    using engine::Sound;
    // The play function receives the fixture as an argument, so the table can be built once and
    // still act on the engine that each restart creates.
    struct Case {
        Sound sound;
        std::function<void(Settings&)> play;
    };
    const Case cases[] = {
        {Sound::tap, [](Settings& t) { t.tap(); }},
        {Sound::repetition, [](Settings& t) { t.tap_until([&] { return t.gm().reps_count > 0; }); }},
        {Sound::set_paid, [](Settings& t) { t.tap_until([&] { return t.gm().current_cash > 0; }); }},
        {Sound::level_up,
         [](Settings& t) {
             // Starts just short of a whole level, so that a few taps cross 1.0 instead of a long
             // climb from zero.
             t.gm().current_level = 0.9;
             t.tap_until([&] { return t.gm().current_level >= 1.0; });
         }},
        {Sound::purchase,
         [](Settings& t) {
             t.gm().current_cash = 1000;
             // A frame passes between the change of cash and the presses, so the game has updated
             // with the new amount before the upgrade is bought.
             t.frames(1);
             t.click(path::UPGRADE_BUTTON);
             t.click("upgrades.menu/upgrades.list/power.row/button");
         }},
        {Sound::locked,  // an upgrade the player cannot pay for
         [](Settings& t) {
             // The same presses as the purchase case but without the 1000 cash, so the sound comes
             // from the refusal.
             t.click(path::UPGRADE_BUTTON);
             t.click("upgrades.menu/upgrades.list/power.row/button");
         }},
        {Sound::countdown,
         [](Settings& t) {
             t.click(path::CHALLENGE_BUTTON);
             t.click(path::CHALLENGE_START);
         }},
        {Sound::loss,
         [](Settings& t) {
             t.click(path::CHALLENGE_BUTTON);
             t.click(path::CHALLENGE_START);
             // No taps are made during these 990 frames, so the challenge runs out and is lost.
             t.frames(30 * 33);
         }},
        {Sound::win,
         [](Settings& t) {
             t.click(path::CHALLENGE_BUTTON);
             t.click(path::CHALLENGE_START);
             t.tap_until([&] { return t.gm().challenges_completed > 0; });
         }},
        {Sound::gold_rush,
         [](Settings& t) {
             // A counter of 1 is a full meter; the frame after it lets the button become ready
             // before it is pressed.
             t.gm().gold_counter = 1.f;
             t.frames(1);
             t.click(path::GOLD_BUTTON);
         }},
    };
    for (const auto& c : cases) {
        restart();
        frames(30);  // past the first frame's own sounds
        // The count is taken after the settling frames and compared as a difference, so sounds
        // raised at start are not credited to the case.
        const int before = audio().raised(c.sound);
        c.play(*this);
        frames(2);
        EXPECT_GT(audio().raised(c.sound), before) << engine::sound_name(c.sound);
    }
    // The loops last as long as their modes.
    restart();
    // Just under the point where rage begins, so the taps that follow tip it over. Setting the
    // meter to 0 further down ends the mode, and the loop must stop with it.
    gm().current_rage = 9.999f;
    tap_until([&] { return gm().rage_mode; });
    frames(1);
    EXPECT_TRUE(audio().looping(engine::Loop::rage));
    EXPECT_FALSE(audio().looping(engine::Loop::gold_rush));
    gm().current_rage = 0.f;
    frames(2);
    EXPECT_FALSE(audio().looping(engine::Loop::rage));
}

// What a player may not see is heard: a table of states and the sound each raises, how often.
TEST_F(Settings, WhatCannotBeSeenIsHeard) {
    using engine::Sound;
    // Here the number of times matters: too many is as wrong as too few, and a case with 0 times
    // proves that the sound stays silent.
    struct Case {
        const char* state;
        Sound sound;
        int times;
        std::function<void(Settings&)> play;
    };
    const Case cases[] = {
        {"a set paid", Sound::set_paid, 1, [](Settings& t) { t.tap_until([&] { return t.gm().current_cash > 0; }); }},
        {"an upgrade becomes affordable", Sound::affordable, 1,
         [](Settings& t) {
             t.gm().current_cash = 1000;
             t.frames(30);  // once, not each frame
         }},
        {"nothing affordable yet", Sound::affordable, 0, [](Settings& t) { t.frames(60); }},
        {"the gold rush becomes ready", Sound::gold_ready, 1,
         [](Settings& t) {
             t.gm().gold_counter = 1.f;
             t.frames(30);
         }},
        {"a challenge's last five seconds", Sound::last_seconds, 5,
         [](Settings& t) {
             t.click(path::CHALLENGE_BUTTON);
             t.click(path::CHALLENGE_START);
             // The same 990 untouched frames as the lost challenge above, long enough to pass
             // through all five closing seconds, one sound for each.
             t.frames(30 * 33);  // to its end, lost
         }},
        {"a challenge's first seconds", Sound::last_seconds, 0,
         [](Settings& t) {
             t.click(path::CHALLENGE_BUTTON);
             t.click(path::CHALLENGE_START);
             // 600 frames stop well short of the 990 that run a challenge to its end, so the
             // closing seconds have not begun and the count must stay 0.
             t.frames(30 * 20);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        restart();
        frames(30);  // past the first frame's own sounds
        const int before = audio().raised(c.sound);
        c.play(*this);
        frames(2);
        EXPECT_EQ(audio().raised(c.sound) - before, c.times) << engine::sound_name(c.sound);
    }
}

// Each pair of states the screen tells apart by colour is told apart by more: the dumps of the
// two differ in a text (a word, a mark) or an element shown, not only in a colour.
TEST_F(Settings, NoStateIsToldByColourAlone) {
    // Both functions start from a fresh restart, so whatever differs between their dumps comes
    // from the state they bring about.
    struct Pair {
        const char* what;
        std::function<void(Settings&)> one, other;
    };
    auto challenge = [](bool win) {
        // The flag is captured by value because the returned function is called after challenge()
        // has returned.
        return [win](Settings& t) {
            t.click(path::CHALLENGE_BUTTON);
            t.click(path::CHALLENGE_START);
            if (win) t.tap_until([&] { return t.gm().challenges_completed > 0; });
            else t.frames(30 * 33);
            // Both outcomes get the same extra frames, so the two dumps are taken with the result
            // on screen.
            t.frames(30);
        };
    };
    const Pair pairs[] = {
        {"an upgrade affordable or not", [](Settings& t) { t.frames(2); },
         [](Settings& t) {
             t.gm().current_cash = 1000;
             t.frames(2);
         }},
        {"exhausted or not", [](Settings& t) { t.frames(2); },
         [](Settings& t) {
             // Taps on every frame, where tap_until() taps on every fourth, to wear the stamina
             // down without pauses.
             for (int i = 0; i < 3000 && !t.gm().stamina_critical; ++i) {
                 t.tap();
                 t.frames(1);
             }
             // A failed assertion returns from this function only; the test goes on to its dump,
             // already marked as failed.
             ASSERT_TRUE(t.gm().stamina_critical);
             t.frames(1);
         }},
        {"a challenge won or lost", challenge(true), challenge(false)},
    };
    auto ui_of = [&](const std::function<void(Settings&)>& play) {
        restart();
        frames(30);
        play(*this);
        // The return type is deduced as a value, so the dump is a copy that outlives the engine,
        // which the next restart destroys.
        return driver::make_dump(*engine, nlohmann::json::array(), nlohmann::json::array())["ui"];
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        const nlohmann::json a = ui_of(p.one), b = ui_of(p.other);
        // What changed colour, and what changed its word or came and went.
        std::vector<std::string> recoloured, told;
        // Only elements present in both dumps are compared. Inside this loop the name path is the
        // element's key and hides the namespace alias.
        for (const auto& [path, e] : a.items()) {
            if (!b.contains(path)) continue;
            const nlohmann::json& f = b[path];
            // A missing text counts as empty and a missing active flag as false. An element that
            // changes both word and colour lands in told, so recoloured holds only those that stay
            // shown with the same text.
            if (e.value("text", "") != f.value("text", "") || e.value("active", false) != f.value("active", false))
                told.push_back(path);
            else if (e.value("active", false) && e.value("color", nlohmann::json()) != f.value("color", nlohmann::json()))
                recoloured.push_back(path);
        }
        // Without this check a pair with no colour change would pass the loop below without
        // testing anything.
        EXPECT_FALSE(recoloured.empty()) << "the pair is told by colour";
        // Each recoloured element has a word or a mark changing with it, beside it (under its parent).
        for (const auto& r : recoloured) {
            // Keeps the trailing slash: "a/b/c" gives "a/b/", which matches "a/b/d" and anything
            // deeper but not "a/bc/d". A path with no slash gives npos + 1 = 0, an empty prefix
            // that matches every told path.
            const std::string parent = r.substr(0, r.rfind('/') + 1);
            EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const std::string& t) { return t.starts_with(parent); }))
                << r << " changes its colour alone";
        }
    }
}

TEST_F(Settings, EverySettingChangesWhatItSaysAndSurvivesARestart) {
    // The defaults are checked first because the presses below are relative to them: toggles flip,
    // and the volume moves in steps.
    frames(1);
    EXPECT_TRUE(settings().sound);
    EXPECT_EQ(settings().volume, 80);
    EXPECT_TRUE(settings().quit_asks_first);
    EXPECT_EQ(settings().number_format, NumberFormat::letters);

    ASSERT_TRUE(click(path::SETTINGS_BUTTON));
    EXPECT_EQ(text(std::string(path::SETTINGS_SOUND) + "/label"), "on");
    ASSERT_TRUE(click(path::SETTINGS_SOUND));
    // Each press takes off 10, so two bring the default 80 to 60, which the audio receives as 0.6.
    ASSERT_TRUE(click(path::SETTINGS_VOLUME_DOWN));
    ASSERT_TRUE(click(path::SETTINGS_VOLUME_DOWN));
    ASSERT_TRUE(click(path::SETTINGS_FLASHING));
    ASSERT_TRUE(click(path::SETTINGS_NUMBERS));
    ASSERT_TRUE(click(path::SETTINGS_QUIT_ASKS));
    frames(1);
    EXPECT_EQ(text(std::string(path::SETTINGS_SOUND) + "/label"), "off");
    EXPECT_EQ(text("settings.menu/volume.row/value"), "60%");
    EXPECT_EQ(text(std::string(path::SETTINGS_FLASHING) + "/label"), "on");
    // The label is a sample of the chosen format: 1050 written in words.
    EXPECT_EQ(text(std::string(path::SETTINGS_NUMBERS) + "/label"), "1.05K");
    EXPECT_EQ(text(std::string(path::SETTINGS_QUIT_ASKS) + "/label"), "off");
    EXPECT_FALSE(audio().enabled());
    EXPECT_FLOAT_EQ(audio().volume(), 0.6f);

    // From here the values can only come from what was stored, since the engine and its settings
    // are new.
    restart();
    EXPECT_FALSE(settings().sound);
    EXPECT_EQ(settings().volume, 60);
    EXPECT_TRUE(settings().reduce_flashing);
    EXPECT_EQ(settings().number_format, NumberFormat::words);
    EXPECT_FALSE(settings().quit_asks_first);
    EXPECT_FALSE(audio().enabled()) << "the sound settings reach the audio at start";
    EXPECT_FLOAT_EQ(audio().volume(), 0.6f);
    EXPECT_FALSE(settings().ask_quit()) << "no question asked";

    // The volume stays within 0 to 100 however often it is pressed.
    click(path::SETTINGS_BUTTON);
    // From 60, four presses reach 100 and the other eight must leave it there.
    for (int i = 0; i < 12; ++i) click(path::SETTINGS_VOLUME_UP);
    frames(1);
    EXPECT_EQ(text("settings.menu/volume.row/value"), "100%");
    // A stored value out of range is read as the nearest allowed.
    engine->prefs().set_int(settings_manager::VOLUME_KEY, 900);
    // The volume of 900 is clamped to 100, while a format of 7 comes back as letters, the default.
    engine->prefs().set_int(settings_manager::NUMBER_FORMAT_KEY, 7);
    restart();
    EXPECT_EQ(settings().volume, 100);
    EXPECT_EQ(settings().number_format, NumberFormat::letters);
}

TEST_F(Settings, ReducedFlashingHoldsTheLockedInNoticeAndEasesTheRageTint) {
    // This flips the setting, so it relies on reduced flashing being off at the start.
    settings().toggle_reduce_flashing();  // as the panel's button does
    auto& boost = *scene().find("boost.text")->get_component<engine::TextLabel>();
    // Ten calls in a row, with the label checked after each, so a blink on any of them is caught.
    for (int i = 0; i < 10; ++i) {
        hud().strobeText();
        EXPECT_TRUE(boost.enabled_flag);
    }
    auto& volume = *scene().find("rage.effect.volume")->get_component<engine::PostVolume>();
    gm().rage_mode = true;
    // The meter is filled along with the flag because an empty one ends rage mode, and the tint
    // has to last for the 61 frames measured.
    gm().current_rage = 10.f;
    frames(1);
    EXPECT_GT(volume.weight(), 0.f) << "the tint still shows";
    EXPECT_LT(volume.weight(), 0.5f) << "but comes in gently";
    frames(60);
    EXPECT_GT(volume.weight(), 0.5f);
}

// Needs no scene, since stringify() is called on the class with the amount and the format as
// arguments.
TEST(NumberFormats, EachFormatWritesEveryAmount) {
    struct Case {
        float value;
        const char *letters, *words, *scientific;
    };
    // Digits are cut, not rounded: 999.9 gives 999, and 123456789 gives 123.45M. For 1059 the
    // fraction 1.059 is cut to 05, which words write in full as 1.05K and letters as a bare 5 in
    // 1A5. Amounts under 1000 look the same in each format, and a negative one is written as 0.
    const Case cases[] = {
        {0.f, "0", "0", "0"},
        {999.9f, "999", "999", "999"},
        {1000.f, "1A0", "1.00K", "1.00e3"},
        {1050.f, "1A4", "1.05K", "1.05e3"},  // the letters cut 1.0499999 as the game always did
        {1059.f, "1A5", "1.05K", "1.05e3"},
        {1500000.f, "1B50", "1.50M", "1.50e6"},
        {123456789.f, "1C23", "123.45M", "1.23e8"},
        {2199023255552.f, "21990C2", "2.19T", "2.19e12"},  // 2^41, exact in a float
        {-5.f, "0", "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hud_manager::stringify(c.value, NumberFormat::letters), c.letters) << c.value;
        EXPECT_EQ(hud_manager::stringify(c.value, NumberFormat::words), c.words) << c.value;
        EXPECT_EQ(hud_manager::stringify(c.value, NumberFormat::scientific), c.scientific) << c.value;
    }
}

TEST_F(Settings, TheNumberFormatReachesCountersPricesAndToasts) {
    gm().current_cash = 1500000;
    gm().current_gems = 2500;
    frames(200);  // the counter catches up
    EXPECT_EQ(text("counter.bar/rings/text"), "1B50");
    EXPECT_EQ(text("counter.bar/gems/text"), "2500") << "as it always showed";
    click(path::SETTINGS_BUTTON);
    click(path::SETTINGS_NUMBERS);
    // One frame is enough here: the counter has already reached its amount and only the way of
    // writing it changes.
    frames(1);
    EXPECT_EQ(text("counter.bar/rings/text"), "1.50M");
    EXPECT_EQ(text("counter.bar/gems/text"), "2.50K");
    // The toast uses the format in force when it is raised, so it follows the press made above.
    hud().toast_coins(2500);
    EXPECT_EQ(text("counter.bar/rings/toast"), "+2.50K");
    click(path::SETTINGS_NUMBERS);
    frames(1);
    EXPECT_EQ(text("counter.bar/rings/text"), "1.50e6");
    // Raises the price of the upgrade so that it is written with an exponent; below 1000 the
    // scientific format has none and the search for an 'e' would fail.
    il().lvl_power = 60;
    click(path::SETTINGS_CLOSE);  // the settings panel stands over the menu bar
    click(path::UPGRADE_BUTTON);
    frames(1);
    const std::string price = text("upgrades.menu/upgrades.list/power.row/price.txt");
    EXPECT_NE(price.find('e'), std::string::npos) << price;
}

TEST_F(Settings, ExhaustionSaysWhatToDo) {
    const std::string notice = "resting.txt";
    // With stamina at 50 and no taps the notice carries its ordinary text, which shows that the
    // exhausted wording below is a change.
    gm().current_stamina = 50.f;
    frames(20);
    EXPECT_EQ(text(notice), hud_manager::RESTING_TEXT);
    // Almost empty, so a few taps are enough to reach exhaustion.
    gm().current_stamina = 0.5f;
    tap_until([&] { return gm().stamina_critical; });
    // Tapping goes on while the notice is checked, because it must keep full alpha for a player
    // who has not stopped yet.
    for (int i = 0; i < 20; ++i) {
        tap();
        frames(1);
        EXPECT_EQ(text(notice), "exhausted: stop tapping to recover");
        EXPECT_EQ(at(notice)->get_component<engine::TextLabel>()->color.a, 1.f) << "shown while tapping";
    }
}

TEST_F(Settings, OnePanelAtATime) {
    const char* buttons[] = {path::UPGRADE_BUTTON, path::LOAD_BUTTON, path::CHALLENGE_BUTTON, path::SETTINGS_BUTTON,
                             path::HELP_BUTTON};
    // In the same order as the buttons above: index k must name a button and the panel it opens.
    // The raw pointers hold because this test never restarts.
    engine::GameObject* panels[] = {hud().upgrades_menu.get(), hud().load_menu.get(), hud().challenge_menu.get(),
                                    settings().settings_menu.get(), settings().help_menu.get()};
    for (int k = 0; k < 5; ++k) {
        // Each opened over another panel that leaves its button in sight: the challenge menu, or
        // for the challenge button the load menu.
        const int other = k == 2 ? 1 : 2;
        // Closes everything directly, so each round begins with exactly the one panel opened by
        // the next press.
        for (auto* p : panels) p->set_active(false);
        ASSERT_TRUE(click(buttons[other]));
        ASSERT_TRUE(click(buttons[k])) << buttons[k];
        for (int j = 0; j < 5; ++j) EXPECT_EQ(panels[j]->active_self(), j == k) << buttons[k] << " " << j;
    }
    // The statistics from the settings panel replace it.
    for (auto* p : panels) p->set_active(false);
    click(path::SETTINGS_BUTTON);
    ASSERT_TRUE(click(path::SETTINGS_STATS));
    EXPECT_TRUE(settings().stats_menu->active_self());
    EXPECT_FALSE(settings().settings_menu->active_self());
}

TEST_F(Settings, TheKeyboardHelpListsTheGameKeys) {
    click(path::HELP_BUTTON);
    std::vector<std::string> keys;
    // Rows are numbered from key0 without gaps, and the first name not found ends the list, so a
    // missing number would hide the rows after it.
    for (int k = 0; auto* row = at("help.menu/key" + std::to_string(k)); ++k)
        keys.push_back(row->find_child("keys")->get_component<engine::TextLabel>()->text);
    for (const auto& b : content::key_bindings().press)
        EXPECT_NE(std::find(keys.begin(), keys.end(), b.key), keys.end()) << b.key;
    // Checked by name, apart from the loop over the press bindings.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Escape"), keys.end());
}

TEST_F(Settings, TheWelcomeBackCardShowsTheOfflineCredit) {
    struct Case {
        double away_minutes;
        float meter_before;
        bool card;
        const char* away;
        const char* gain;
        const char* ready;
    };
    // The card appears from 10 minutes: 9.9 gives none. Ten minutes fill 67% of an empty meter; 90
    // minutes would overfill it, so from 0.2 the gain stops at 80%. 60 * 50 is 3000 minutes, or 2
    // days and 2 hours, and a meter already full gains 0% yet is still reported as ready.
    const Case cases[] = {
        {9.9, 0.f, false, "", "", ""},
        {10, 0.f, true, "you were away 10 min", "the gold meter gained 67%", ""},
        {90, 0.2f, true, "you were away 1 h 30 min", "the gold meter gained 80%", "your gold rush is ready"},
        {60 * 50, 1.f, true, "you were away 2 d 2 h 0 min", "the gold meter gained 0%", "your gold rush is ready"},
    };
    for (const auto& c : cases) {
        // No saved game here: the start is given the saved game's last frame, 12:00, by hand.
        pointer.reset();
        // The steps of restart() are repeated here because restart() runs a frame at the end, and
        // the closing time and meter must be in place before the first frame works out the credit.
        engine.reset();
        engine = std::make_unique<engine::Engine>();
        engine->set_data_dir(dir);
        // The time away is turned into milliseconds and added to the closing time: 10 minutes
        // become 600000 ms, so the clock starts at 12:10.
        const auto start =
            engine::DateTime::parse_iso("2026-06-01T12:00:00")->plus_ms(std::int64_t(c.away_minutes * 60000.0));
        engine->clock().set_fixed(start, 0.0);
        content::register_scenes(*engine);
        engine->load_scene_now(content::GAME_SCENE);
        pointer = std::make_unique<driver::Pointer>(*engine);
        gm().close_time = *engine::DateTime::parse_iso("2026-06-01T12:00:00");
        gm().close_utc_offset = 0;
        gm().gold_counter = c.meter_before;
        frames(1);
        // Taken anew in each round, since the card belongs to the scene just loaded.
        auto* card = settings().welcome_card.get();
        ASSERT_EQ(card->active_self(), c.card) << c.away_minutes;
        // The card's figures are the offline credit's own.
        EXPECT_NEAR(gm().away_seconds, c.away_minutes * 60.0, 1e-3);
        // Checked before the continue below, so the credit is compared for the short absence too,
        // where no card is shown.
        EXPECT_NEAR(gm().offline_gold_gain, gm().gold_counter - c.meter_before, 1e-4f);
        if (!c.card) continue;
        EXPECT_EQ(text("welcome.card/away.text"), c.away);
        EXPECT_EQ(text("welcome.card/gold.text"), c.gain);
        EXPECT_EQ(text("welcome.card/ready.text"), c.ready);
        EXPECT_FALSE(pointer->tap(1)) << "the card holds the screen";
        ASSERT_TRUE(click(path::WELCOME_OK));
        // No frame runs in between here, so the press itself must have closed the card.
        EXPECT_FALSE(card->active_self());
    }
}
