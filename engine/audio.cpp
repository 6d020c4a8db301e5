// The effects as small formulas of time (notes, sweeps, a little noise, each under an envelope)
// and the mixer: voices summed, the mode loops under them, the volume, then a limiter that pulls
// the gain down at once when the sum would pass PEAK and lets it back up slowly.
#include "engine/audio.h"
#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float PEAK = 0.9f;               // the limiter's ceiling: under full scale, always
constexpr float RELEASE = 0.0004f;         // per sample: the gain's way back to 1, about 60 ms
constexpr float LOOP_LEVEL = 0.06f;        // the loops stay under the effects
constexpr float LOOP_FADE = 1.f / 8000.f;  // per sample: a loop fades in or out in about 0.2 s
constexpr double TAU = 2.0 * std::numbers::pi;

double seconds(int i) { return double(i) / Audio::SAMPLE_RATE; }
int samples(double s) { return int(s * Audio::SAMPLE_RATE); }

float sine(double hz, double t) { return float(std::sin(TAU * hz * t)); }
float triangle(double hz, double t) {
    const double p = hz * t - std::floor(hz * t);
    return float(4.0 * std::abs(p - 0.5) - 1.0);
}
float square(double hz, double t) { return hz * t - std::floor(hz * t) < 0.5 ? 0.6f : -0.6f; }
// A fast attack and an exponential decay, `len` seconds long; 0 outside it.
float envelope(double t, double len, double decay) {
    if (t < 0.0 || t >= len) return 0.f;
    const double attack = std::min(0.004, len / 4);
    const double a = t < attack ? t / attack : 1.0;
    const double tail = std::min(1.0, (len - t) / 0.01);  // no click at the end
    return float(a * std::exp(-t * decay) * tail);
}
// Notes one after another, each `step` seconds apart and `len` long.
template <std::size_t N, typename Wave>
float notes(const double (&hz)[N], double step, double len, double decay, double t, Wave wave) {
    float s = 0.f;
    for (std::size_t k = 0; k < N; ++k) {
        const double u = t - step * double(k);
        s += envelope(u, len, decay) * wave(hz[k], u);
    }
    return s;
}
// Cheap deterministic noise for the tap's click.
float noise(int i) {
    std::uint32_t x = std::uint32_t(i) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return float(x & 0xffff) / 32768.f - 1.f;
}

struct Effect {
    double length;  // seconds
    float gain;
};
constexpr Effect EFFECTS[] = {
    {0.05, 0.35f},  // tap
    {0.12, 0.30f},  // repetition
    {0.32, 0.35f},  // set_paid
    {0.60, 0.35f},  // level_up
    {0.22, 0.35f},  // purchase
    {0.16, 0.30f},  // locked
    {0.18, 0.30f},  // countdown
    {0.90, 0.35f},  // win
    {0.80, 0.35f},  // loss
    {0.70, 0.35f},  // gold_rush
    {0.45, 0.20f},  // affordable
    {0.50, 0.30f},  // gold_ready
    {0.08, 0.30f},  // last_seconds
};
static_assert(std::size(EFFECTS) == std::size_t(Sound::COUNT));

float raw_sample(Sound s, int i) {
    const double t = seconds(i);
    switch (s) {
        case Sound::tap: return envelope(t, 0.05, 90.0) * (0.6f * sine(1200, t) + 0.4f * noise(i));
        case Sound::repetition: return envelope(t, 0.12, 25.0) * sine(440.0 + 1800.0 * t, t);
        case Sound::set_paid: {
            static const double hz[] = {987.77, 1318.51};
            return notes(hz, 0.07, 0.25, 12.0, t, square);
        }
        case Sound::level_up: {
            static const double hz[] = {523.25, 659.25, 783.99, 1046.5};
            return notes(hz, 0.11, 0.27, 8.0, t, triangle);
        }
        case Sound::purchase: {
            static const double hz[] = {659.25, 880.0};
            return notes(hz, 0.08, 0.14, 14.0, t, triangle);
        }
        case Sound::locked: return envelope(t, 0.16, 10.0) * square(150.0, t);
        case Sound::countdown: return envelope(t, 0.18, 12.0) * sine(880.0, t);
        case Sound::win: {
            static const double hz[] = {392.0, 523.25, 659.25, 783.99};
            return notes(hz, 0.12, 0.54, 4.0, t, triangle);
        }
        case Sound::loss: {
            static const double hz[] = {392.0, 329.63, 261.63};
            return notes(hz, 0.2, 0.4, 5.0, t, triangle);
        }
        case Sound::gold_rush:
            return envelope(t, 0.7, 3.0) *
                   (0.7f * sine(400.0 + 900.0 * t, t) + 0.3f * sine(2.0 * (400.0 + 900.0 * t), t));
        case Sound::affordable: {
            static const double hz[] = {1567.98, 2093.0};
            return notes(hz, 0.1, 0.35, 9.0, t, sine);
        }
        case Sound::gold_ready: {
            static const double hz[] = {783.99, 987.77, 1174.66};
            return notes(hz, 0.1, 0.3, 7.0, t, triangle);
        }
        case Sound::last_seconds: return envelope(t, 0.08, 40.0) * square(660.0, t);
        case Sound::COUNT: break;
    }
    return 0.f;
}

}  // namespace

const char* sound_name(Sound s) {
    static const char* const names[] = {"tap",    "repetition", "set_paid", "level_up", "purchase",
                                        "locked", "countdown",  "win",      "loss",     "gold_rush",
                                        "affordable", "gold_ready", "last_seconds"};
    static_assert(std::size(names) == std::size_t(Sound::COUNT));
    return s < Sound::COUNT ? names[std::size_t(s)] : "?";
}

int sound_length(Sound s) { return s < Sound::COUNT ? samples(EFFECTS[std::size_t(s)].length) : 0; }

float sound_sample(Sound s, int i) {
    if (!(s < Sound::COUNT) || i < 0 || i >= sound_length(s)) return 0.f;
    return EFFECTS[std::size_t(s)].gain * raw_sample(s, i);
}

void Audio::play(Sound s) {
    if (!(s < Sound::COUNT)) return;
    std::lock_guard lock(mutex_);
    ++raised_[std::size_t(s)];
    if (!device_open_ || !enabled_) return;
    auto oldest = [&](bool same) {
        auto best = voices_.end();
        for (auto it = voices_.begin(); it != voices_.end(); ++it)
            if ((!same || it->sound == s) && (best == voices_.end() || it->at > best->at)) best = it;
        return best;
    };
    if (std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.sound == s; }) >= MAX_SAME)
        voices_.erase(oldest(true));
    if (int(voices_.size()) >= MAX_VOICES) voices_.erase(oldest(false));
    voices_.push_back({s, 0});
}

void Audio::set_loop(Loop l, bool on) {
    if (!(l < Loop::COUNT)) return;
    std::lock_guard lock(mutex_);
    loops_[std::size_t(l)] = on;
}

void Audio::set_enabled(bool on) {
    std::lock_guard lock(mutex_);
    enabled_ = on;
    if (!on) voices_.clear();
}

void Audio::set_volume(float v) {
    std::lock_guard lock(mutex_);
    volume_ = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}

bool Audio::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

float Audio::volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

void Audio::set_device_open(bool open) {
    std::lock_guard lock(mutex_);
    device_open_ = open;
    if (!open) voices_.clear();
}

bool Audio::device_open() const {
    std::lock_guard lock(mutex_);
    return device_open_;
}

int Audio::raised(Sound s) const {
    std::lock_guard lock(mutex_);
    return s < Sound::COUNT ? raised_[std::size_t(s)] : 0;
}

bool Audio::looping(Loop l) const {
    std::lock_guard lock(mutex_);
    return l < Loop::COUNT && loops_[std::size_t(l)];
}

void Audio::mix(float* out, int frames) {
    std::lock_guard lock(mutex_);
    const bool any_loop = loops_[0] || loops_[1];
    for (int n = 0; n < frames; ++n) {
        float x = 0.f;
        for (Voice& v : voices_) x += sound_sample(v.sound, v.at++);
        loop_level_ = std::clamp(loop_level_ + (any_loop ? LOOP_FADE : -LOOP_FADE), 0.f, 1.f);
        if (loop_level_ > 0.f) {
            // Rage: a low pulse; the gold rush: a soft shimmer. Their phases run on while faded out.
            double& rp = loop_phase_[std::size_t(Loop::rage)];
            double& gp = loop_phase_[std::size_t(Loop::gold_rush)];
            rp += 1.0 / SAMPLE_RATE;
            gp += 1.0 / SAMPLE_RATE;
            rp = std::fmod(rp, 1.0);  // whole seconds: every wave below repeats within one
            gp = std::fmod(gp, 1.0);
            float l = 0.f;
            if (loops_[std::size_t(Loop::rage)])
                l += (0.5f + 0.5f * sine(4.0, rp)) * (0.7f * sine(110.0, rp) + 0.3f * triangle(55.0, rp));
            if (loops_[std::size_t(Loop::gold_rush)])
                l += (0.6f + 0.4f * sine(3.0, gp)) * (0.5f * sine(660.0, gp) + 0.5f * sine(990.0, gp));
            x += LOOP_LEVEL * loop_level_ * l;
        }
        x *= enabled_ && device_open_ ? volume_ : 0.f;
        const float peak = std::abs(x) * limiter_gain_;
        if (peak > PEAK) limiter_gain_ = PEAK / std::abs(x);
        else limiter_gain_ = std::min(1.f, limiter_gain_ + RELEASE);
        out[n] = std::clamp(x * limiter_gain_, -PEAK, PEAK);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.at >= sound_length(v.sound); });
}

}  // namespace engine
