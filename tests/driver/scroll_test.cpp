// A panel's list that larger text makes taller than its panel scrolls: by the wheel, a drag and the
// arrow keys, all as the window's input arrives (game actions), never cutting a row or laying one
// over another; at the smallest text nothing moves.
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include "driver/focus.h"
#include "engine/scene.h"
#include "tests/driver/game_fixture.h"
#include "ui/scene_names.h"
#include "ui/scroll_view.h"
#include "ui/settings_manager.h"

namespace {

struct Scroll : GameFixture {
    void start_at(int text_size) {
        std::filesystem::create_directories(root / "data");
        std::ofstream(root / "data" / "prefs.json") << nlohmann::json{{"text_size", text_size}}.dump();
        start();
        ASSERT_TRUE(game->click(names::path::SETTINGS_BUTTON));
        frames(1);
    }
    void act(driver::ActionKind kind, const std::string& key = {}, glm::vec2 at = {}) {
        driver::Action a;
        a.kind = kind;
        a.target = key;
        a.x = at.x;
        a.y = at.y;
        game->apply(a);
    }
    engine::GameObject* panel() { return engine::find_path(*game->engine().scene(), names::SETTINGS_MENU); }
    // The rows on screen, each checked to lie whole between the title and the lower buttons and
    // clear of the others.
    std::vector<std::string> rows_shown() {
        std::vector<std::string> shown;
        const engine::UiRect p = engine::ui_rect(panel());
        std::vector<engine::UiRect> seen;
        for (auto* r : panel()->children()) {
            if (r->name().find(".row") == std::string::npos || !r->active_in_hierarchy()) continue;
            const engine::UiRect b = engine::ui_rect(r);
            EXPECT_LE(b.y + b.h, p.y + p.h - 130.f) << r->name() << " reaches the title";
            EXPECT_GE(b.y, p.y + 148.f) << r->name() << " reaches the lower buttons";
            for (const auto& o : seen) EXPECT_TRUE(b.y >= o.y + o.h || b.y + b.h <= o.y) << r->name() << " overlaps";
            seen.push_back(b);
            shown.push_back(r->name());
        }
        return shown;
    }
};

TEST_F(Scroll, TheWheelShowsEveryRowAtTheLargestTextAndNothingMovesAtTheSmallest) {
    for (int k : {2, 0}) {
        SCOPED_TRACE(k);
        start_at(k);
        const auto first = rows_shown();
        std::set<std::string> all(first.begin(), first.end());
        for (int i = 0; i < 12; ++i) {
            act(driver::ActionKind::key, "Scroll down");
            for (const auto& r : rows_shown()) all.insert(r);
        }
        EXPECT_EQ(all.size(), 9u) << "every row seen";
        if (k == 0) EXPECT_EQ(rows_shown(), first) << "all of them at once, unmoved";
        else EXPECT_LT(first.size(), 9u) << "larger text, too many rows to show at once";
        for (int i = 0; i < 12; ++i) act(driver::ActionKind::key, "Scroll up");
        EXPECT_EQ(rows_shown(), first) << "back at the top";
    }
}

TEST_F(Scroll, ACardOverTheListHoldsItStill) {
    start_at(2);
    const auto first = rows_shown();
    ui::settings_manager::instance()->ask_quit();  // the question before quitting, over the panel
    frames(1);
    act(driver::ActionKind::key, "Scroll down");
    act(driver::ActionKind::down, {}, {540, 700});
    act(driver::ActionKind::up, {}, {540, 1300});
    EXPECT_EQ(rows_shown(), first);
}

TEST_F(Scroll, ADragMovesTheListAndAPressThatWobblesDoesNot) {
    start_at(2);
    const auto first = rows_shown();
    auto drag = [&](float from, float to) {
        act(driver::ActionKind::down, {}, {540, from});
        act(driver::ActionKind::up, {}, {540, to});
        frames(1);
    };
    drag(900, 930);  // a press that wobbled: a tap on the panel, nothing scrolls
    EXPECT_EQ(rows_shown(), first);
    drag(700, 1300);  // the finger goes up, the list follows it
    EXPECT_NE(rows_shown(), first);
    EXPECT_TRUE(panel()->active_self()) << "a drag presses nothing that closes the panel";
    drag(1300, 700);
    EXPECT_EQ(rows_shown(), first);
    // While the pointer moves, the list follows it a row at a time, before it comes up.
    act(driver::ActionKind::down, {}, {540, 700});
    act(driver::ActionKind::move, {}, {540, 730});
    EXPECT_EQ(rows_shown(), first) << "a wobble";
    act(driver::ActionKind::move, {}, {540, 900});
    const auto one_row = rows_shown();
    EXPECT_NE(one_row, first);
    EXPECT_EQ(one_row.front(), first[1]) << "one row up";
    act(driver::ActionKind::up, {}, {540, 910});
    EXPECT_EQ(rows_shown(), one_row) << "coming up where it was, it stays";
}

TEST_F(Scroll, TheArrowsReachEveryRowsButtonsScrollingTheListToThem) {
    start_at(2);
    std::set<std::string> rows;
    act(driver::ActionKind::key, "Tab");
    for (int i = 0; i < 40; ++i) {
        const auto* f = game->focused();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->active_in_hierarchy()) << engine::full_path(*f) << " focused out of sight";
        for (const auto* o = f; o; o = o->parent())
            if (o->parent() == panel() && o->name().find(".row") != std::string::npos) rows.insert(o->name());
        act(driver::ActionKind::key, "Down");
    }
    EXPECT_EQ(rows.size(), 9u);
}

TEST_F(Scroll, TheArrowsMoveAListThatHoldsNoButtons) {
    start_at(2);
    game->click(names::path::SETTINGS_CLOSE);
    ASSERT_TRUE(game->click(names::path::HELP_BUTTON));
    auto* keys = engine::find_path(*game->engine().scene(), names::HELP_MENU);
    ASSERT_NE(keys, nullptr);
    auto* list = keys->get_component<ui::scroll_view>();
    ASSERT_NE(list, nullptr);
    auto last_shown = [&] { return list->rows.back().row->active_self(); };
    EXPECT_FALSE(last_shown()) << "larger text: the last line starts out of view";
    for (int i = 0; i < 12; ++i) act(driver::ActionKind::key, "Down");
    EXPECT_TRUE(last_shown());
    EXPECT_FALSE(keys->find_child("key0")->active_self());
}

}  // namespace
