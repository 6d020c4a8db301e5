// The HUD as drawn at the moments it used to fail the eye: the full gold meter, the coin glow over
// the cash, a toast at rest. Pictures drawn by the real renderer on SDL's offscreen driver.
#include <fstream>
#include "driver/game_app.h"
#include "driver/headless.h"
#include "engine/ui.h"
#include "tests/render/picture.h"
#include "ui/scene_names.h"

namespace {

// Canvas rectangles (y up) as the fractions of a picture that Picture's regions take.
struct Region {
    float fx0, fy0, fx1, fy1;
    static Region of(float x0, float y0, float x1, float y1) {
        const float W = engine::Canvas::WIDTH, H = engine::Canvas::HEIGHT;
        return {x0 / W, (H - y1) / H, x1 / W, (H - y0) / H};
    }
};
float spread(const Picture& p, Region r) { return p.spread(r.fx0, r.fy0, r.fx1, r.fy1); }
Picture::Rgb mean(const Picture& p, Region r) { return p.mean(r.fx0, r.fy0, r.fx1, r.fy1); }
float diff(const Picture& a, const Picture& b, Region r) { return a.diff(b, r.fx0, r.fy0, r.fx1, r.fy1); }

// Where the HUD puts them (content/hud_content.cpp).
const Region GOLD_LABEL = Region::of(905, 1206, 1025, 1235);
const Region GOLD_FILL = Region::of(930, 1150, 1000, 1180);  // under the label, inside the full meter
const Region CASH_FIGURE = Region::of(515, 1788, 610, 1834);
const Region CASH_GLOW = Region::of(700, 1780, 760, 1840);  // right of the figure, inside the glow
const Region COUNTER_BAR = Region::of(40, 1730, 1040, 1890);
const Region TOAST_AT_REST = Region::of(120, 1410, 960, 1540);

struct HudShots : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("irontap-hud-shots-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path saved(const std::string& name, const std::string& components) {
        auto d = dir / name;
        std::filesystem::create_directories(d);
        std::ofstream(d / "save.json") << "{\"format\":1,\"components\":{\"hud_manager\":{\"did_tutorial\":true}"
                                       << components << "}}";
        return d;
    }
    std::filesystem::path script(const std::string& name, const std::string& lines) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name) << lines;
        return dir / name;
    }
    Picture shot(const std::string& name, const std::filesystem::path& data, const std::filesystem::path& s,
                 int frames) {
        std::string args = "--consented --data-dir " + data.string();
        if (!s.empty()) args += " --script " + s.string();
        Picture p = screenshot(dir, name, args, frames, "540x960");
        EXPECT_GT(p.w, 0) << name << ": the screenshot mode failed";
        return p;
    }
};

std::string click(long frame, const char* path) {
    return "{\"frame\":" + std::to_string(frame) + ",\"action\":\"click\",\"target\":\"" + path + "\"}\n";
}

}  // namespace

TEST_F(HudShots, TheFullGoldMeterKeepsItsWhiteAndItsLabelReads) {
    Picture full = shot("full", saved("a", R"(,"game_manager":{"gold_counter":1})"), {}, 20);
    if (!full.w) return;
    auto fill = mean(full, GOLD_FILL);
    EXPECT_GT(Picture::luma(fill), 0.9f) << "the full meter is white";
    EXPECT_GE(spread(full, GOLD_LABEL), 3.f) << "GOLD stands apart from the white fill";
}

TEST_F(HudShots, TheCashReadsUnderTheCoinGlow) {
    // Steady tapping pays a set; its rings fly to the counter and glow it as they land. The
    // headless run finds a frame with the glow at full strength; the screenshot draws that frame.
    std::string taps;
    for (long f = 1; f < 900; f += 4) taps += "{\"frame\":" + std::to_string(f) + ",\"action\":\"tap\"}\n";
    auto s = script("taps.jsonl", taps);
    const std::string save = R"(,"game_manager":{"current_cash":5000})";
    std::vector<driver::Action> actions;
    ASSERT_TRUE(driver::load_script(s.string(), actions));
    long glowing = -1;
    {
        driver::Options o;
        o.data_dir = saved("probe", save).string();
        o.consented = true;
        o.clock = "2026-06-01T12:00:00";
        driver::GameApp game(o, true);
        driver::FrameHooks hooks;
        hooks.after = [&](long f) {
            auto* glow = engine::find_path(*game.engine().scene(), "counter.bar/rings/glow");
            if (glowing < 0 && glow && glow->get_component<engine::Image>()->color.a >= 0.95f) glowing = f;
        };
        driver::run_frames(game, actions, 900, 1.0 / 30, hooks);
    }
    ASSERT_GT(glowing, 0) << "no ring reached the counter";
    Picture p = shot("glow", saved("a", save), s, int(glowing + 1));
    if (!p.w) return;
    EXPECT_GT(Picture::luma(mean(p, CASH_GLOW)), 0.9f) << "the glow is at its brightest";
    EXPECT_GE(spread(p, CASH_FIGURE), 3.f) << "the figure stands apart from the white glow";
}

TEST_F(HudShots, AToastAtRestLeavesTheCounterBarInSight) {
    // The load menu's + with no challenge won: "complete challenge first: zero Kg".
    const std::string open = click(40, names::path::LOAD_BUTTON);
    Picture quiet = shot("quiet", saved("a", ""), script("open.jsonl", open), 60);
    Picture toast = shot("toast", saved("b", ""), script("toast.jsonl", open + click(41, names::path::LOAD_PLUS)), 60);
    if (!quiet.w || !toast.w) return;
    EXPECT_GT(diff(toast, quiet, TOAST_AT_REST), 0.05f) << "the toast shows";
    EXPECT_LT(diff(toast, quiet, COUNTER_BAR), 0.01f) << "the level, cash and gems stay as they were";
}
