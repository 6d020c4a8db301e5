// The application without a front-end: the engine, the scenes, the services and the settings,
// set up from the command line. The headless driver, the screenshot mode and the window all run it.
// A GameApp owns everything of its game, so several can live in one process (the simulator's
// threads, a test stepping two games in turn): each call below runs under this game's engine.
#pragma once
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include "content/key_bindings.h"
#include "driver/focus.h"
#include "driver/options.h"
#include "driver/pointer.h"
#include "driver/script.h"
#include "engine/engine.h"
#include "engine/web.h"

namespace services {
class SaveSystem;
class BackupRotation;
struct GameServices;
}  // namespace services

namespace ui {
class scroll_view;
}

namespace driver {

class Recorder;

class GameApp {
public:
    // Sets up everything the options ask for and loads the consent gate (build index 0).
    // `fixed_clock`: the wall clock starts at --clock (or now) and follows the game clock.
    GameApp(const Options& options, bool fixed_clock);
    ~GameApp();

    engine::Engine& engine() { return *engine_; }
    const Options& options() const { return options_; }

    // Applies one input action of a script (or of the window's input), recorded when the game
    // records; false only for a click whose target did not act (as click() says).
    bool apply(const Action& a);
    // Presses the screen's tap control `count` times, where a player sees it.
    void tap(int count);
    // Presses the centre of the element at `path` as a player would (see Pointer::click); whether
    // the target itself acted.
    bool click(const std::string& path);
    // The one press path: the window's mouse and touches, and the actions above.
    Pointer& pointer() { return *pointer_; }
    // The keyboard's focus over the buttons (see Focus) moves with the keys of `key`: Tab and
    // Shift+Tab; Return (Enter or Space) presses the focused button, or with no focus presses the
    // tap control and holds it until "Return up"; Escape drops the focus first.
    // The focused button, for drawing its ring; null with none.
    const engine::GameObject* focused();
    // Puts the focus on `button` (null drops it), as a page does when the browser's focus moves.
    void set_focus(engine::GameObject* button) { focus_.set(button); }
    // The game's keys, for a front-end with a keyboard.
    const content::KeyBindings& key_bindings() const { return content::key_bindings(); }

    // A pointer going down at canvas point `p` as a window's does: on the bars beside the canvas it
    // is a press on bare screen (a tap while nothing holds the screen, never a button at the edge).
    void pointer_down(glm::vec2 p, std::int64_t id);
    // Whether pointer `id` went down on an open panel's list, so that its moves drag it (a window
    // sends `move` actions only then, and a recording holds no others).
    bool drags(std::int64_t id) const { return drag_.pointer == id; }
    // A key of the game's keyboard by name: "Escape" (the focus, an ad's close button, then the
    // open card or panel, then the question before quitting, or quitting); "Tab", "Shift+Tab" and
    // the arrows (inside a panel) move the focus, scrolling the panel's list at its edge; "Scroll
    // up" and "Scroll down" (the wheel) move that list a row; "Return" and "Return up"; else a
    // binding's button.
    void key(const std::string& name);
    // A front-end with a keyboard of its own (the window): the help lists the keys even after a touch.
    void keyboard_present() { keyboard_used_ = true; help_follows_input(); }
    // Whether the last press came from a finger, which the help then explains.
    bool last_input_touch() const { return last_touch_; }

    // One frame of `dt` seconds (headless: waits for background work first, so runs repeat).
    void frame(double dt);
    long frames_run() const { return frames_run_; }
    // Whether the last frame ended a second of game time: a recording's checkpoint is taken there.
    bool checked_last_frame() const { return checked_last_; }
    // The session recorded so far (--record, and a window's own record), or null.
    Recorder* recorder() { return recorder_.get(); }
    // Quits as the application does (what quitting saves is saved).
    void quit();
    bool quitting() const { return engine_->quitting(); }

    nlohmann::json dump();

private:
    void move_focus(int step);
    // A pointer that went down and moves, or comes up, far from there drags the open panel's list.
    void drag(glm::vec2 to, std::int64_t id, bool moving);
    struct Drag {
        std::int64_t pointer = Pointer::KEYS;  // the pointer down now (KEYS: none)
        glm::vec2 start{0.f};                  // where it went down: the list must be there
        float at_y = 0.f;                      // the height the list's position answers to
    } drag_;
    // The open panel's list if a press at `at` (by default its middle) would reach it.
    ui::scroll_view* list_under(std::optional<glm::vec2> at);
    Options options_;
    // Declared first, so it outlives the engine and the scene that reach it.
    std::unique_ptr<services::GameServices> services_;
    std::unique_ptr<services::SaveSystem> save_;
    std::unique_ptr<services::BackupRotation> backups_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<Pointer> pointer_;
    Focus focus_;
    std::unique_ptr<Recorder> recorder_;
    bool wait_background_;
    // A window's wall clock follows the game clock, and is set again (a recorded clock action)
    // whenever the real time runs more than a second away from it.
    bool follow_wall_ = false;
    long frames_run_ = 0;
    double game_time_ = 0, next_check_ = 1, last_dt_ = 0;
    bool checked_last_ = false;
    // The last input's kind and whether a key was ever pressed, for the help panel.
    bool last_touch_ = false, keyboard_used_ = false;
    engine::ObjectRef help_laid_out_;  // the help panel last laid out for them
    void input_kind(bool touch, bool key);
    void help_follows_input();

    void start_recording(bool window);
    bool press_path(const std::string& path);
    void escape();
};

}  // namespace driver
