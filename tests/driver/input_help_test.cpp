// The help panel follows the player's last input: a finger's press shows the gestures alone, a key
// brings the keys back, and a front-end with its own keyboard shows both after a touch.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "driver/script.h"
#include "engine/ui.h"
#include "tests/driver/game_fixture.h"
#include "ui/scene_names.h"

namespace path = names::path;

namespace {
struct InputHelp : GameFixture {
    engine::GameObject* find(const std::string& p) { return engine::find_path(*game->engine().scene(), p); }
    // A press at the centre of `p`, by the pointer `id`, as the window's touches and mouse make.
    void press(const std::string& p, std::int64_t id) {
        auto* o = find(p);
        ASSERT_NE(o, nullptr) << p;
        const engine::UiRect r = engine::ui_rect(o);
        for (auto kind : {driver::ActionKind::down, driver::ActionKind::up}) {
            driver::Action a;
            a.kind = kind;
            a.x = r.x + r.w / 2;
            a.y = r.y + r.h / 2;
            a.pointer = id;
            game->apply(a);
        }
        frames(1);
    }
    // Every shown row within the panel's bottom edge.
    void rows_inside() {
        const float bottom = engine::ui_rect(find(names::HELP_MENU)).y;
        for (auto* r : find(names::HELP_MENU)->children()) {
            if (r->active_self()) {
                EXPECT_GE(engine::ui_rect(r).y, bottom) << r->name();
            }
        }
    }
    // The shown rows' first column, top to bottom, and the title.
    std::vector<std::string> shown() {
        std::vector<std::string> out{find(names::HELP_MENU)->find_child("title")->get_component<engine::TextLabel>()->text};
        std::vector<std::pair<float, std::string>> rows;
        for (auto* r : find(names::HELP_MENU)->children())
            if (r->active_self() && r->find_child("keys"))
                rows.push_back({engine::ui_rect(r).y, r->find_child("keys")->get_component<engine::TextLabel>()->text});
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& [y, t] : rows) out.push_back(t);
        return out;
    }
};

const std::vector<std::string> GESTURES{"tap anywhere", "tap a button", "GOLD", "X"};
}  // namespace

TEST_F(InputHelp, ATouchShowsTheGesturesAndAKeyBringsTheKeysBack) {
    start();
    press(path::HELP_BUTTON, 3);  // a finger
    std::vector<std::string> touch{"HELP"};
    touch.insert(touch.end(), GESTURES.begin(), GESTURES.end());
    EXPECT_EQ(shown(), touch);
    rows_inside();

    game->key("Escape");
    frames(1);
    ASSERT_EQ(find(names::HELP_MENU), nullptr);
    game->key("H");
    frames(1);
    const auto keys = shown();
    ASSERT_GT(keys.size(), 3u);
    EXPECT_EQ(keys[0], "KEYS");
    EXPECT_EQ(keys[1], "Tab, Shift+Tab");

    // The keyboard was used: a touch now shows the gestures, then the keys, all inside the panel.
    press(path::HELP_CLOSE, 3);
    press(path::HELP_BUTTON, 4);
    const auto both = shown();
    ASSERT_EQ(both.size(), keys.size() + GESTURES.size());
    EXPECT_EQ(both[0], "HELP");
    EXPECT_EQ(std::vector<std::string>(both.begin() + 1, both.begin() + 5), GESTURES);
    EXPECT_EQ(both[5], "Tab, Shift+Tab");
    rows_inside();

    // The mouse is no touch: the keys alone again.
    press(path::HELP_CLOSE, driver::Pointer::MOUSE);
    press(path::HELP_BUTTON, driver::Pointer::MOUSE);
    EXPECT_EQ(shown(), keys);
}

TEST_F(InputHelp, AKeyboardOfItsOwnKeepsTheKeysAfterATouch) {
    start();
    game->keyboard_present();
    press(path::HELP_BUTTON, 0);
    const auto both = shown();
    EXPECT_EQ(both.size(), 1 + GESTURES.size() + game->key_bindings().help().size());
    EXPECT_EQ(both[0], "HELP");
}
