// The day cycle: tints, fog and light at the points of the day, one new day sky per sunset with
// rain under the fourth and seventh, the sky left to a gold rush, and the saved clock and index.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "content/save_handlers.h"
#include "engine/lighting.h"
#include "scene/weather_manager.h"
#include "services/save_package.h"
#include "tests/core/workout_fixture.h"

namespace scene {
// Sets the day clock where a case needs it.
struct weather_access {
    static void set_time(weather_manager& w, float time_of_day) { w.time_of_day = time_of_day; }
};
}  // namespace scene

namespace {

using scene::weather_manager;

struct Weather : irontap_test::Workout {
    weather_manager* w = nullptr;
    engine::SceneEnvironment* env = nullptr;

    Weather() { run_first_frame = false; }
    void SetUp() override {
        Workout::SetUp();
        content::add_environment_content(*scene);
        w = scene->find("weather")->get_component<weather_manager>();
        env = &engine::SceneEnvironment::of(*scene);
    }
    float tint(const engine::MaterialPtr& m) const { return m->get_color("_Tint").r; }
    engine::DirectionalLight& light() const { return *w->mainLight.get(); }
};

TEST_F(Weather, TintsFogAndLightAtThePointsOfTheDay) {
    settle();
    struct Case {
        float time_of_day, loop, day_tint, night_tint, fog, kelvin, intensity;
        bool night;
    };
    const Case cases[] = {
        {0.f, 0.5f, 0.5f, 0.f, 0.5f, 9200.f, 0.76f, false},        // the start: morning
        {0.25f, 1.5f, 1.f, 0.f, 1.f, 5800.f, 1.48f, false},        // noon
        {0.75f, -0.5f, 0.f, 0.5f, 0.f, 12600.f, 0.4f, true},       // midnight
        {0.6f, -0.0862f, 0.f, 0.0862f, 0.f, 12600.f, 0.4f, true},  // early night
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time_of_day);
        scene::weather_access::set_time(*w, c.time_of_day);
        const engine::MaterialPtr day = w->skybox_day;  // a sunset below brings the next one
        w->update_skybox();
        w->update_lights();
        EXPECT_NEAR(w->get_day_color_loop(), c.loop, 1e-3f);
        EXPECT_NEAR(tint(day), c.day_tint, 1e-3f);
        EXPECT_NEAR(tint(w->skybox_night), c.night_tint, 1e-3f);
        EXPECT_NEAR(env->fog_color.g, 0.83f * c.fog, 1e-3f);
        EXPECT_NEAR(env->fog_color.b, c.fog, 1e-3f);
        EXPECT_NEAR(env->fog_color.a, c.fog, 1e-3f);
        EXPECT_EQ(env->fog_color.r, 0.f);
        EXPECT_NEAR(light().color_temperature, c.kelvin, 1.f);
        EXPECT_NEAR(light().intensity, c.intensity, 1e-3f);
        EXPECT_EQ(env->sky, c.night ? w->skybox_night : day);
    }
    // Exactly: the stored loop is sin(2 x 3.14 x t) + 0.5 in single precision.
    scene::weather_access::set_time(*w, 0.3f);
    w->update_skybox();
    EXPECT_EQ(w->get_day_color_loop(), std::sin((0.3f * 3.14f) * 2.f) + 0.5f);
}

TEST_F(Weather, EachSunsetBringsTheNextSkyAndItRainsUnderTheFourthAndSeventh) {
    gm->demo_mode = true;  // a day in 6 s: 180 frames
    settle();
    ASSERT_EQ(w->get_timer_multiplier(), 30.f);
    ASSERT_EQ(w->skybox_stack.size(), 7u);
    std::vector<int> at_sunset;
    int last = w->get_skybox_stack_index();
    float previous = w->get_day_color_loop();
    for (int f = 0; f < 8 * 180 + 20; ++f) {
        frame();
        const float loop = w->get_day_color_loop();
        const int index = w->get_skybox_stack_index();
        if (index != last) {
            EXPECT_TRUE(loop < 0.f && previous > 0.f) << "the index moves only at sunset, frame " << f;
            at_sunset.push_back(index);
            EXPECT_EQ(w->skybox_day, w->skybox_stack[std::size_t(index)]);
        }
        EXPECT_EQ(w->rain->is_playing(), index == 3 || index == 6) << "frame " << f;
        EXPECT_EQ(env->sky, loop < 0.f ? w->skybox_night : w->skybox_day);
        // The sky a sunset brings is tinted and turned from the next frame on.
        if (index == last) {
            EXPECT_FLOAT_EQ(w->skybox_day->get_float("_Rotation"), w->get_rotation() * 360.f);
        }
        EXPECT_FLOAT_EQ(w->skybox_night->get_float("_Rotation"), w->get_rotation() * 360.f);
        last = index;
        previous = loop;
    }
    EXPECT_EQ(at_sunset, (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 1}));
    // The skies turn once in 600 s of game time, whatever the clock's speed.
    EXPECT_NEAR(w->get_rotation(), float(eng.time().clock) / 600.f, 1e-4f);
}

TEST_F(Weather, AGoldRushKeepsItsOwnSkyWhileTheDayGoesOn) {
    settle();
    auto gold = engine::Material::make("sky.gold", engine::ShaderKind::sky);
    env->sky = gold;
    gm->gold_counter = 1.f;
    gm->gold_mode = true;
    const float fog_before = env->fog_color.b;
    frames(60);
    EXPECT_EQ(env->sky, gold);
    EXPECT_NE(env->fog_color.b, fog_before) << "the fog and light keep changing";
    gm->gold_mode = false;
    frame();
    EXPECT_EQ(env->sky, w->skybox_day);
}

TEST_F(Weather, TheClockRotationAndSkyIndexAreSavedAndADamagedIndexIsClamped) {
    services::SaveSystem save(eng);
    content::register_save_handlers(save);
    auto* handler = save.handler_for(*w);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->keys(), (std::vector<std::string>{"time_of_day", "rotation", "skybox_stack_index"}));

    struct Case {
        const char* doc;
        int index;
        float time_of_day;
    };
    for (Case c : {Case{R"({"time_of_day": 0.4, "rotation": 0.2, "skybox_stack_index": 5, "old": 1})", 5, 0.4f},
                   Case{R"({"time_of_day": 0.4, "skybox_stack_index": 99})", 6, 0.4f},
                   Case{R"({"time_of_day": -3, "skybox_stack_index": -2})", 0, 0.f}}) {
        SCOPED_TRACE(c.doc);
        services::SaveRefs refs(*scene, &save);
        ASSERT_TRUE(handler->read_component(services::SaveDoc::parse(c.doc), *w, refs));
        EXPECT_EQ(w->get_skybox_stack_index(), c.index);
        EXPECT_EQ(w->get_time_of_day(), c.time_of_day);
        services::SaveDoc out = services::SaveDoc::object();
        ASSERT_TRUE(handler->write_component(*w, out, refs));
        EXPECT_EQ(out["skybox_stack_index"], c.index);
        EXPECT_EQ(out.size(), 3u);
    }
}

}  // namespace
