#include "services/save_point.h"
#include "services/save_package.h"

namespace services {

void save_point::on_start() { next_autosave_ = game_time() + AUTOSAVE_SECONDS; }

void save_point::on_update() {
    // The game clock is a whole number of frames; the microsecond keeps 30 s at 30 fps at 900 frames.
    if (game_time() + 1e-6 < next_autosave_) return;
    next_autosave_ += AUTOSAVE_SECONDS;
    save();
}

void save_point::on_pause(bool paused) {
    if (paused) save();
}

void save_point::on_quit() { save(); }

void save_point::save() { services::save_now(); }

}  // namespace services
