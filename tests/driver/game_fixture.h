// A game run in-process on a data directory of its own, started and restarted as a player would.
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include "core/game_manager.h"
#include "driver/game_app.h"

struct GameFixture : ::testing::Test {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("irontap-game-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<driver::GameApp> game;

    void SetUp() override { std::filesystem::remove_all(root); }
    void TearDown() override {
        game.reset();
        std::filesystem::remove_all(root);
    }
    // Starts (or restarts) the game on <root>/<data>, consented, at `clock`, and plays past the gate.
    void start(const std::string& data = "data", const char* clock = "2026-06-01T12:00:00") {
        game.reset();
        driver::Options o;
        o.data_dir = (root / data).string();
        o.consented = true;
        o.clock = clock;
        game = std::make_unique<driver::GameApp>(o, true);
        frames(40);
    }
    void frames(int n, double dt = 1.0 / 30) {
        for (int i = 0; i < n; ++i) game->frame(dt);
    }
    core::game_manager& gm() { return *core::game_manager::instance(); }
};
