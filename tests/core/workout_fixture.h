// A game scene holding only the workout loop (managers, player with animator, tap control,
// "ring.pool"), built by the content code itself, with helpers to tap and step frames.
#pragma once
#include <gtest/gtest.h>
#include "content/scenes.h"
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/tap_manager.h"
#include "core/upgrades_manager.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "services/analytics.h"
#include "services/build_settings.h"
#include "services/remote_config.h"
#include "ui/scene_names.h"

namespace irontap_test {

constexpr double DT = 1.0 / 30;

class Workout : public ::testing::Test {
public:
    engine::Engine eng;
    engine::Scene* scene = nullptr;
    core::tap_manager* tap = nullptr;
    core::incremental_logic* logic = nullptr;
    core::game_manager* gm = nullptr;
    engine::Animator* anim = nullptr;
    int reps = 0;  // trigger_rep raises
    int sets = 0;  // trigger_set raises
    bool run_first_frame = true;

    void SetUp() override {
        engine::set_log_to_stderr_level(spdlog::level::off);
        engine::clear_captured_log();
        services::Analytics::current().clear();
        services::RemoteConfig::set_source_override("");
        services::BuildSettings::current().set("remote_config_url", "");
        configure();
        build();
        if (run_first_frame) settle();
    }

    // Start hooks run; the default tuning arrives in the first frame, the activated fetch in the second.
    void settle() { frames(2); }

    // Runs before the scene is built (data directory, settings).
    virtual void configure() {}

    void build() {
        scene = &eng.make_test_scene();
        auto* canvas = scene->create("canvas");
        canvas->add_component<engine::Canvas>();
        content::add_workout_content(*scene, canvas);
        tap = core::tap_manager::instance();
        logic = core::incremental_logic::instance();
        gm = core::game_manager::instance();
        anim = scene->find("player")->get_component<engine::Animator>();
        reps = sets = 0;
        gm->trigger_rep.add([this] { ++reps; });
        gm->trigger_set.add([this] { ++sets; });
    }

    void frame() {
        eng.wait_background_idle();
        eng.frame(DT);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The player's press on the tap control.
    void press() { ASSERT_TRUE(scene->find(names::TAP_AREA)->get_component<engine::Button>()->press()); }
    // Presses once every `period` frames for `n` frames.
    void tap_for(int n, int period) {
        for (int i = 0; i < n; ++i) {
            if (i % period == 0) press();
            frame();
        }
    }
    // One frame that sees the lift at `phase` of its cycle.
    void frame_at(double phase) {
        anim->play("lift", phase);
        frame();
    }
    bool logged(const std::string& level, const std::string& needle) const {
        for (auto& e : engine::captured_log())
            if (e.level == level && e.message.find(needle) != std::string::npos) return true;
        return false;
    }
};

}  // namespace irontap_test
