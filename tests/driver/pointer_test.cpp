// Presses on the screen: buttons and panels own them; only the bare screen is a tap.
#include <gtest/gtest.h>
#include "driver/pointer.h"
#include "content/ui_builder.h"
#include "engine/engine.h"
#include "ui/hit_margin.h"
#include "ui/scene_names.h"

namespace {
engine::GameObject* full_canvas(engine::Scene& s) {
    auto* canvas = s.create("canvas");
    canvas->add_component<engine::Canvas>();
    canvas->add_component<engine::RectLayout>()->size = {engine::Canvas::WIDTH, engine::Canvas::HEIGHT};
    return canvas;
}
}  // namespace

TEST(Pointer, PressesGoToTheTopmostElementThatDrawsThere) {
    engine::Engine e;
    engine::Scene& s = e.make_test_scene();
    content::Ui ui{s};
    auto* canvas = full_canvas(s);
    auto* tap = ui.fill_parent(canvas, names::TAP_AREA);
    content::Ui::button(tap, nullptr);
    auto* label = ui.rect(canvas, "label", {0.5f, 1}, {0, -100}, {600, 100});  // text only: not in the way
    content::Ui::text(label, "3/10 reps", 60);
    auto* panel = ui.rect(canvas, "panel", {0.5f, 0.5f}, {0, 0}, {800, 800});
    content::Ui::image(panel, {0, 0, 0, 1}, engine::ImageShape::rectangle, 100);
    auto* buy = ui.rect(panel, "buy", {0.5f, 0.5f}, {0, 0}, {200, 100});
    content::Ui::image(buy, {0, 1, 0, 1});
    content::Ui::button(buy, nullptr)->interactable = false;
    auto* hint = ui.rect(canvas, "hint", {0.5f, 0}, {0, 300}, {300, 300});
    content::Ui::image(hint, {1, 1, 1, 1})->blocks_pointer = false;
    // A round button with a fill over its face and a badge that shows nothing.
    auto* gold = ui.rect(canvas, "gold", {0, 0}, {200, 1500}, {200, 200});
    content::Ui::image(gold, {0.2f, 0.2f, 0.2f, 1}, engine::ImageShape::disc);
    content::Ui::button(gold, nullptr);
    content::Ui::image(ui.rect(gold, "fill", {0.5f, 0.5f}, {0, 0}, {180, 180}), {1, 1, 1, 1}, engine::ImageShape::disc)
        ->fill = 0.5f;
    content::Ui::image(ui.rect(gold, "dot", {1, 1}, {-20, -20}, {40, 40}), {0, 0, 0, 0});
    // A bar filled to nothing.
    auto* bar = ui.rect(canvas, "bar", {0.5f, 0}, {0, 1700}, {800, 40});
    content::Ui::image(bar, {1, 0.5f, 0, 1})->fill = 0;

    struct Case {
        glm::vec2 p;
        engine::GameObject* button;
        bool tap;
    };
    const Case cases[] = {
        {{540, 960}, buy, false},                                  // a dimmed button still owns its press
        {{540, 700}, nullptr, false},                              // inside the open panel, off the button
        {{150, 570}, nullptr, true},                               // the panel's rounded corner draws nothing there
        {{540, 1820}, nullptr, true},                              // over a text label: a tap
        {{540, 300}, nullptr, true},                               // over a picture that lets presses through
        {{100, 100}, nullptr, true},  {{200, 1500}, gold, false},  // on the fill over the button's face
        {{200, 1590}, gold, false},                                // above the fill, on the face
        {{290, 1590}, nullptr, true},  // in the corner of the round button's square, and on its empty badge
        {{540, 1700}, nullptr, true},  // a bar filled to nothing
    };
    for (const auto& c : cases) {
        auto t = driver::route_press(s, c.p);
        EXPECT_EQ(t.button, c.button) << c.p.x << "," << c.p.y;
        EXPECT_EQ(t.tap, c.tap) << c.p.x << "," << c.p.y;
    }
    panel->set_active(false);
    EXPECT_TRUE(driver::route_press(s, {540, 960}).tap);  // a closed panel is not in the way
}

// A small button's hit margin takes a press only from bare screen inside the canvas, and only as
// far as it reaches.
TEST(Pointer, AHitMarginTakesOnlyBareScreenBesideItsButton) {
    engine::Engine e;
    engine::Scene& s = e.make_test_scene();
    content::Ui ui{s};
    auto* canvas = full_canvas(s);
    // Wider than the canvas, as the window's bars would be if the tap control reached them.
    auto* tap = ui.rect(canvas, names::TAP_AREA, {0.5f, 0.5f}, {0, 0}, {1400, engine::Canvas::HEIGHT});
    content::Ui::button(tap, nullptr);
    auto button = [&](const char* name, glm::vec2 at, float margin) {
        auto* b = ui.rect(canvas, name, {0, 0}, at, {100, 100});
        content::Ui::image(b, {1, 1, 1, 1});
        content::Ui::button(b, nullptr);
        if (margin > 0.f) b->add_component<ui::hit_margin>()->units = margin;
        return b;
    };
    auto* small = button("small", {300, 1000}, 24);
    auto* wide = button("wide", {50, 1500}, 500);  // asks for more than a margin may take
    auto* near = button("near", {440, 1000}, 24);  // 40 units right of "small": the margins meet
    button("plain", {300, 500}, 0);
    auto* panel = ui.rect(canvas, "panel", {0, 0}, {300, 880}, {300, 100});
    content::Ui::image(panel, {0, 0, 0, 1});
    content::Ui::text(ui.rect(canvas, "words", {0, 0}, {230, 1000}, {40, 40}), "3", 30);
    button("hidden", {800, 1000}, 24);
    auto* cover = ui.rect(canvas, "cover", {0, 0}, {800, 1000}, {110, 110});
    content::Ui::image(cover, {0, 0, 0, 1});

    struct Case {
        glm::vec2 p;
        engine::GameObject* button;
        bool tap;
    };
    const Case cases[] = {
        {{300, 1070}, small, false},     // 20 units above its edge
        {{300, 1076}, nullptr, true},    // 26 above: past the margin
        {{366, 1060}, small, false},     // in the corner of the grown rectangle
        {{385, 1000}, near, false},      // between two margins: the nearer button's
        {{365, 1000}, small, false},
        {{300, 928}, nullptr, false},    // a panel under the margin keeps its press
        {{235, 1000}, nullptr, true},    // a text in the margin stays a tap
        {{50, 1576}, nullptr, true},     // a margin is never wider than 24
        {{50, 1570}, wide, false},
        {{-10, 1500}, nullptr, true},    // off the canvas: the bars are no margin
        {{300, 440}, nullptr, true},     // a button without a margin takes only its face
        {{800, 1070}, nullptr, true},    // a covered button has no margin
    };
    for (const auto& c : cases) {
        auto t = driver::route_press(s, c.p);
        EXPECT_EQ(t.button, c.button) << c.p.x << "," << c.p.y;
        EXPECT_EQ(t.tap, c.tap) << c.p.x << "," << c.p.y;
    }
    // Through the pointer, a press in the margin acts on the button as a press on its face does.
    int pressed = 0;
    small->get_component<engine::Button>()->on_click = [&] { ++pressed; };
    driver::Pointer pointer(e);
    EXPECT_TRUE(pointer.press({300, 1070}));
    EXPECT_EQ(pressed, 1);
}

// The one press path on the whole game, as the headless driver and the window use it.
#include <filesystem>
#include <unistd.h>
#include "core/tap_manager.h"
#include "driver/game_app.h"
#include "driver/house_ads.h"
#include "engine/log.h"
#include "ui/scene_names.h"

namespace {

struct PressPath : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("irontap-press-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<driver::GameApp> game;
    void SetUp() override {
        std::filesystem::remove_all(dir);
        driver::Options o;
        o.data_dir = dir.string();
        o.consented = true;
        o.clock = "2026-06-01T12:00:00";
        game = std::make_unique<driver::GameApp>(o, true);
        frames(40);  // the gate passes on; the ad client initialises and the banner shows
        engine::clear_captured_log();
    }
    void TearDown() override {
        game.reset();
        std::filesystem::remove_all(dir);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game->frame(1.0 / 30);
    }
    engine::Scene& scene() { return *game->engine().scene(); }
    bool open(const char* name) { return scene().find(name) != nullptr; }
    static glm::vec2 centre(const engine::GameObject* o) {
        auto r = engine::ui_rect(o);
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    glm::vec2 centre(const char* path) { return centre(engine::find_path(scene(), path)); }
    static bool tap_pending() { return core::tap_manager::instance()->tap_pending(); }
    // The last warning, or "".
    static std::string warning() {
        auto log = engine::captured_log();
        return log.empty() ? "" : log.back().message;
    }
};

}  // namespace

TEST_F(PressPath, AButtonActsOnReleaseOverItself) {
    auto& pointer = game->pointer();
    const glm::vec2 load = centre(names::path::LOAD_BUTTON);
    pointer.down(load);
    EXPECT_FALSE(open(names::LOAD_MENU)) << "nothing happens until the release";
    EXPECT_EQ(pointer.held(), engine::find_path(scene(), names::path::LOAD_BUTTON));
    EXPECT_FALSE(pointer.up(load + glm::vec2(0, 400)));
    EXPECT_FALSE(open(names::LOAD_MENU)) << "released off the button: no press";
    EXPECT_TRUE(pointer.press(load));
    EXPECT_TRUE(open(names::LOAD_MENU));
    EXPECT_FALSE(tap_pending()) << "a press on a button is not a tap";
}

// Presses between two frames meet what stands there after the presses before them: a button that
// acted may have opened or closed a panel, and so may code run between them.
TEST_F(PressPath, EachPressMeetsWhatTheOnesBeforeItLeft) {
    auto& pointer = game->pointer();
    const glm::vec2 load = centre(names::path::LOAD_BUTTON);
    ASSERT_TRUE(pointer.press(load));
    ASSERT_TRUE(open(names::LOAD_MENU));
    const glm::vec2 close = centre(names::path::LOAD_CLOSE);
    EXPECT_TRUE(pointer.press(close)) << "the panel the press before opened";
    EXPECT_FALSE(open(names::LOAD_MENU));
    // Closed again: the press reaches the gold button the panel stood over.
    EXPECT_EQ(pointer.describe(close), "\"game.canvas/gold.button\"");
    EXPECT_TRUE(pointer.press(close));
    engine::GameObject* menu = nullptr;
    for (auto* o : scene().objects())
        if (o->name() == names::LOAD_MENU) menu = o;
    ASSERT_NE(menu, nullptr);
    menu->set_active(true);  // shown by code between two presses
    EXPECT_TRUE(pointer.press(close));
    EXPECT_FALSE(open(names::LOAD_MENU));
}

TEST_F(PressPath, TheBannerAndTheFullScreenAdsAreNotTaps) {
    ASSERT_TRUE(services::AdClient::current().banner_visible());
    auto& pointer = game->pointer();
    pointer.press({540, 75});
    EXPECT_FALSE(tap_pending()) << "a press on the banner ad";
    EXPECT_TRUE(game->click(names::TAP_AREA));
    EXPECT_TRUE(tap_pending()) << "the tap control is pressed where it can be seen";
    frames(1);

    auto& ad = services::AdClient::current().create_interstitial("unit");
    ad.load();
    frames(2);
    ASSERT_TRUE(ad.is_ready());
    ad.show();
    frames(1);
    game->tap(1);
    pointer.press({540, 960});
    EXPECT_FALSE(tap_pending()) << "nothing behind the ad takes a press";
    EXPECT_NE(warning().find("tap"), std::string::npos) << warning();
    const auto close = driver::house_ads::close_rect();
    const glm::vec2 x{close.x + close.w / 2, close.y + close.h / 2};
    EXPECT_FALSE(pointer.press(x)) << "too soon to close";
    frames(61);
    pointer.down(x);
    EXPECT_NE(services::AdClient::current().showing(), nullptr);
    EXPECT_TRUE(pointer.up(x));
    EXPECT_EQ(services::AdClient::current().showing(), nullptr);
}

TEST_F(PressPath, AClickPressesWhatAPlayerWouldPressThere) {
    ASSERT_TRUE(game->click(names::path::LOAD_BUTTON));
    ASSERT_TRUE(open(names::LOAD_MENU));
    // The load panel stands over the middle of the screen.
    ASSERT_TRUE(engine::ui_rect(scene().find(names::LOAD_MENU)).contains(540, 960));
    EXPECT_FALSE(game->click(names::TAP_AREA));
    EXPECT_FALSE(tap_pending()) << "the panel covers the middle of the tap control";
    EXPECT_NE(warning().find("load.menu"), std::string::npos) << warning();

    engine::clear_captured_log();
    EXPECT_FALSE(game->click(names::path::UPGRADES_CLOSE));
    EXPECT_NE(warning().find("found nothing"), std::string::npos) << warning();
    EXPECT_TRUE(open(names::LOAD_MENU)) << "a closed panel's button presses nothing at all";
    ASSERT_TRUE(game->click(names::path::UPGRADE_BUTTON));
    // Below player level 4 the lock-in rows are hidden.
    EXPECT_FALSE(game->click("upgrades.menu/upgrades.list/4/button"));
    EXPECT_NE(warning().find("hidden"), std::string::npos) << warning();
}
