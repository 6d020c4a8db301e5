// tap_manager: the one entry point for the player's taps and the one measure of how fast the
// player taps (time stamps of the last 2 seconds of game clock). Leans on engine::Event and the
// engine's game clock; everything else in the workout loop reads get_click_speed().
#pragma once
#include <cstddef>
#include <vector>
#include "engine/component.h"
#include "engine/event.h"
#include "services/fields.h"

namespace core {

class tap_manager : public engine::Component, public engine::Singleton<tap_manager> {
public:
    static constexpr float WINDOW_SECONDS = 2.0f;

    // Upper bound of the click speed, taps per second; the scene may override it.
    float MAX_CLICK_SPEED = 12.f;
    // Raised once per recorded tap, before its time stamp is added.
    engine::Event trigger_tap;

    // The screen's tap control calls this; taps between two frame steps make one tap.
    // The statistics count every press all the same.
    void ClickTap() {
        didClick = true;
        ++presses_;
    }
    // Taps per second over the window, in steps of 0.5, 0 to MAX_CLICK_SPEED.
    float get_click_speed() const;
    // Empties the window (click speed 0 at once); a pending tap still counts at the next step.
    void ResetClicks() { clickTimestamps.clear(); }
    void RemoveOldClicks();
    void count_clicks();

    std::size_t timestamp_count() const { return clickTimestamps.size(); }
    bool tap_pending() const { return didClick; }

    void on_created() override;
    void on_start() override;
    void on_update() override { count_clicks(); }
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

private:
    // First-in first-out queue of game-clock seconds, a ring over storage allocated with the
    // component (it grows only if a frame rate far above 30 fills it).
    class StampQueue {
    public:
        StampQueue() : buf_(128) {}
        std::size_t size() const { return n_; }
        bool empty() const { return n_ == 0; }
        float front() const { return buf_[head_]; }
        void pop_front() {
            head_ = (head_ + 1) % buf_.size();
            --n_;
        }
        void push_back(float v);
        void clear() { head_ = n_ = 0; }

    private:
        std::vector<float> buf_;
        std::size_t head_ = 0, n_ = 0;
    };

    StampQueue clickTimestamps;
    bool didClick = false;
    int presses_ = 0;  // since the last step

public:
    static constexpr const char* KIND = "tap_manager";
    // Nothing of the click history is saved. The dump also gives the click speed and the number of
    // time stamps.
    static constexpr std::tuple FIELDS{
        services::dumped("didClick", &tap_manager::didClick),
        services::dumped("MAX_CLICK_SPEED", &tap_manager::MAX_CLICK_SPEED),
    };
};

}  // namespace core
