// The mixer: what reaches the buffer stays under full scale however the effects pile up, and
// nothing sounds without a device or with the sound off.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include "engine/audio.h"

namespace {

using engine::Audio;
using engine::Sound;

// The number of samples in one second, so times in seconds turn into buffer lengths.
constexpr int SECOND = Audio::SAMPLE_RATE;

// Takes absolute values, so a swing below zero counts as much as one above it. An empty buffer
// gives 0.
float peak(const std::vector<float>& b) {
    float p = 0.f;
    for (float x : b) p = std::max(p, std::abs(x));
    return p;
}

// Mixes `seconds` of sound, calling `each(k)` before each of `slices` equal slices.
template <typename F>
std::vector<float> mix_with(Audio& a, double seconds, int slices, F each) {
    // The division rounds down: the result holds n * slices samples, which can be slightly fewer
    // than asked for. `slices` must not be 0.
    const int total = int(seconds * SECOND), n = total / slices;
    std::vector<float> out(std::size_t(n) * std::size_t(slices));
    for (int k = 0; k < slices; ++k) {
        // Called before the slice is mixed, so what it raises can already sound in slice k.
        each(k);
        a.mix(out.data() + std::size_t(k) * std::size_t(n), n);
    }
    return out;
}

TEST(Audio, RapidTapsAndEveryEffectAtOnceStayUnderFullScale) {
    struct Case {
        const char* name;
        float volume;
        int slices;
        std::function<void(Audio&, int)> raise;
    };
    const Case cases[] = {
        {"30 taps in a second", 1.f, 30, [](Audio& a, int) { a.play(Sound::tap); }},
        {"30 taps in a second, each with a repetition and a coin", 1.f, 30,
         [](Audio& a, int) {
             a.play(Sound::tap);
             a.play(Sound::repetition);
             a.play(Sound::set_paid);
         }},
        {"every effect in one slice, loops on", 1.f, 1,
         [](Audio& a, int) {
             a.set_loop(engine::Loop::rage, true);
             a.set_loop(engine::Loop::gold_rush, true);
             for (int s = 0; s < int(Sound::COUNT); ++s) a.play(Sound(s));
         }},
    };
    for (const auto& c : cases) {
        Audio a;
        a.set_device_open(true);
        a.set_volume(c.volume);
        auto out = mix_with(a, 1.0, c.slices, [&](int k) { c.raise(a, k); });
        EXPECT_LE(peak(out), 1.f) << c.name;
        // A mixer that returned only zeros would pass the upper bound, so a lower bound goes with
        // it.
        EXPECT_GT(peak(out), 0.1f) << c.name << ": it sounds at all";
    }
}

TEST(Audio, TapsDoNotPileUp) {
    // A hundred taps raised at once sound no louder than the few voices a tap may hold.
    Audio one, many;
    for (Audio* a : {&one, &many}) a->set_device_open(true), a->set_volume(0.5f);
    // The reference: exactly as many taps as may sound together.
    for (int i = 0; i < Audio::MAX_SAME; ++i) one.play(Sound::tap);
    for (int i = 0; i < 100; ++i) many.play(Sound::tap);
    std::vector<float> a(4000), b(4000);
    one.mix(a.data(), 4000);
    many.mix(b.data(), 4000);
    // Compared sample for sample, not by loudness: the 100 taps must leave the very same mix as
    // MAX_SAME taps.
    EXPECT_EQ(a, b);
    // The counter follows the calls to play, not the voices, so the taps that got no voice are in
    // it.
    EXPECT_EQ(many.raised(Sound::tap), 100);
}

TEST(Audio, SilentWithoutADeviceWithTheSoundOffOrAtVolumeZero) {
    struct Case {
        const char* name;
        bool device, enabled;
        float volume;
    };
    const Case cases[] = {
        {"no device", false, true, 1.f}, {"sound off", true, false, 1.f}, {"volume 0", true, true, 0.f}};
    for (const auto& c : cases) {
        Audio a;
        a.set_device_open(c.device);
        a.set_enabled(c.enabled);
        a.set_volume(c.volume);
        // A loop is switched on as well, so the silence has to cover loops and not just single
        // effects.
        a.set_loop(engine::Loop::rage, true);
        auto out = mix_with(a, 0.5, 10, [&](int) { a.play(Sound::win); });
        // Exactly zero, with no tolerance: 1.f comes from the volume or the switches, never from
        // rounding.
        EXPECT_EQ(peak(out), 0.f) << c.name;
        EXPECT_EQ(a.raised(Sound::win), 10) << c.name << ": still counted";
    }
}

}  // namespace
