// The game scene with a fresh ad client, and the moves of a challenge: begin, repetitions, a win,
// a loss. Repetitions are made by placing the lift in its cycle, one frame at a time.
#pragma once
#include "engine/animator.h"
#include "services/ad_client.h"
#include "services/ads_manager.h"
#include "tests/ui/game_scene_fixture.h"

struct ChallengeScene : GameScene {
    // The ad client's fill for this test (set before SetUp runs).
    services::AdFill fill = services::AdFill::ready;

    void SetUp() override {
        services::AdClient::current().reset();
        services::AdClient::current().set_fill(fill);
        GameScene::SetUp();
    }
    void TearDown() override {
        GameScene::TearDown();
        services::AdClient::current().reset();
    }

    services::AdClient& ads() { return services::AdClient::current(); }
    services::AdsManager& manager() { return *services::AdsManager::Instance(); }
    // The client initialises 1 s after the manager's start (frame 0).
    void until_ads_initialised() { frames(31); }

    engine::Animator& anim() { return *scene().find("player")->get_component<engine::Animator>(); }
    // One frame that sees the lift (or the push-up) at `phase` of its cycle.
    void frame_at(double phase) {
        anim().play(anim().current_state(), phase);
        frames(1);
    }
    // One counted repetition: the first half of the cycle, then past its middle.
    void rep() {
        frame_at(0.2);
        frame_at(0.7);
    }
    // Begins a challenge as the start button does without an interstitial, and waits out the
    // 1.3 s countdown.
    void begin_running() {
        hud().challenge_start_callback(false);
        while (hud().challenge_mode_lock) frames(1);
    }
    // A won challenge with its result screen open (1.5 s after the tenth repetition) and its
    // buttons faded in.
    void win() {
        begin_running();
        for (int i = 0; i < 10; ++i) rep();
        frames(45);
        until_result_buttons_in();
    }
    // A lost challenge with its result screen open and its buttons faded in.
    void lose() {
        begin_running();
        gm().challenge_timer = 0.01f;
        frames(2);
        until_result_buttons_in();
    }
    void until_result_buttons_in() {
        for (int i = 0; i < 60 && at(names::path::RESULT_DOUBLE) && !button(names::path::RESULT_DOUBLE).interactable;
             ++i)
            frames(1);
    }
    bool shown(const std::string& path) {
        auto* o = at(path);
        return o && o->active_in_hierarchy();
    }
    std::string toast_text() { return hud().toast_menu->find_child("text")->get_component<engine::TextLabel>()->text; }
};
