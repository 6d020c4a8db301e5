#include "driver/auto_tap.h"
#include <cmath>

namespace driver {

void AutoTap::stop() {
    running_ = false;
    holder_.reset();
    elapsed_ = 0.0;
    taps_ = 0;
}

void AutoTap::pressed(std::int64_t id, services::AutoTapMode mode) {
    switch (mode) {
        case services::AutoTapMode::off: stop(); break;
        case services::AutoTapMode::while_held:
            // Another finger taps as usual; the first one holding keeps the rhythm.
            if (running_) break;
            stop();
            running_ = true;
            holder_ = id;
            break;
        case services::AutoTapMode::on_off:
            if (running_) stop();
            else running_ = true;
            break;
    }
    mode_ = mode;
}

void AutoTap::released(std::int64_t id) {
    if (mode_ == services::AutoTapMode::while_held && holder_ == id) stop();
}

int AutoTap::due(double dt, services::AutoTapMode mode, int rate, bool waiting) {
    // A change of the setting stops it: the next press starts it as the new setting says.
    if (mode != mode_ || mode == services::AutoTapMode::off) {
        stop();
        mode_ = mode;
        return 0;
    }
    if (!running_) return 0;
    // A new rate starts the count afresh from this frame, with no burst of taps owed.
    if (rate != rate_) {
        rate_ = rate;
        elapsed_ = 0.0;
        taps_ = 0;
    }
    if (waiting) return 0;
    // The press that started it was the first tap; the next is one period later. The small margin
    // keeps a tap that falls on a frame's edge (rate 2 or 6 at 30 fps) in that frame although the
    // seconds are summed in binary.
    const long owed = long(std::floor(elapsed_ * double(rate) + 1e-6));
    elapsed_ += dt;
    const int n = int(owed - taps_);
    taps_ = owed;
    return n;
}

}  // namespace driver
