// The whole game scene, built as the game builds it, for tests that cross components.
#pragma once
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include "content/scenes.h"
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/tap_manager.h"
#include "driver/pointer.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "services/analytics.h"
#include "services/build_settings.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"

// Gives each test its own engine, scene and data directory, and clears the process-wide state that
// an earlier test may have left.
struct GameScene : ::testing::Test {
    // Thirty frames make one second, so frames(45) plays 1.5 s.
    static constexpr double DT = 1.0 / 30;
    std::filesystem::path dir;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<driver::Pointer> pointer;  // presses as the window's mouse makes them

    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's files.
        dir =
            std::filesystem::temp_directory_path() / ("irontap-scene-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        // Build settings, analytics and the captured log outlive an engine, and tests compare
        // whole event and log lists, so each test starts from empty ones.
        services::BuildSettings::current() = services::BuildSettings();
        services::Analytics::current().clear();
        engine::clear_captured_log();
        engine = std::make_unique<engine::Engine>();
        engine->set_data_dir(dir);
        engine->clock().set_fixed(*engine::DateTime::parse_iso("2026-06-01T12:00:00"), 0.0);
        content::register_scenes(*engine);
        engine->load_scene_now(content::GAME_SCENE);
        pointer = std::make_unique<driver::Pointer>(*engine);
        frames(1);  // start hooks; the tuning defaults arrive
    }
    void TearDown() override {
        // The pointer was built on the engine, so it goes first; the directory goes last, when
        // this engine can no longer use it.
        pointer.reset();
        engine.reset();
        std::filesystem::remove_all(dir);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Waiting for background work before every frame makes its results arrive at the same
            // frame on each run, whatever the machine's speed.
            engine->wait_background_idle();
            engine->frame(DT);
        }
    }
    // These look up the current instance on each call and dereference it unchecked, so use them
    // only between SetUp and TearDown.
    core::game_manager& gm() { return *core::game_manager::instance(); }
    core::incremental_logic& il() { return *core::incremental_logic::instance(); }
    ui::hud_manager& hud() { return *ui::hud_manager::instance(); }
    engine::Scene& scene() { return *engine->scene(); }

    // Null when nothing is at the path; text() turns that into a test failure, while image() and
    // button() need an element that exists and has the component.
    engine::GameObject* at(const std::string& path) { return engine::find_path(scene(), path); }
    std::string text(const std::string& path) {
        auto* o = at(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->get_component<engine::TextLabel>()->text : "";
    }
    engine::Image& image(const std::string& path) { return *at(path)->get_component<engine::Image>(); }
    engine::Button& button(const std::string& path) { return *at(path)->get_component<engine::Button>(); }
    // A player's press on the middle of the element, through the same routing as a mouse's.
    bool click(const std::string& path) { return pointer->click(path); }
    void tap() { pointer->tap(1); }
};
