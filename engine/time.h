// Frame time and game clock. The clock is a double counted from an integer frame number
// (frames x dt since the last change of dt), so long runs do not drift and a 0.5 s wait at
// 30 fps is exactly 15 frames.
#pragma once
#include <cstdint>

namespace engine {

struct Time {
    static constexpr float MAX_DELTA = 0.05f;  // a stalled frame never steps further than this

    float delta = 0.f;           // this frame's duration, seconds (usually 1/30)
    double clock = 0.0;          // game clock: seconds since start, the same all frame
    std::int64_t frame = -1;     // frames begun since start; the first frame is 0
    int target_frame_rate = 30;  // what the windowed loop paces itself to

    void begin_frame(double raw_dt) {
        float d = float(raw_dt);
        if (d > MAX_DELTA) d = MAX_DELTA;
        if (d < 0.f) d = 0.f;
        ++frame;
        if (frame == 0) {
            epoch_frame_ = 0;
            epoch_clock_ = 0.0;
            last_delta_ = d;
        } else if (d != last_delta_) {
            epoch_clock_ = clock;
            epoch_frame_ = frame - 1;
            last_delta_ = d;
        }
        delta = d;
        clock = epoch_clock_ + double(frame - epoch_frame_) * double(d);
        if (frame == 0) clock = 0.0;
    }

private:
    std::int64_t epoch_frame_ = 0;
    double epoch_clock_ = 0.0;
    float last_delta_ = 0.f;
};

}  // namespace engine
