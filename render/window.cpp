// The game in a window: SDL events to the game's input, the frame loop paced to the target
// frame rate, pause on focus loss, save on quit.
#include <SDL.h>
#include <chrono>
#include <iostream>
#include <thread>
#include "app/game_app.h"
#include "app/pointer.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "render/context.h"
#include "render/front_ends.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace render {
namespace {

using Clock = std::chrono::steady_clock;

// Carries a press from pointer down to pointer up. A tap counts on the way down; a button fires
// when the same pointer comes up over it, so sliding off cancels the press. One button is tracked
// at a time: pressing another replaces it.
struct Input {
    app::GameApp& game;
    Renderer& renderer;
    engine::ObjectRef held;  // the button under a pointer that is down
    SDL_FingerID held_finger = -1;
    bool held_by_mouse = false;

    engine::Scene* scene() { return game.engine().scene(); }

    void press_at(glm::vec2 p, bool mouse, SDL_FingerID finger) {
        if (!scene()) return;
        auto t = app::route_press(*scene(), p);
        if (t.tap) {
            game.tap(1);
        } else if (t.button) {
            held = t.button;
            held_by_mouse = mouse;
            held_finger = finger;
        }
        renderer.ui().pressed = held.get();
    }
    void release_at(glm::vec2 p, bool mouse, SDL_FingerID finger) {
        engine::GameObject* b = held.get();
        // Ignores pointers other than the one holding the button: with finger 1 on it, lifting
        // finger 2 or the mouse button changes nothing. The finger id is compared for touches
        // only.
        if (!b || mouse != held_by_mouse || (!mouse && finger != held_finger)) return;
        // Cleared before the release point is looked up, so the button stops being drawn pressed
        // wherever the pointer comes up, and before press() runs.
        held = {};
        renderer.ui().pressed = nullptr;
        if (!scene()) return;
        auto t = app::route_press(*scene(), p);
        if (t.button == b)
            if (auto* btn = b->get_component<engine::Button>()) btn->press();
    }

    // Opens a panel by its button's path, as a press of that button would.
    void press_path(const char* path) {
        if (!scene()) return;
        if (auto* o = engine::find_path(*scene(), path))
            if (auto* b = o->get_component<engine::Button>()) b->press();
    }

    // Escape: the open panel closes; with none open the game quits.
    bool escape() {
        if (!scene()) return false;
        // Panels are tried in this order, and within each the close, no and double buttons in
        // turn. A press() that returns false passes on to the next candidate; the first success
        // ends the search. If none takes the press, run_window() quits the game.
        for (const char* panel : {"challenge.end.screen", "challenge.menu", "upgrades.menu", "load.menu"}) {
            engine::GameObject* p = scene()->find(panel);
            if (!p) continue;
            if (auto* close = p->find_child("close.button")) {
                if (auto* b = close->get_component<engine::Button>(); b && b->press()) return true;
            }
            if (auto* no = p->find_child("no.btn"); no && no->active_in_hierarchy()) {
                if (no->get_component<engine::Button>()->press()) return true;
            }
            if (auto* dbl = p->find_child("double.btn")) {
                if (dbl->get_component<engine::Button>()->press()) return true;
            }
        }
        return false;
    }
};

} // namespace

int run_window(const app::Options& options) {
    if (!has_display()) {
        std::cerr << "irontap needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set).\n"
                     "Without one, try:\n"
                     "  irontap --headless --frames 900 --dump state.json   (the game without a window)\n"
                     "  irontap --screenshot shot.png --frames 60            (draw one picture)\n"
                     "  irontap sim                                          (the economy simulator)\n";
        return 1;
    }
    // Declared before the renderer because locals are destroyed in reverse order: the renderer's
    // GL objects go first, then the context.
    Context ctx;
    if (auto err = ctx.open("irontap", 540, 960, true, true); !err.empty()) {
        std::cerr << "irontap: cannot open a window: " << err << "\n";
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL can open a window on these drivers without showing it anywhere, so a successful open()
    // isn't enough.
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
        std::cerr << "irontap needs a graphical session; SDL found none (driver " << driver << ").\n"
                  << "Use --headless or --screenshot instead.\n";
        return 1;
    }
    // SDL then also sends mouse events for touches, marked SDL_TOUCH_MOUSEID; the mouse cases
    // below skip those, or one touch would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_GL_SetSwapInterval(1);
    Renderer renderer;
    if (!renderer.init()) return 1;
    app::GameApp game(options, false);
    Input input{game, renderer, {}, -1, false};

    auto last = Clock::now();
    bool paused = false;
    while (!game.quitting()) {
        // Read on each pass so that a resize takes effect at once. On a display of scale 2 a 540 x
        // 960 window has 1080 x 1920 pixels: a click at (270, 480) becomes pixel (540, 960) and
        // canvas point (540, 960).
        int ww, wh, pw, ph;
        SDL_GetWindowSize(ctx.window, &ww, &wh);
        SDL_GL_GetDrawableSize(ctx.window, &pw, &ph);
        Letterbox box = Letterbox::fit(pw, ph);
        auto to_canvas = [&](float x, float y) {
            // Window coordinates to drawable pixels (high-DPI), then into the canvas.
            return box.to_canvas(x * float(pw) / float(ww), y * float(ph) / float(wh), ph);
        };
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT: game.quit(); break;
                case SDL_APP_WILLENTERBACKGROUND:
                    game.engine().send_pause(true);
                    paused = true;
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    game.engine().send_pause(false);
                    paused = false;
                    break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        // Focus loss and minimizing can come together; the flag lets one pause
                        // through, and one resume on return. It guards the messages alone: the
                        // loop goes on running frames.
                        if (!paused) game.engine().send_pause(true);
                        paused = true;
                    } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                               ev.window.event == SDL_WINDOWEVENT_RESTORED) {
                        if (paused) game.engine().send_pause(false);
                        paused = false;
                    } else if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                        game.quit();
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                        input.press_at(to_canvas(float(ev.button.x), float(ev.button.y)), true, -1);
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                        input.release_at(to_canvas(float(ev.button.x), float(ev.button.y)), true, -1);
                    break;
                case SDL_FINGERDOWN:
                    // Finger positions are fractions of the window, 0 to 1, so they are scaled to
                    // window units for to_canvas().
                    input.press_at(to_canvas(ev.tfinger.x * float(ww), ev.tfinger.y * float(wh)), false, ev.tfinger.fingerId);
                    break;
                case SDL_FINGERUP:
                    input.release_at(to_canvas(ev.tfinger.x * float(ww), ev.tfinger.y * float(wh)), false, ev.tfinger.fingerId);
                    break;
                case SDL_KEYDOWN:
                    // A key held down repeats its event; without this a held Space would go on
                    // tapping.
                    if (ev.key.repeat) break;
                    switch (ev.key.keysym.sym) {
                        case SDLK_SPACE:
                        case SDLK_RETURN:
                        case SDLK_KP_ENTER: game.tap(1); break;
                        case SDLK_u: input.press_path("game.menu/menus/upgrade.button"); break;
                        case SDLK_l: input.press_path("game.menu/menus/load.button"); break;
                        case SDLK_c: input.press_path("game.menu/menus/challenge.button"); break;
                        case SDLK_g: input.press_path("gold.button"); break;
                        case SDLK_ESCAPE:
                            if (!input.escape()) game.quit();
                            break;
                        default: break;
                    }
                    break;
                default: break;
            }
        }
        // Leaves before another frame is run and drawn once an event has asked to quit.
        if (game.quitting()) break;
        auto now = Clock::now();
        // Time since the previous pass, with pacing and buffer swap included, so the game follows
        // the clock even when frames are late.
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        game.frame(dt);
        renderer.draw(game.engine(), pw, ph);
        SDL_GL_SwapWindow(ctx.window);

        // Pace to the target frame rate: sleep most of the way, spin the rest.
        int fps = std::max(1, game.engine().time().target_frame_rate);
        // Measured from this frame's start, after the events: 60 fps gives 16.7 ms, work included.
        // The floor of 1 fps keeps the division valid.
        auto frame_end = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        while (Clock::now() < frame_end) {
            auto left = frame_end - Clock::now();
            // sleep_for() may wake late, so it aims 1 ms short: with 10 ms left it sleeps 9, then
            // loops without sleeping. A frame already over its time doesn't wait.
            if (left > std::chrono::milliseconds(2)) std::this_thread::sleep_for(left - std::chrono::milliseconds(1));
        }
    }
    game.quit();
    return 0;
}

} // namespace render
