// The scene's save moments: a save_point placed in a scene saves the game when the application is
// paused (sent to the background, focus lost), when it quits, and every 30 s of play.
// Leans on SaveSystem::current(); without one it warns once and saves nothing.
#pragma once
#include "engine/component.h"

namespace services {

class save_point final : public engine::Copyable<save_point> {
public:
    static constexpr double AUTOSAVE_SECONDS = 30.0;  // of game time

    void on_start() override;
    void on_update() override;
    void on_pause(bool paused) override;
    void on_quit() override;

private:
    void save();
    double next_autosave_ = 0.0;  // game clock, seconds
};

}  // namespace services
