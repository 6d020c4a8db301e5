// Presses on the screen: buttons and panels own them; only the bare screen is a tap.
#include <gtest/gtest.h>
#include "driver/pointer.h"
#include "content/ui_builder.h"
#include "engine/engine.h"
#include "ui/scene_names.h"

TEST(Pointer, PressesGoToTheTopmostElementThatTakesThem) {
    engine::Engine e;
    engine::Scene& s = e.make_test_scene();
    content::Ui ui{s};
    auto* canvas = s.create("canvas");
    canvas->add_component<engine::Canvas>();
    canvas->add_component<engine::RectLayout>()->size = {engine::Canvas::WIDTH, engine::Canvas::HEIGHT};
    auto* tap = ui.fill_parent(canvas, names::TAP_AREA);
    content::Ui::button(tap, nullptr);
    auto* label = ui.rect(canvas, "label", {0.5f, 1}, {0, -100}, {600, 100});  // text only: not in the way
    content::Ui::text(label, "3/10 reps", 60);
    auto* panel = ui.rect(canvas, "panel", {0.5f, 0.5f}, {0, 0}, {800, 800});
    content::Ui::image(panel, {0, 0, 0, 1});
    auto* buy = ui.rect(panel, "buy", {0.5f, 0.5f}, {0, 0}, {200, 100});
    content::Ui::image(buy, {0, 1, 0, 1});
    content::Ui::button(buy, nullptr)->interactable = false;
    auto* hint = ui.rect(canvas, "hint", {0.5f, 0}, {0, 300}, {300, 300});
    content::Ui::image(hint, {1, 1, 1, 1})->blocks_pointer = false;

    struct Case {
        glm::vec2 p;
        engine::GameObject* button;
        bool tap;
    };
    const Case cases[] = {
        {{540, 960}, buy, false},      // a dimmed button still owns its press
        {{540, 700}, nullptr, false},  // inside the open panel, off the button
        {{540, 1820}, nullptr, true},  // over a text label: a tap
        {{540, 300}, nullptr, true},   // over a picture that lets presses through
        {{100, 100}, nullptr, true},
    };
    for (const auto& c : cases) {
        auto t = driver::route_press(s, c.p);
        EXPECT_EQ(t.button, c.button) << c.p.x << "," << c.p.y;
        EXPECT_EQ(t.tap, c.tap) << c.p.x << "," << c.p.y;
    }
    panel->set_active(false);
    EXPECT_TRUE(driver::route_press(s, {540, 960}).tap);  // a closed panel is not in the way
}
