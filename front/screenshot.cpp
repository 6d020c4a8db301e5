// `irontap --screenshot FILE --frames N`: runs N frames like the headless driver, then draws the
// last one with the renderer (on SDL's offscreen driver when there is no display) and writes a PNG.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stb_image_write.h>
#include <vector>
#include "driver/game_app.h"
#include "driver/headless.h"
#include "driver/recording.h"
#include "engine/files.h"
#include "engine/log.h"
#include "front/ad_overlay.h"
#include "render/context.h"
#include "front/front_ends.h"
#include "render/frame_renderer.h"
#include "render/offscreen.h"

namespace front {

namespace {

// Succeeds only if number, letter and number are all read and both sides lie within 16 to 8192:
// "540x960" passes, "540" does not. The outputs may be written even on failure.
bool parse_size(const std::string& s, int& w, int& h) {
    char x;
    return std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) == 3 && (x == 'x' || x == 'X') && w >= 16 && h >= 16 &&
           w <= 8192 && h <= 8192;
}

}  // namespace

bool write_png(const std::string& file, int w, int h) {
    auto px = render::read_pixels(w, h);
    // Encoded in memory, then written by the game's one writer (atomic, never over a special file).
    std::string png;
    auto put = [](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<char*>(data), size); };
    return stbi_write_png_to_func(put, &png, w, h, 4, px.data(), w * 4) != 0 &&
           engine::write_file_atomic(file, png, "SCREENSHOT");
}

int run_screenshot(const driver::Options& options) {
    int w = 0, h = 0;
    if (!parse_size(options.size, w, h)) {
        std::cerr << "irontap: --size wants WxH, for example 540x960\n";
        return 2;
    }
    std::vector<driver::Action> actions;
    if (!driver::load_script(options.script, actions)) return 2;
    driver::ReplayStart replaying;
    if (!options.replay.empty())
        if (int status = driver::start_replay(options, replaying); status >= 0) return status;
    if (!render::has_display()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::set_log_to_stderr_level(spdlog::level::err);
    render::Context ctx;
    if (auto err = ctx.open("irontap", w, h, false, false); !err.empty()) {
        std::cerr << "irontap: cannot draw: " << err << "\n";
        return 1;
    }
    render::FrameRenderer renderer;
    if (!renderer.init()) return 1;
    AdOverlay ads;
    renderer.overlay = [](render::UiRenderer& ui, engine::Engine& e, void* self) {
        static_cast<const AdOverlay*>(self)->draw(ui, e);
    };
    renderer.overlay_user = &ads;
    render::OffscreenTarget target;
    if (!target.make(w, h)) {
        std::cerr << "irontap: cannot make an offscreen picture of " << w << "x" << h << "\n";
        return 1;
    }

    std::string departure;
    driver::GameApp game(options.replay.empty() ? options : replaying.options, true);
    if (options.replay.empty()) {
        driver::run_frames(game, actions, options.frames, 1.0 / options.fps);
    } else {
        // A recording's frame N, at its recorded frame times, checked as it goes.
        driver::Replay replay(game, replaying.rec);
        const long limit = options.frames >= 0 ? std::min(options.frames, replaying.rec.frames) : replaying.rec.frames;
        while (replay.frames_run() < limit && replay.step()) {
        }
        departure = replay.departure();
    }
    renderer.draw(game.engine(), w, h);
    bool ok = write_png(options.screenshot, w, h);
    game.quit();
    if (!ok) {
        std::cerr << "irontap: cannot write " << options.screenshot << "\n";
        return 1;
    }
    if (!departure.empty()) {
        std::cout << departure << "\n";
        return 3;
    }
    return 0;
}

}  // namespace front
