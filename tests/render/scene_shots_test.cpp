// The 3D scene as drawn: the character, the lift, the loads, the time of day, rage and rings.
#include <array>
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

TEST_F(Shots, NightIsDarkerThanNoonBehindTheCharacter) {
    Picture noon = shot("noon", saved("a", R"("weather_manager":{"time_of_day":0.25})"), 5);
    Picture night = shot("night", saved("b", R"("weather_manager":{"time_of_day":0.75})"), 5);
    if (!noon.w || !night.w) return;
    // The wall above the character's head and either side of the body, below the HUD's lines.
    for (auto [x0, y0, x1, y1] : {std::array{0.36f, 0.19f, 0.64f, 0.28f}, std::array{0.05f, 0.45f, 0.35f, 0.52f},
                                  std::array{0.62f, 0.45f, 0.95f, 0.52f}})
        EXPECT_LT(Picture::luma(night.mean(x0, y0, x1, y1)), Picture::luma(noon.mean(x0, y0, x1, y1)) - 0.15f)
            << x0 << "," << y0;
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
    Picture bar = shot("icon0", saved("a", "") + open, 45);
    Picture tv = shot("icon3",
                      saved("b", R"("game_manager":{"challenges_completed":3},
                                          "incremental_logic":{"current_load_level":3})") +
                          open,
                      45);
    if (!bar.w || !tv.w) return;
    // The picture frame of the menu is white under its model: the empty bar at the first load, the
    // tv at load 3.
    const float x0 = 0.33f, y0 = 0.27f, x1 = 0.67f, y1 = 0.46f;
    for (const Picture* p : {&bar, &tv}) EXPECT_GT(p->bright(0.9f, x0, y0, x1, y1), 2000) << "the white card";
    long dark = 0;  // the bar's black collars
    for (int y = int(y0 * float(bar.h)); y < int(y1 * float(bar.h)); ++y)
        for (int x = int(x0 * float(bar.w)); x < int(x1 * float(bar.w)); ++x)
            dark += Picture::luma(bar.at(x, y)) < 0.3f;
    EXPECT_GT(dark, 30) << "the empty bar is drawn on the card";
    EXPECT_GT(tv.diff(bar, x0, y0, x1, y1), 0.03f) << "each load its own picture";
}
