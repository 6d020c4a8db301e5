// Auto-tap: the player's setting that taps for them at a steady rate, while the tap control is
// held (mouse, a finger, Space or Enter) or between one press on it and the next. Its taps are
// presses on the tap control like any other (the rules count them as they count the player's), due
// by the game clock of the frames it ran, and none is due while it waits behind a card, an ad or a
// panel.
#pragma once
#include <cstdint>
#include <optional>
#include "services/preferences.h"

namespace driver {

class AutoTap {
public:
    // A press on the tap control by pointer `id` (the mouse, a finger, the keyboard).
    void pressed(std::int64_t id, services::AutoTapMode mode);
    void released(std::int64_t id);
    // Taps due before a frame of `dt` seconds is played, at `rate` taps a second; `waiting` while
    // something holds the screen (its time does not count).
    int due(double dt, services::AutoTapMode mode, int rate, bool waiting);
    bool running() const { return running_; }

private:
    void stop();
    bool running_ = false;
    std::optional<std::int64_t> holder_;  // while held: the pointer holding the tap control
    services::AutoTapMode mode_ = services::AutoTapMode::off;
    double elapsed_ = 0.0;  // seconds played since it started, waits left out
    long taps_ = 0;         // taps made since it started
    int rate_ = 0;
};

}  // namespace driver
