#include "fuzz/common.h"
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include "driver/game_app.h"
#include "driver/headless.h"
#include "driver/script.h"
#include "engine/log.h"

namespace fuzz {

namespace fs = std::filesystem;

std::string text_of(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

namespace {
struct Dir {
    fs::path path;
    Dir() {
        // Memory-backed where there is one: every input writes and syncs a few files.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps fuzzers running side by side apart; a directory left over under a
        // reused id is removed first.
        path = base / ("irontap-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        // The game's log goes to the capture only; libFuzzer's own lines stay readable.
        engine::set_log_to_stderr_level(spdlog::level::off);
        ::setenv("TZ", "UTC", 1);
    }
    ~Dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
}  // namespace

const fs::path& fresh_dir() {
    static Dir dir;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.path, ec)) fs::remove_all(e.path(), ec);
    return dir.path;
}

void put(const fs::path& path, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the game opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

driver::Options headless_options() {
    driver::Options o;
    o.headless = true;
    o.data_dir = fresh_dir().string();
    o.clock = "2026-06-01T12:00:00";
    o.consented = true;
    o.settings = (fresh_dir() / "no-settings.json").string();
    o.short_game = true;  // thousands of inputs in 20 s rather than a hundred
    return o;
}

void play(const driver::Options& options, long frames, const std::string& script) {
    std::vector<driver::Action> actions;
    if (!script.empty()) {
        auto parsed = driver::parse_script(script);
        // A script that does not parse ends the run here, before a game is built.
        if (!parsed.error.empty()) return;
        actions = std::move(parsed.actions);
    }
    engine::clear_captured_log();
    driver::GameApp game(options, true);
    driver::run_frames(game, actions, frames, 1.0 / options.fps);
    game.quit();
    // As --dump writes it: a throw here is the run's abort.
    const std::string dumped = game.dump().dump(2);
    if (dumped.empty()) std::abort();
}

}  // namespace fuzz
