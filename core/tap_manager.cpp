/*
 * Turns presses of the tap control into at most one recorded tap per frame step and derives the
 * click speed from the stamps still in the window. Presses only set a flag and a count; the step
 * then raises the event, adds the stamp and drops expired ones.
 */
#include "core/tap_manager.h"
#include <algorithm>
#include <nlohmann/json.hpp>
#include "core/statistics.h"
#include "engine/engine.h"

namespace core {

void tap_manager::StampQueue::push_back(float v) {
    if (n_ == buf_.size()) {
        // Entries are copied oldest first to index 0, because positions wrapped modulo the old
        // size would be wrong modulo the new one.
        std::vector<float> bigger(buf_.size() * 2);
        for (std::size_t i = 0; i < n_; ++i) bigger[i] = buf_[(head_ + i) % buf_.size()];
        buf_.swap(bigger);
        head_ = 0;
    }
    buf_[(head_ + n_) % buf_.size()] = v;
    ++n_;
}

void tap_manager::on_created() { register_instance(this); }

void tap_manager::on_start() { engine().time().target_frame_rate = 30; }

void tap_manager::count_clicks() {
    if (didClick) {
        trigger_tap.raise();
        engine().audio().play(engine::Sound::tap);
        statistics::count(&statistics::taps, double(std::max(presses_, 1)));
        didClick = false;
        clickTimestamps.push_back(float(game_time()));
    }
    presses_ = 0;
    // Runs without a tap too, so the speed falls once the player stops.
    RemoveOldClicks();
}

void tap_manager::RemoveOldClicks() {
    // In float, as the stamps are: whether a stamp leaves after 60 or 61 frames at 30 fps
    // depends on how it rounded.
    const float t = float(game_time());
    while (!clickTimestamps.empty() && t - clickTimestamps.front() > WINDOW_SECONDS) clickTimestamps.pop_front();
}

float tap_manager::get_click_speed() const {
    // The factor is 1 / WINDOW_SECONDS, so the two must change together: 7 stamps give 3.5.
    float x = 0.5f * float(clickTimestamps.size());
    if (x > MAX_CLICK_SPEED) return MAX_CLICK_SPEED;
    return x < 0.f ? 0.f : x;
}

void tap_manager::write_fields(nlohmann::json& out) const {
    out["click_speed"] = get_click_speed();
    out["clickTimestamps"] = clickTimestamps.size();
    services::dump_fields(FIELDS, *this, out);
}

}  // namespace core
