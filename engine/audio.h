// Sound: the events the game raises, the effects made for them in code, and the mixer that sums
// them into a buffer. Plain code, no device: a front-end that opens one (SDL audio) pulls samples
// with mix() from its audio thread; without one (headless, CI) the events are only counted.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

// One short effect each; raised by the game's components, never played by them.
enum class Sound : std::uint8_t {
    tap,
    repetition,
    set_paid,  // a coin
    level_up,
    purchase,
    locked,  // a press on something not open yet
    countdown,
    win,
    loss,
    gold_rush,
    // Cues for what a player may not see:
    affordable,    // a soft chime: an upgrade (the cheapest first) can be paid for now
    gold_ready,    // the gold rush is ready to start
    last_seconds,  // a tick at each of a challenge's last five seconds
    COUNT
};
// Quiet loops that last as long as a mode does.
enum class Loop : std::uint8_t { rage, gold_rush, COUNT };

const char* sound_name(Sound s);

class Audio {
public:
    static constexpr int SAMPLE_RATE = 44100;  // frames a second, mono
    static constexpr int MAX_VOICES = 8;       // effects sounding at once; the oldest makes room
    static constexpr int MAX_SAME = 2;         // of one effect: a run of taps never piles up

    // --- raised by the game (main thread) ---
    void play(Sound s);
    void set_loop(Loop l, bool on);

    // --- the player's settings ---
    void set_enabled(bool on);
    void set_volume(float v);  // 0 to 1
    bool enabled() const;
    float volume() const;

    // --- the front-end (any thread) ---
    // Writes `frames` samples of -1 to 1 into `out`; the peak stays under full scale however many
    // effects overlap.
    void mix(float* out, int frames);
    // Whether a device pulls samples; while none does, voices are not kept at all.
    void set_device_open(bool open);
    bool device_open() const;

    // How many times each effect was raised since start, and whether a loop runs (tests, dump).
    int raised(Sound s) const;
    bool looping(Loop l) const;

private:
    struct Voice {
        Sound sound;
        int at = 0;  // samples played
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::array<int, std::size_t(Sound::COUNT)> raised_{};
    std::array<bool, std::size_t(Loop::COUNT)> loops_{};
    std::array<double, std::size_t(Loop::COUNT)> loop_phase_{};
    float loop_level_ = 0.f;  // fades the loops in and out, 0 to 1
    bool enabled_ = true;
    float volume_ = 0.8f;
    bool device_open_ = false;
    float limiter_gain_ = 1.f;
};

// The effect's length in samples and its sample `i` (-1 to 1), made in code.
int sound_length(Sound s);
float sound_sample(Sound s, int i);

}  // namespace engine
