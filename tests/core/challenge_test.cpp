// Challenges in the whole game scene: the countdown that holds the clock, the win in the frame of
// the tenth repetition, a time-out in that same frame, rage, the prizes and their saving.
#include "content/save_handlers.h"
#include "core/statistics.h"
#include "engine/files.h"
#include "engine/particles.h"
#include "services/save_package.h"
#include "tests/ui/challenge_fixture.h"

using Challenge = ChallengeScene;

TEST_F(Challenge, CountdownHoldsTheClockAndDiscardsTaps) {
    hud().challenge_start_callback(false);
    EXPECT_TRUE(gm().challenge_mode);
    EXPECT_EQ(anim().current_state(), "pushup");
    EXPECT_FALSE(at("ring.pool")) << "the rings are hidden during a challenge";
    int held = 0;
    while (hud().challenge_mode_lock) {
        tap();
        frames(1);
        ++held;
        EXPECT_EQ(gm().challenge_timer, 30.f) << "frame " << held;
        EXPECT_EQ(core::tap_manager::instance()->timestamp_count(), 0u) << "frame " << held;
        EXPECT_EQ(text("challenge.reps.text"), "READY");
    }
    EXPECT_EQ(held, 39);  // t += 1/30 in float reaches 1.3 after 39 frames
    tap();
    frames(1);
    EXPECT_EQ(gm().challenge_timer, 30.f - engine->time().delta);
    EXPECT_EQ(core::tap_manager::instance()->timestamp_count(), 1u);
    EXPECT_EQ(text("challenge.reps.text"), "GO!");
}

TEST_F(Challenge, TheTenthRepetitionWinsInItsFrame) {
    auto* effect = scene().find("confetti.effect");  // the scene's own
    ASSERT_NE(effect, nullptr);
    auto* confetti = effect->get_component<engine::ParticleSystem>();
    ASSERT_NE(confetti, nullptr);
    begin_running();
    for (int i = 0; i < 9; ++i) rep();
    EXPECT_TRUE(gm().challenge_mode);
    EXPECT_EQ(gm().challenge_reps, 9);
    EXPECT_EQ(text("challenge.reps.text"), "9");
    frame_at(0.2);
    EXPECT_FALSE(confetti->is_playing());
    frame_at(0.7);
    EXPECT_FALSE(gm().challenge_mode);
    EXPECT_EQ(gm().challenges_completed, 1);
    EXPECT_TRUE(confetti->is_playing());
    EXPECT_TRUE(at("ring.pool"));
    EXPECT_EQ(gm().reps_count, 0) << "challenge repetitions build no set";
    EXPECT_EQ(gm().current_cash, 0.f) << "nothing is paid before the result screen closes";
}

// The tenth repetition in the frame the time runs out wins: one card, the win's, and no loss counted.
TEST_F(Challenge, TimeOutInTheFrameOfTheTenthRepetitionWinsWithOneCard) {
    begin_running();
    for (int i = 0; i < 9; ++i) rep();
    frame_at(0.2);
    gm().challenge_timer = engine->time().delta;  // runs out in the next frame
    frame_at(0.7);
    EXPECT_FALSE(gm().challenge_mode);
    EXPECT_EQ(gm().challenges_completed, 1);
    EXPECT_EQ(core::statistics::instance()->challenges_lost, 0.0);
    EXPECT_EQ(core::statistics::instance()->challenges_won, 1.0);
    for (int i = 0; i < 44; ++i) {
        frames(1);
        EXPECT_FALSE(shown("challenge.end.screen")) << "no loss card, frame " << i;
    }
    frames(1);  // 1.5 s after the win
    EXPECT_EQ(text("challenge.end.screen/title.text"), "Challenge success");
    EXPECT_TRUE(shown("challenge.end.screen/no.btn"));
}

TEST_F(Challenge, BegunDuringRageEndsRageAndKeepsTheMeter) {
    gm().rage_mode = true;
    gm().current_rage = 7.5f;
    begin_running();
    EXPECT_FALSE(gm().rage_mode);
    EXPECT_EQ(gm().current_rage, 7.5f);
}

TEST_F(Challenge, PrizesAtTheFirstLoad) {
    struct Case {
        bool rewarded;
        float cash;
    };
    // P = 50: the plain close pays it once; the rewarded close pays 2 x P and then P.
    for (const Case c : {Case{false, 50.f}, Case{true, 150.f}}) {
        gm().current_cash = 0.f;
        win();
        gm().challenge_end_screen_closed(c.rewarded);
        EXPECT_EQ(gm().current_cash, c.cash) << c.rewarded;
        EXPECT_EQ(text("counter.bar/rings/toast"), "+50") << "the last payment is P";
        EXPECT_FALSE(gm().challenge_mode);
        hud().challenge_end_screen->set_active(false);
        gm().challenges_completed = 0;
    }
}

// What the screen shows is not the guard: the operations refuse by themselves.
TEST_F(Challenge, NoStartOverAResultAndNoCloseEndsARunningChallenge) {
    lose();
    hud().press_challenge_start();  // as a key or a script could reach it under the loss screen
    EXPECT_FALSE(gm().challenge_mode);
    EXPECT_TRUE(click(names::path::RESULT_DOUBLE));  // "OK"

    begin_running();
    EXPECT_FALSE(gm().challenge_begin()) << "one challenge at a time";
    gm().challenge_end_screen_closed(false);  // an old screen's close
    hud().press_challenge_close(false);
    frames(1);
    EXPECT_TRUE(gm().challenge_mode);
    EXPECT_EQ(anim().current_state(), "pushup");
    EXPECT_FALSE(at("ring.pool"));
    EXPECT_EQ(gm().current_cash, 0.0);

    // A loss whose screen would open a frame late, over a challenge begun in between, opens none.
    gm().challenge_timer = 0.01f;
    frames(1);
    ASSERT_FALSE(gm().challenge_mode);
    hud().challenge_start_callback(false);
    frames(1);
    EXPECT_TRUE(gm().challenge_mode);
    EXPECT_FALSE(shown("challenge.end.screen"));
}

TEST_F(Challenge, ALostChallengePaysNothing) {
    lose();
    EXPECT_EQ(text("challenge.end.screen/title.text"), "Challenge fail");
    EXPECT_TRUE(click("challenge.end.screen/double.btn"));  // "OK"
    EXPECT_FALSE(shown("challenge.end.screen"));
    frames(5);
    EXPECT_EQ(gm().current_cash, 0.f);
    EXPECT_EQ(gm().challenges_completed, 0);
}

TEST_F(Challenge, EachResultIsSavedInItsFrame) {
    // A save system from the start of the scene, as the program has one.
    services::SaveSystem save(*engine);
    content::register_save_handlers(save);
    engine->load_scene_now(content::GAME_SCENE);
    frames(1);
    auto saved = [&](const char* key) {
        auto text = engine::read_file(dir / "save.json");
        if (!text) return nlohmann::json();
        return nlohmann::json::parse(*text)["components"]["game_manager"][key];
    };
    win();
    EXPECT_EQ(saved("challenges_completed"), 1);
    click("challenge.end.screen/no.btn");
    frames(1);
    EXPECT_EQ(saved("current_cash"), 50.f);
}
