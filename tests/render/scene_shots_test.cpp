// The 3D scene as drawn: the character, the lift, the loads, the time of day, rage and rings.
#include <fstream>
#include "tests/render/picture.h"
#include "ui/scene_names.h"

namespace {

struct Shots : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("irontap-scene-shots-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A data directory holding a saved game with these components' values.
    std::string saved(const std::string& name, const std::string& components) {
        auto d = dir / name;
        std::filesystem::create_directories(d);
        std::ofstream(d / "save.json") << "{\"format\":1,\"components\":{" << components << "}}";
        return "--consented --data-dir " + d.string();
    }
    std::string script(const std::string& name, long from, long to, long every) {
        auto p = dir / (name + ".jsonl");
        std::filesystem::create_directories(dir);
        std::ofstream out(p);
        for (long f = from; f < to; f += every) out << "{\"frame\":" << f << ",\"action\":\"tap\"}\n";
        return " --script " + p.string();
    }
    Picture shot(const std::string& name, const std::string& args, int frames) {
        Picture p = screenshot(dir, name, args, frames);
        EXPECT_GT(p.w, 0) << name << ": the screenshot mode failed";
        return p;
    }
};

constexpr float MID_X0 = 0.3f, MID_X1 = 0.7f, MID_Y0 = 0.25f, MID_Y1 = 0.68f;  // where the character stands

}  // namespace

TEST_F(Shots, TheCharacterStandsInTheMiddleAndLiftsWhenTapped) {
    Picture rest = shot("rest", saved("a", ""), 60);
    if (!rest.w) return;
    // The red shirt is in the middle band of the picture, not at its edges.
    auto middle = rest.mean(0.46f, 0.35f, 0.54f, 0.42f);
    EXPECT_GT(middle.r, middle.g + 0.15f) << "the shirt is in the middle";
    Picture lifting = shot("lift", saved("b", "") + script("taps", 1, 60, 4), 60);
    if (!lifting.w) return;
    EXPECT_GT(lifting.diff(rest, MID_X0, MID_Y0, MID_X1, MID_Y1), 0.01f) << "the lift moves the character";
    EXPECT_LT(lifting.diff(rest, 0.0f, 0.9f, 1.f, 1.f), 0.01f) << "the banner stays as it is";
}

TEST_F(Shots, LoadsLookDifferent) {
    Picture zero = shot("load0", saved("a", R"("game_manager":{"challenges_completed":3})"), 30);
    Picture three = shot("load3", saved("b", R"("game_manager":{"challenges_completed":3},
                                            "incremental_logic":{"current_load_level":3})"),
                         30);
    if (!zero.w || !three.w) return;
    EXPECT_GT(three.diff(zero, 0.35f, 0.45f, 0.75f, 0.62f), 0.01f);  // behind the character
}

TEST_F(Shots, NightIsDarkerThanNoon) {
    Picture noon = shot("noon", saved("a", R"("weather_manager":{"time_of_day":0.25})"), 5);
    Picture night = shot("night", saved("b", R"("weather_manager":{"time_of_day":0.75})"), 5);
    if (!noon.w || !night.w) return;
    EXPECT_LT(Picture::luma(night.mean(0, 0.15f, 1, 0.7f)), Picture::luma(noon.mean(0, 0.15f, 1, 0.7f)) - 0.05f);
}

TEST_F(Shots, RageReddensThePicture) {
    const std::string full_rage = R"("game_manager":{"current_rage":9.999})";
    Picture calm = shot("calm", saved("a", "") + script("t1", 1, 60, 4), 60);
    Picture rage = shot("rage", saved("b", full_rage) + script("t2", 1, 60, 4), 60);
    if (!calm.w || !rage.w) return;
    auto c = calm.mean(0, 0.15f, 1, 0.7f), r = rage.mean(0, 0.15f, 1, 0.7f);
    EXPECT_GT(r.r / (r.g + 0.01f), c.r / (c.g + 0.01f) + 0.1f);
}

TEST_F(Shots, ARepetitionThrowsARing) {
    // The first repetition comes a little over three seconds into steady tapping.
    Picture before = shot("before", saved("a", "") + script("t1", 1, 200, 6), 80);
    Picture after = shot("after", saved("b", "") + script("t2", 1, 200, 6), 160);
    if (!before.w || !after.w) return;
    EXPECT_GT(after.diff(before, 0.f, 0.15f, 1.f, 0.7f), 0.005f);
}

TEST_F(Shots, TheChallengeMenuShowsThePictureOfTheLoad) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "open.jsonl") << "{\"frame\":40,\"action\":\"click\",\"target\":\""
                                      << names::path::CHALLENGE_BUTTON << "\"}\n";
    const std::string open = " --script " + (dir / "open.jsonl").string();
    Picture none = shot("icon0", saved("a", "") + open, 45);
    Picture tv = shot("icon3",
                      saved("b", R"("game_manager":{"challenges_completed":3},
                                          "incremental_logic":{"current_load_level":3})") +
                          open,
                      45);
    if (!none.w || !tv.w) return;
    // The picture frame of the menu: plain at the first load (it has no model), the tv at load 3.
    float plain = Picture::luma(none.mean(0.33f, 0.28f, 0.67f, 0.46f));
    float model = Picture::luma(tv.mean(0.33f, 0.28f, 0.67f, 0.46f));
    EXPECT_GT(plain, 0.85f);
    EXPECT_LT(model, plain - 0.1f);
}
