// The challenge menu, its start and the result screen, pressed through the scene's buttons.
#include "tests/ui/challenge_fixture.h"
#include "ui/settings_manager.h"

using ChallengeScreen = ChallengeScene;

namespace {
const char* MENU_BUTTON = names::path::CHALLENGE_BUTTON;
}  // namespace

// A challenge is offered only when the chosen load equals challenges_completed. With two won, load
// 1 is behind, so the press toasts and opens nothing, while load 2 opens the menu.
TEST_F(ChallengeScreen, TheMenuOffersOnlyTheHighestUnlockedLoad) {
    gm().challenges_completed = 2;
    il().current_load_level = 1;
    EXPECT_TRUE(click(MENU_BUTTON));
    EXPECT_EQ(toast_text(), "you already completed this challenge");
    EXPECT_FALSE(shown(names::CHALLENGE_MENU));

    il().current_load_level = 2;
    // The click succeeds in both halves because the button always takes the press; whether the
    // menu opens is decided behind it.
    EXPECT_TRUE(click(MENU_BUTTON));
    frames(1);
    EXPECT_TRUE(shown(names::CHALLENGE_MENU));
    EXPECT_EQ(image("challenge.menu/image").picture.get(), scene().find("load.stack")->child(1))
        << "load 2 is pictured by the second model of the load stack";
    EXPECT_EQ(text("challenge.menu/load.text"), "30Kg plates");

    // Won meanwhile: its close button toasts and the menu stays.
    gm().challenges_completed = 3;
    // Blanked because the first press left this very sentence in the label, and the check below
    // would pass on it even if the close button said nothing.
    hud().toast_menu->find_child("text")->get_component<engine::TextLabel>()->text = "";
    EXPECT_TRUE(click(names::path::CHALLENGE_CLOSE));
    EXPECT_EQ(toast_text(), "you already completed this challenge");
    EXPECT_TRUE(shown(names::CHALLENGE_MENU));
}

TEST_F(ChallengeScreen, StartLogsTheLoadAndClosesTheMenu) {
    gm().challenges_completed = 2;
    il().current_load_level = 2;
    click(MENU_BUTTON);
    EXPECT_TRUE(click(names::path::CHALLENGE_START));  // before the client is ready: no interstitial
    EXPECT_FALSE(shown(names::CHALLENGE_MENU));
    EXPECT_TRUE(gm().challenge_mode);
    EXPECT_TRUE(hud().challenge_mode_lock);
    const auto& events = services::Analytics::current().events();
    // ASSERT rather than EXPECT: with no event logged, the reads of events[0] below would run past
    // the end of the list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "challenge_begin");
    EXPECT_EQ(events[0].param, "load_level");
    EXPECT_EQ(events[0].value, 2.0);
}

TEST_F(ChallengeScreen, ResultScreenAfterAWinAndAfterALoss) {
    struct Case {
        bool won;
        const char *title, *extra, *main_label;
    };
    const Case cases[] = {{true, "Challenge success", "prize: 50", "double"},
                          {false, "Challenge fail", "0/10 reps", "OK"}};
    for (const auto& c : cases) {
        if (c.won) win();
        else lose();
        EXPECT_TRUE(shown("challenge.end.screen"));
        EXPECT_EQ(hud().challenge_was_success, c.won);
        EXPECT_EQ(text("challenge.end.screen/title.text"), c.title);
        EXPECT_EQ(text("challenge.end.screen/extra.text"), c.extra);
        EXPECT_EQ(text("challenge.end.screen/double.btn/text"), c.main_label);
        EXPECT_EQ(shown("challenge.end.screen/no.btn"), c.won);
        EXPECT_TRUE(click(c.won ? names::path::RESULT_NO : names::path::RESULT_DOUBLE));
    }
}

// The finger that was tapping when the card landed must not press it: its buttons take no press
// for their first 0.6 s, and a press that went down before the card never presses it.
TEST_F(ChallengeScreen, AResultCardIgnoresTheFirstPressesAndTheFingerThatWasTapping) {
    for (bool won : {true, false}) {
        begin_running();
        glm::vec2 finger{};
        if (won) {
            for (int i = 0; i < 10; ++i) rep();
            frames(44);
        } else {
            gm().challenge_timer = 0.01f;
            frames(1);
        }
        const engine::UiRect r = engine::ui_rect(at(names::path::RESULT_DOUBLE));
        finger = {r.x + r.w / 2, r.y + r.h / 2};
        pointer->down(finger);  // on the screen, before the card
        frames(1);
        ASSERT_TRUE(shown(names::CHALLENGE_END_SCREEN)) << won;
        // Held down over the card's button well past the guard: the press began under the card.
        frames(30);
        EXPECT_FALSE(pointer->up(finger)) << won;
        EXPECT_TRUE(shown(names::CHALLENGE_END_SCREEN)) << won;
        hud().show_challenge_end(won);  // the card afresh: its guard starts again
        for (int f = 0; f < 17; ++f) {
            EXPECT_FALSE(pointer->press(finger)) << won << " at frame " << f;
            EXPECT_FALSE(click(won ? names::path::RESULT_NO : names::path::RESULT_DOUBLE));
            EXPECT_LT(image(names::path::RESULT_DOUBLE).color.a, 1.f);
            frames(1);
        }
        frames(1);
        EXPECT_EQ(image(names::path::RESULT_DOUBLE).color.a, 1.f);
        EXPECT_TRUE(shown(names::CHALLENGE_END_SCREEN)) << won;
        EXPECT_TRUE(click(won ? names::path::RESULT_NO : names::path::RESULT_DOUBLE)) << won;
        EXPECT_FALSE(shown(names::CHALLENGE_END_SCREEN)) << won;
    }
}

TEST_F(ChallengeScreen, NoThanksPaysThePrizeOnce) {
    // The prize is paid on the press that closes the screen. The second press finds no button to
    // hit, so cash stays at 50 instead of reaching 100.
    win();
    EXPECT_TRUE(click("challenge.end.screen/no.btn"));
    EXPECT_FALSE(click("challenge.end.screen/no.btn")) << "the screen is gone";
    EXPECT_FALSE(shown("challenge.end.screen"));
    EXPECT_EQ(gm().current_cash, 50.f);
}

// The fill is chosen in the constructor because gtest builds the fixture before it calls SetUp,
// which hands the value to the ad client.
struct ChallengeScreenNoVideo : ChallengeScene {
    ChallengeScreenNoVideo() { fill = services::AdFill::none; }
};

TEST_F(ChallengeScreenNoVideo, DoubleWithoutAVideoChangesNothing) {
    // Lets the client finish initialising first, so that the double button fails for want of a
    // video and not because the client is still starting.
    until_ads_initialised();
    win();
    EXPECT_TRUE(click("challenge.end.screen/double.btn"));
    frames(3);
    EXPECT_TRUE(shown("challenge.end.screen"));
    EXPECT_EQ(text("challenge.end.screen/title.text"), "Challenge success");
    EXPECT_TRUE(shown("challenge.end.screen/no.btn"));
    EXPECT_EQ(ads().showing(), nullptr);
    EXPECT_EQ(gm().current_cash, 0.f);
    EXPECT_TRUE(click("challenge.end.screen/no.btn"));  // the plain prize is still there
    EXPECT_EQ(gm().current_cash, 50.f);
}

// A running challenge is the one thing on screen: the menus, settings and "?" are dimmed and open
// nothing; GOLD still answers. After it, they work again.
TEST_F(ChallengeScreen, MenusSettingsAndHelpWaitWhileAChallengeRuns) {
    const char* held[] = {names::path::UPGRADE_BUTTON, names::path::LOAD_BUTTON, names::path::CHALLENGE_BUTTON,
                          names::path::SETTINGS_BUTTON, names::path::HELP_BUTTON};
    const char* panels[] = {names::UPGRADES_MENU, names::LOAD_MENU, names::CHALLENGE_MENU, names::SETTINGS_MENU,
                            names::HELP_MENU};
    gm().gold_counter = 1.f;
    begin_running();
    frames(1);
    for (const char* path : held) {
        EXPECT_FALSE(button(path).interactable) << path;
        EXPECT_FALSE(click(path)) << path;
    }
    for (const char* p : panels) EXPECT_FALSE(shown(p)) << p;
    EXPECT_TRUE(button(names::path::GOLD_BUTTON).interactable);
    EXPECT_TRUE(click(names::path::GOLD_BUTTON));
    EXPECT_TRUE(gm().gold_mode) << "the rush starts during the challenge";
    gm().challenge_timer = 0.01f;
    frames(2);
    until_result_buttons_in();
    EXPECT_TRUE(click(names::path::RESULT_DOUBLE));
    frames(1);
    for (const char* path : held) EXPECT_TRUE(button(path).interactable) << path;
    EXPECT_TRUE(click(names::path::SETTINGS_BUTTON));
    EXPECT_TRUE(shown(names::SETTINGS_MENU));
}

// Escape asks with this card during a challenge; "give up" is a loss, "keep going" plays on.
TEST_F(ChallengeScreen, GivingUpAChallengeIsALoss) {
    auto& settings = *ui::settings_manager::instance();
    settings.quit_asks_first = false;  // asked all the same
    EXPECT_FALSE(settings.ask_give_up()) << "no challenge, nothing to give up";
    begin_running();
    ASSERT_TRUE(settings.ask_give_up());
    EXPECT_TRUE(shown(names::GIVE_UP_CARD));
    EXPECT_TRUE(click(names::path::GIVE_UP_KEEP));
    EXPECT_FALSE(shown(names::GIVE_UP_CARD));
    EXPECT_TRUE(gm().challenge_mode);
    ASSERT_TRUE(settings.ask_give_up());
    EXPECT_TRUE(click(names::path::GIVE_UP_YES));
    EXPECT_FALSE(gm().challenge_mode);
    frames(2);
    EXPECT_TRUE(shown(names::CHALLENGE_END_SCREEN));
    EXPECT_EQ(text("challenge.end.screen/title.text"), "Challenge fail");
    EXPECT_EQ(gm().challenges_completed, 0);
    // Time running out under the question closes it: nothing left to give up.
    until_result_buttons_in();
    click(names::path::RESULT_DOUBLE);
    begin_running();
    ASSERT_TRUE(settings.ask_give_up());
    gm().challenge_timer = 0.01f;
    frames(2);
    EXPECT_FALSE(shown(names::GIVE_UP_CARD));
    EXPECT_TRUE(shown(names::CHALLENGE_END_SCREEN));
}

// The loss card says how far the challenge got and one hint from the state it ended in.
// No interstitial stands between the start and the challenge.
TEST_F(ChallengeScreenNoVideo, ALossShowsTheRepetitionsMadeAndOneHint) {
    struct Case {
        const char* what;
        int reps;
        bool tired_on_the_way, tired_at_the_end;
        const char *count, *hint;
    };
    const Case cases[] = {
        {"never tired", 8, false, false, "8/10 reps", "POWER 2 would help: 69"},
        {"tired on the way", 5, true, false, "5/10 reps", "STAMINA 2 would help: 298"},
        {"still exhausted at the end", 3, true, true, "3/10 reps", "rest when exhausted: stamina comes back"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(click(MENU_BUTTON)) << c.what;
        ASSERT_TRUE(click(names::path::CHALLENGE_START)) << c.what;
        ASSERT_TRUE(gm().challenge_mode) << c.what;
        while (hud().challenge_mode_lock) frames(1);
        for (int i = 0; i < c.reps; ++i) rep();
        ASSERT_TRUE(gm().challenge_mode) << c.what << " " << gm().challenge_reps;
        if (c.tired_on_the_way) {
            gm().current_stamina = -5.f;  // spent (below what one frame's recovery brings back)
            frames(1);
            ASSERT_TRUE(gm().stamina_critical) << c.what;
            if (!c.tired_at_the_end) {
                gm().current_stamina = 100.f;
                frames(1);
                ASSERT_FALSE(gm().stamina_critical) << c.what;
            }
        }
        ASSERT_TRUE(gm().challenge_mode) << c.what;
        gm().challenge_timer = 0.01f;
        frames(2);
        until_result_buttons_in();
        ASSERT_TRUE(shown(names::CHALLENGE_END_SCREEN)) << c.what;
        EXPECT_EQ(text("challenge.end.screen/title.text"), "Challenge fail") << c.what;
        EXPECT_EQ(text("challenge.end.screen/extra.text"), c.count) << c.what;
        EXPECT_EQ(text("challenge.end.screen/hint.text"), c.hint) << c.what;
        EXPECT_TRUE(click(names::path::RESULT_DOUBLE));
        gm().current_stamina = 100.f;
        gm().stamina_critical = false;
        frames(1);
    }
}
