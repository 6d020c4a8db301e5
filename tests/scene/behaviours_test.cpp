// The floating level-up text and the spinning props, on a bare scene.
#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include "engine/engine.h"
#include "scene/rotate_me.h"
#include "scene/text_behaviour.h"

namespace {

struct Bare : ::testing::Test {
    engine::Engine engine;
    engine::Scene& scene = engine.make_test_scene();
    void frames(int n, double dt = 1.0 / 30) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
};

struct Text : Bare {
    engine::GameObject* words = nullptr;
    scene::text_behaviour* text = nullptr;
    const glm::vec3 start{0.f, 2.f, 0.5f};
    void SetUp() override {
        words = scene.create("words");
        words->set_local_position(start);
        words->set_local_scale(glm::vec3(0.f));
        text = words->add_component<scene::text_behaviour>();
        frames(1);
    }
};

TEST_F(Text, PopsHoldsShrinksAndRisesThenSnapsBackHidden) {
    text->animate();
    std::vector<float> scale{words->local_scale().x}, rise{words->local_position().y - start.y};
    for (int f = 0; f < 95; ++f) {
        frames(1);
        scale.push_back(words->local_scale().x);
        rise.push_back(words->local_position().y - start.y);
    }
    // Grow (0.75 s = 23 writes at 1/30 s, the last a hair past 1): an elastic overshoot, then ~1.
    float peak = 0.f;
    for (int f = 0; f < 23; ++f) peak = std::max(peak, scale[std::size_t(f)]);
    EXPECT_GT(peak, 1.1f);
    EXPECT_NEAR(scale[22], 1.f, 2e-3f);
    // Hold 0.5 s at that size.
    for (int f = 23; f < 37; ++f) EXPECT_EQ(scale[std::size_t(f)], scale[22]) << f;
    // Shrink: monotone down to zero about 2 s after the start.
    for (int f = 38; f < 60; ++f) EXPECT_LE(scale[std::size_t(f)], scale[std::size_t(f - 1)]) << f;
    EXPECT_NEAR(scale[60], 0.f, 1e-4f);  // 0 or a hair below
    // Rise 0.33 units a second all the while...
    EXPECT_NEAR(rise[60], 0.33f * 61.f / 30.f, 1e-4f);
    // ...and after 3 s back where it started, at scale 0.
    EXPECT_EQ(words->local_position(), start);
    EXPECT_EQ(words->local_scale(), glm::vec3(0.f));
    EXPECT_EQ(scene.routine_count(), 0u);
}

TEST_F(Text, ASecondAnimationClimbsTwiceAsFastAndRestsHigher) {
    text->animate();
    frames(30);
    const float risen = words->local_position().y - start.y;  // one second's rise
    EXPECT_NEAR(risen, 0.33f, 0.012f);
    const float y0 = words->local_position().y;
    text->animate();  // both rises take their first step at once
    frames(10);
    EXPECT_NEAR(words->local_position().y - y0, 0.33f / 30.f + 2.f * 0.33f * 10.f / 30.f, 1e-4f);
    frames(150);
    // The first rise put it back at `start`; the second, later, at its own higher start.
    EXPECT_NEAR(words->local_position().y, y0, 1e-6f);
    EXPECT_EQ(words->local_scale(), glm::vec3(0.f));
}

TEST_F(Bare, SpinRateIsDegreesPerSecondAboutTheObjectsOwnAxes) {
    struct Case {
        glm::vec3 vector;
        float speed;
        double fps;
        float degrees_about_own_y;  // after one second
    };
    const glm::quat tilt = engine::quat_from_euler_degrees({30.f, 0.f, 0.f});
    for (Case c :
         {Case{{0, 1, 0}, 90.f, 30.0, 90.f}, Case{{0, 1, 0}, 90.f, 60.0, 90.f}, Case{{0, 2, 0}, 45.f, 30.0, 90.f},
          Case{{0, 1, 0}, 0.f, 30.0, 0.f}, Case{{0, 0, 0}, 90.f, 30.0, 0.f}}) {
        auto* o = scene.create("prop");
        o->set_local_rotation(tilt);
        auto* r = o->add_component<scene::rotate_me>();
        r->rotateVector = c.vector;
        r->rotateSpeed = c.speed;
        frames(1, 1.0 / c.fps);  // its start frame already turns it
        frames(int(c.fps) - 1, 1.0 / c.fps);
        const glm::quat want = tilt * glm::angleAxis(glm::radians(c.degrees_about_own_y), glm::vec3(0, 1, 0));
        EXPECT_GT(std::abs(glm::dot(o->local_rotation(), want)), 1.f - 1e-6f) << c.speed << " at " << c.fps << " fps";
        scene.destroy(o);
    }
}

}  // namespace
