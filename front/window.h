// The game in a window: SDL events to the game's input, one frame drawn per step, pause on focus
// loss and on going to the background, save on quit. run_window() loops it at the target rate.
#pragma once
#include <SDL.h>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "driver/game_app.h"
#include "driver/recording.h"
#include "front/ad_overlay.h"
#include "front/sound_out.h"
#include "render/context.h"
#include "render/frame_renderer.h"

namespace front {

class GameWindow {
public:
    // `replaying`: the game plays a recording (driver::Replay) on its recorded clock, unrecorded.
    explicit GameWindow(const driver::Options& options, bool replaying = false);
    ~GameWindow();
    // "" when the window is open and drawing; otherwise why not.
    std::string open(bool require_display = true, int width = 540, int height = 960);
    // Handles pending events, runs one frame of `dt` seconds and draws it. False once quitting.
    bool step(double dt);
    // One frame of a recording, drawn; the player's input is left out but closing the window.
    bool step_replay(driver::Replay& replay);
    void handle(const SDL_Event& ev);
    driver::GameApp& game() { return *game_; }
    bool paused() const { return paused_; }
    // Writes what the window shows now as a PNG.
    bool save_picture(const std::string& file);
    // Plays the game's sound on the audio device, if there is one (silent otherwise). A page
    // starts it at the player's first press, as browsers require.
    void start_sound() { sound_.open(game_->engine().audio()); }
    bool sound_on() const { return sound_.is_open(); }

private:
    glm::vec2 to_canvas(float x, float y) const;
    // The player's input as the game's action (recorded as it is applied).
    void act(driver::ActionKind kind, glm::vec2 p = {}, std::int64_t id = driver::Pointer::MOUSE);
    void key(const std::string& name);
    void set_paused(bool p);

    driver::Options options_;
    bool replaying_ = false;
    render::Context ctx_;
    render::FrameRenderer renderer_;
    std::unique_ptr<driver::GameApp> game_;
    std::vector<std::pair<SDL_Keycode, std::string>> key_names_;  // the game's keys, by their bindings' names
    bool paused_ = false;
    bool want_picture_ = false;
    AdOverlay ads_;
    SoundOut sound_;           // closed before the game it reads from
    bool want_sound_ = false;  // a page's first press: open the device after this frame's events
};

}  // namespace front
