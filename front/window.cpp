/*
 * Turns SDL events into the game's actions, runs and draws one frame per step, and holds the loops
 * that drive a window through live play or a replay. open() must succeed before the window is
 * used, since it builds the game that the other methods reach through game_. Live input passes
 * through act() or key() into the game's apply(), so a recording can hold it. step() then advances
 * the game, draws it, writes a requested picture and swaps buffers. step_replay() lets the
 * recording feed the game instead and heeds only a closing window.
 */
#include "front/window.h"
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>
#include "driver/house_ads.h"
#include "driver/pointer.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "front/front_ends.h"
#include "render/gl.h"
#include "ui/hud_manager.h"
#include "ui/settings_manager.h"

namespace front {

// Takes a size but no pixels, so callers draw first, at the same pw and ph.
bool write_png(const std::string& file, int w, int h);  // screenshot.cpp

GameWindow::GameWindow(const driver::Options& options, bool replaying) : options_(options), replaying_(replaying) {}
GameWindow::~GameWindow() {
    // The sound reads from the game's audio, so it stops before the game goes. game_ is null when
    // open() failed early or never ran.
    sound_.close();
    if (game_) game_->quit();
    game_.reset();
}

// run_window() tests for the prefix "no display" to choose its longer help text, so both such
// messages must keep starting with it.
std::string GameWindow::open(bool require_display, int width, int height) {
    if (require_display && !render::has_display()) return "no display";
    if (auto err = ctx_.open("irontap", width, height, true, true); !err.empty()) return err;
    // Asked only after the context is open, as SDL has no current driver until video is
    // initialised; it returns null then. The two drivers named below put nothing on a screen.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (require_display && driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy"))
        return std::string("no display (SDL's ") + driver + " driver)";
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // Asks for a swap on each vertical refresh. The result is not checked, and run_window() paces
    // frames itself in any case.
    SDL_GL_SetSwapInterval(1);
    if (!renderer_.init()) return "the renderer could not start";
    renderer_.overlay = [](render::UiRenderer& ui, engine::Engine& e, void* self) {
        static_cast<const AdOverlay*>(self)->draw(ui, e);
    };
    // The overlay lambda captures nothing and gets ads_ back through this pointer. A GameWindow
    // can be neither copied nor moved, so the address holds.
    renderer_.overlay_user = &ads_;
#ifdef __EMSCRIPTEN__
    options_.escape_quits = false;  // a page cannot close itself
#endif
    // Built after every step that can fail, so a failed open() leaves game_ null and game() must
    // not be called then.
    game_ = std::make_unique<driver::GameApp>(options_, replaying_);
#ifndef __EMSCRIPTEN__
    game_->keyboard_present();
#endif
#ifndef __EMSCRIPTEN__  // a page fills these with the browser's clipboard (front/web)
    auto& clip = game_->engine().clipboard();
    // SDL returns 0 on success, which the hook reports as true.
    clip.write_hook = [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; };
    // Replies before the hook returns. A failed read and an empty clipboard both give nullopt, and
    // the text is copied before SDL's buffer is freed.
    clip.read_hook = [](engine::Clipboard::Reply reply) {
        char* text = SDL_GetClipboardText();  // "" when empty, never null but on failure
        std::optional<std::string> got;
        if (text && *text) got = text;
        SDL_free(text);
        reply(std::move(got));
    };
#endif
    // Names are looked up once here, so handle() only compares key codes. An unknown name costs
    // that binding its key but does not stop the window opening.
    for (const auto& b : game_->key_bindings().press) {
        SDL_Keycode k = SDL_GetKeyFromName(b.key.c_str());
        if (k == SDLK_UNKNOWN) engine::log_warn("WINDOW: no key is named \"{}\"; {} has no key", b.key, b.path);
        else key_names_.emplace_back(k, b.key);
    }
    return "";
}

// With a 540-wide window on a 1080-wide drawable, x = 270 becomes pixel 540 before the letterbox
// is applied. Sizes are read on each call, so a resize needs no bookkeeping, and max(…, 1) keeps a
// zero-sized window from dividing by zero.
glm::vec2 GameWindow::to_canvas(float x, float y) const {
    int ww, wh, pw, ph;
    SDL_GetWindowSize(ctx_.window, &ww, &wh);
    SDL_GL_GetDrawableSize(ctx_.window, &pw, &ph);
    render::Letterbox box = render::Letterbox::fit(pw, ph);
    // Window coordinates to drawable pixels (high-DPI), then into the canvas.
    return box.to_canvas(x * float(pw) / float(std::max(ww, 1)), y * float(ph) / float(std::max(wh, 1)), ph);
}

void GameWindow::act(driver::ActionKind kind, glm::vec2 p, std::int64_t id) {
    // Every input goes through the game's actions, so a recording holds it as the player gave it.
    driver::Action a;
    a.kind = kind;
    a.x = p.x;
    a.y = p.y;
    a.pointer = id;
    game_->apply(a);
}

// The name travels in the action's target. It may stand for something other than a key press, such
// as "Scroll up" or "Return up".
void GameWindow::key(const std::string& name) {
    driver::Action a;
    a.kind = driver::ActionKind::key;
    a.target = name;
    game_->apply(a);
}

void GameWindow::set_paused(bool p) {
    // One change of state can arrive as several events: focus lost and then minimized sends a
    // single pause action.
    if (p == paused_) return;
    paused_ = p;
    act(p ? driver::ActionKind::pause : driver::ActionKind::resume);
}

void GameWindow::handle(const SDL_Event& ev) {
#ifdef __EMSCRIPTEN__
    // Browsers let a page sound only after the player has pressed something (a touch counts as it
    // ends); the device opens after this frame's events, outside the press itself.
    if (ev.type == SDL_MOUSEBUTTONUP || ev.type == SDL_FINGERUP || ev.type == SDL_KEYDOWN) want_sound_ = true;
#endif
    switch (ev.type) {
        // Only marks the game as quitting; step() sees that once the pending events are handled
        // and returns false.
        case SDL_QUIT: game_->quit(); break;
        case SDL_APP_WILLENTERBACKGROUND: set_paused(true); break;
        case SDL_APP_DIDENTERFOREGROUND: set_paused(false); break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: set_paused(true); break;  // a browser tab in the background
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: set_paused(false); break;
                case SDL_WINDOWEVENT_CLOSE: game_->quit(); break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as fingers; SDL's mouse copies of them would tap twice.
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
                glm::vec2 p = to_canvas(float(ev.button.x), float(ev.button.y));
                act(ev.type == SDL_MOUSEBUTTONDOWN ? driver::ActionKind::down : driver::ActionKind::up, p,
                    driver::Pointer::MOUSE);
            }
            break;
        case SDL_MOUSEMOTION:
            // Moves go on only with the left button down and while the game says this pointer
            // drags, so idle motion adds no actions to a recording.
            if (ev.motion.which != SDL_TOUCH_MOUSEID && (ev.motion.state & SDL_BUTTON_LMASK) &&
                game_->drags(driver::Pointer::MOUSE))
                act(driver::ActionKind::move, to_canvas(float(ev.motion.x), float(ev.motion.y)), driver::Pointer::MOUSE);
            break;
        case SDL_FINGERMOTION:
            if (const auto id = std::int64_t(ev.tfinger.fingerId); game_->drags(id)) {
                int ww, wh;
                SDL_GetWindowSize(ctx_.window, &ww, &wh);
                // SDL gives finger positions as fractions of the window, so 0.5 across a 540-wide
                // window is 270, the unit to_canvas() expects.
                act(driver::ActionKind::move, to_canvas(ev.tfinger.x * float(ww), ev.tfinger.y * float(wh)), id);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            int ww, wh;
            SDL_GetWindowSize(ctx_.window, &ww, &wh);
            glm::vec2 p = to_canvas(ev.tfinger.x * float(ww), ev.tfinger.y * float(wh));
            // Finger ids are never negative, so none is taken for the mouse.
            const auto id = std::int64_t(ev.tfinger.fingerId);
            act(ev.type == SDL_FINGERDOWN ? driver::ActionKind::down : driver::ActionKind::up, p, id);
            break;
        }
        // Wheel turns are dropped while an ad shows, and y is 0 for a purely sideways scroll.
        case SDL_MOUSEWHEEL:
            // A notch at a time, as a key of the game's, so that a recording replays it.
            if (ads_.showing() || ev.wheel.y == 0) break;
            // A y of 2 sends "Scroll up" twice; with the direction flipped the two tests agree, so
            // the same 2 sends "Scroll down" twice.
            for (int n = std::abs(ev.wheel.y); n > 0; --n) key((ev.wheel.y > 0) != bool(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ? "Scroll up" : "Scroll down");
            break;
        case SDL_KEYDOWN:
            // A held key makes SDL repeat the press; only the first one counts.
            if (ev.key.repeat) break;
            // The ad has the screen: only Escape (its close button) and the picture key.
            if (ads_.showing() && ev.key.keysym.sym != SDLK_F12 && ev.key.keysym.sym != SDLK_ESCAPE) break;
            // Space, Return and keypad Enter share one name, and SDL_KEYUP groups the same three.
            // A key listed here never reaches the bindings in the default case.
            switch (ev.key.keysym.sym) {
                case SDLK_SPACE:
                case SDLK_RETURN:
                case SDLK_KP_ENTER: key("Return"); break;
                case SDLK_TAB: key((ev.key.keysym.mod & KMOD_SHIFT) ? "Shift+Tab" : "Tab"); break;
                case SDLK_UP: key("Up"); break;
                case SDLK_LEFT: key("Left"); break;
                case SDLK_DOWN: key("Down"); break;
                case SDLK_RIGHT: key("Right"); break;
                // Only a request: step() takes the picture once the frame is drawn.
                case SDLK_F12: want_picture_ = true; break;
                case SDLK_ESCAPE: key("Escape"); break;
                default:
                    for (const auto& [k, name] : key_names_)
                        if (k == ev.key.keysym.sym) key(name);
                    break;
            }
            break;
        // Unlike a press, a release is not held back by an ad, so a key held as the ad appears is
        // still let go in the game.
        case SDL_KEYUP:
            // Held since its press, the tap key kept auto-tap's "while held" going.
            if (ev.key.keysym.sym == SDLK_SPACE || ev.key.keysym.sym == SDLK_RETURN ||
                ev.key.keysym.sym == SDLK_KP_ENTER)
                key("Return up");
            break;
        default: break;
    }
}

// Draws afresh because the back buffer's contents are undefined after a swap. No game time passes,
// and nothing is swapped to the screen.
bool GameWindow::save_picture(const std::string& file) {
    int pw, ph;
    SDL_GL_GetDrawableSize(ctx_.window, &pw, &ph);
    renderer_.draw(game_->engine(), pw, ph);
    return write_png(file, pw, ph);
}

// The order matters: input first, so this frame acts on it, then the game, the drawing, the
// picture and the swap.
bool GameWindow::step(double dt) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    // The flag is cleared before the attempt, so if the device fails to open, the next press asks
    // again. Only the browser build sets it.
    if (want_sound_ && !sound_.is_open()) {
        want_sound_ = false;
        start_sound();
    }
    // After a quit among the events, no further frame is run or drawn.
    if (game_->quitting()) return false;
    game_->frame(dt);
    // Applied as an action so that a recording holds the reward; step_replay() makes no such check
    // of its own.
    if (driver::house_ads::reward_due(game_->engine())) {
        driver::Action reward;
        reward.kind = driver::ActionKind::ad;
        reward.event = services::AdReport::reward;
        game_->apply(reward);
    }
    // The renderer keeps no track of input, so what is pressed and focused is handed over before
    // each draw.
    renderer_.ui().pressed = game_->pointer().held();
    renderer_.ui().focused = game_->focused();
    int pw, ph;
    SDL_GL_GetDrawableSize(ctx_.window, &pw, &ph);
    renderer_.draw(game_->engine(), pw, ph);
    // Must come before the swap, while the frame just drawn is still in the back buffer.
    if (want_picture_) {
        // F12: a picture of the screen into the data directory.
        want_picture_ = false;
        auto file =
            game_->engine().data_dir() / ("screenshot-" + game_->engine().clock().now().iso().substr(0, 19) + ".png");
        std::string name = file.string();
        for (auto& c : name)
            if (c == ':') c = '-';
        // The toast names the file; the log gives the whole path. It stands on the HUD over what
        // a press meets, so it is recorded as the game's own input.
        driver::Action notice;
        notice.kind = driver::ActionKind::toast;
        if (write_png(name, pw, ph)) {
            engine::log_info("irontap: saved {}", name);
            notice.target = "picture saved in the data folder: " + std::filesystem::path(name).filename().string();
        } else {
            notice.target = "the picture could not be saved";
        }
        // Applied after the file is written, so the notice does not appear in its own picture.
        game_->apply(notice);
    }
    SDL_GL_SwapWindow(ctx_.window);
    // The frame itself may have quit the game since the check above.
    return !game_->quitting();
}

// The queue is still drained, so the window stays responsive. False means either that the window
// was closed or that the replay stopped; the caller tells a mismatch by departure().
bool GameWindow::step_replay(driver::Replay& replay) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE))
            return false;
    if (!replay.step()) return false;
    renderer_.ui().pressed = game_->pointer().held();
    int pw, ph;
    SDL_GL_GetDrawableSize(ctx_.window, &pw, &ph);
    renderer_.draw(game_->engine(), pw, ph);
    SDL_GL_SwapWindow(ctx_.window);
    return true;
}

namespace {

// `irontap --replay FILE` in a window: the recording at its recorded pace, checked as it goes.
int run_window_replay(const driver::Options& options) {
    driver::ReplayStart start;
    // A status of 0 or more is an exit code to return at once; a negative one means the replay can
    // go on.
    if (int status = driver::start_replay(options, start); status >= 0) return status;
    GameWindow win(start.options, true);
    if (auto err = win.open(true); !err.empty()) {
        std::cerr << "irontap: cannot open a window to replay in (" << err << "); --headless replays without one\n";
        return 1;
    }
    // Needs the game that open() built, so it cannot be made earlier.
    driver::Replay replay(win.game(), start.rec);
    using Clock = std::chrono::steady_clock;
    // A negative count means no limit. For a 900-frame recording, 200 plays 200 frames and 2000
    // plays 900.
    const long limit = options.frames >= 0 ? std::min(options.frames, start.rec.frames) : start.rec.frames;
    while (replay.frames_run() < limit) {
        const auto began = Clock::now();
        if (!win.step_replay(replay)) break;
        // If the recorded frame lasted 20 ms and this step took 5, it sleeps 15. A step that
        // overran does not sleep, and the lost time is not made up.
        std::this_thread::sleep_until(
            began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(replay.last_dt())));
    }
    // A departure from the recording exits with 3, apart from the 1 for a window that would not
    // open.
    if (!replay.departure().empty()) {
        std::cout << replay.departure() << "\n";
        return 3;
    }
    // Also reached when the window is closed early or --frames cuts the run short; the count tells
    // how much was checked.
    std::cout << "replay matches the recording (" << replay.frames_run() << " frames)\n";
    return 0;
}

}  // namespace

int run_window(const driver::Options& options) {
    // Comes before the --clock test, so that refusal applies to live play only.
    if (!options.replay.empty()) return run_window_replay(options);
    // A window plays in real time: a wall clock set from the command line would be ignored.
    if (!options.clock.empty()) {
        std::cerr << "irontap: --clock sets the wall clock of a --headless or --screenshot run; a window keeps the "
                     "real time (leave --clock out)\n";
        return 2;
    }
    GameWindow win(options);
    if (auto err = win.open(true); !err.empty()) {
        // rfind with position 0 tests only the start of the text, so it matches with or without
        // the driver's name after it.
        if (err.rfind("no display", 0) == 0) {
            std::cerr << "irontap needs a graphical session (" << err
                      << ").\n"
                         "Without one, try:\n"
                         "  irontap --headless --frames 900 --dump state.json   (the game without a window)\n"
                         "  irontap --screenshot shot.png --frames 60            (draw one picture)\n"
                         "  irontap sim                                          (the economy simulator)\n";
        } else {
            std::cerr << "irontap: cannot open a window: " << err << "\n";
        }
        return 1;
    }
    win.start_sound();
    using Clock = std::chrono::steady_clock;
    // Each dt runs from one loop start to the next, so it includes the pacing wait; the first is
    // close to zero.
    auto last = Clock::now();
    for (;;) {
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (!win.step(dt)) break;
        // Pace to the target frame rate: sleep most of the way, spin the rest.
        int fps = std::max(1, win.game().engine().time().target_frame_rate);
        // At 60 frames a second, end is about 16.7 ms after now. The rate is read again each frame
        // and held to at least 1, so the division is sound.
        auto end = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        while (Clock::now() < end) {
            // A sleep can overrun, so it stops 1 ms short: with 10 ms left it sleeps 9, and the
            // loop spins through the rest.
            auto left = end - Clock::now();
            if (left > std::chrono::milliseconds(2)) std::this_thread::sleep_for(left - std::chrono::milliseconds(1));
        }
    }
    return 0;
}

}  // namespace front
