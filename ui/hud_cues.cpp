// The HUD's sound cues: what it shows by sight alone is also heard when it happens.
#include <cmath>
#include "core/game_manager.h"
#include "engine/engine.h"
#include "ui/hud_manager.h"

namespace ui {

void hud_manager::sound_cues() {
    auto* gm = core::game_manager::instance();
    if (!gm) return;
    const bool ready = gm->gold_counter >= 1.f && !gm->gold_mode;
    // Whole seconds left, counted while the clock runs down in its last five.
    const int second = gm->challenge_mode && gm->challenge_timer > 0.f && gm->challenge_timer <= 5.f
                           ? int(std::ceil(gm->challenge_timer))
                           : 0;
    auto& audio = engine().audio();
    if (cued_.started) {
        if (any_affordable_ && !cued_.affordable) audio.play(engine::Sound::affordable);
        if (ready && !cued_.gold_ready) audio.play(engine::Sound::gold_ready);
        if (second > 0 && second != cued_.second) audio.play(engine::Sound::last_seconds);
    }
    cued_ = {true, any_affordable_, ready, second};
}

}  // namespace ui
