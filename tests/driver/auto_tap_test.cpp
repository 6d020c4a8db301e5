// Auto-tap, set on the settings panel and played as a player plays it: held on the tap control (or
// turned on and off by a press on it), it gives what a player tapping at its rate gets; it waits
// behind a panel and a card; the setting survives a restart.
#include <gtest/gtest.h>
#include <optional>
#include "core/statistics.h"
#include "tests/driver/game_fixture.h"
#include "ui/scene_names.h"
#include "ui/settings_manager.h"

namespace path = names::path;
using services::AutoTapMode;

namespace {

constexpr int FPS = 30;

struct Outcome {
    double taps, reps, cash;
    float stamina;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "taps " << o.taps << ", repetitions " << o.reps << ", cash " << o.cash << ", stamina " << o.stamina;
}

struct AutoTapGame : GameFixture {
    ui::settings_manager& settings() { return *ui::settings_manager::instance(); }
    void click(const char* p) { ASSERT_TRUE(game->click(p)) << p; }
    // Opens the settings, presses the auto-tap button `mode_presses` times and the rate's - or +
    // until the rate is `rate`, and closes the panel.
    void set_up(int mode_presses, int rate) {
        click(path::SETTINGS_BUTTON);
        frames(1);
        for (int i = 0; i < mode_presses; ++i) click(path::SETTINGS_AUTO_TAP);
        for (int r = settings().auto_tap_rate; r < rate; ++r) click(path::SETTINGS_AUTO_TAP_FASTER);
        for (int r = settings().auto_tap_rate; r > rate; --r) click(path::SETTINGS_AUTO_TAP_SLOWER);
        ASSERT_EQ(settings().auto_tap_rate, rate);
        click(path::SETTINGS_CLOSE);
        frames(1);
    }
    // A point on the screen where a press meets the tap control.
    glm::vec2 tap_point() {
        for (float y = 960; y > 300; y -= 40)
            for (float x : {540.f, 400.f, 700.f})
                if (game->pointer().describe({x, y}) == "the tap control") return {x, y};
        ADD_FAILURE() << "no point of the tap control is seen";
        return {540, 960};
    }
    Outcome outcome() {
        auto* st = core::statistics::instance();
        return {st->taps, st->repetitions, gm().current_cash, gm().current_stamina};
    }
    double taps() { return core::statistics::instance()->taps; }
    std::string toast() {
        auto* t = game->engine().scene()->find(names::TOAST_MENU);
        auto labels = t ? t->get_components_in_children<engine::TextLabel>(true) : std::vector<engine::TextLabel*>{};
        return labels.empty() ? "(no toast)" : labels.front()->text;
    }
    // A player tapping at `rate`: a tap now and one at each frame where another period has passed.
    void script_taps(int rate, int seconds) {
        for (int k = 0; k < seconds * FPS; ++k) {
            if (k == 0 || k * rate / FPS > (k - 1) * rate / FPS) game->tap(1);
            frames(1);
        }
    }
};

}  // namespace

TEST_F(AutoTapGame, HeldItTapsAsAPlayerTappingAtItsRate) {
    struct Case {
        int rate;
        bool keys;  // held by Space or Enter rather than the mouse
    };
    for (const Case c : {Case{2, false}, Case{4, true}, Case{6, false}}) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        start("script" + std::to_string(c.rate));
        set_up(0, c.rate);
        script_taps(c.rate, 60);
        const Outcome by_hand = outcome();

        start("held" + std::to_string(c.rate));
        set_up(1, c.rate);
        ASSERT_EQ(settings().auto_tap, AutoTapMode::while_held);
        const glm::vec2 p = tap_point();
        if (c.keys) ASSERT_TRUE(game->pointer().tap_key_down());
        else game->pointer().down(p);
        frames(60 * FPS);
        if (c.keys) game->pointer().tap_key_up();
        else game->pointer().up(p);
        EXPECT_EQ(outcome(), by_hand);
        EXPECT_GT(by_hand.reps, 0.0);
        const double after = taps();
        frames(3 * FPS);
        EXPECT_EQ(taps(), after) << "let go, it stops";
    }
}

TEST_F(AutoTapGame, OnOffStartsAtOnePressAndStopsAtTheNext) {
    start("script");
    set_up(0, 4);
    script_taps(4, 60);
    game->tap(1);
    frames(3 * FPS);
    const Outcome by_hand = outcome();

    start("switch");
    set_up(2, 4);
    ASSERT_EQ(settings().auto_tap, AutoTapMode::on_off);
    game->tap(1);  // a press and its release: it goes on
    EXPECT_TRUE(game->pointer().auto_tapping());
    EXPECT_EQ(toast(), "auto-tap on");
    frames(60 * FPS);
    game->tap(1);
    EXPECT_FALSE(game->pointer().auto_tapping());
    EXPECT_EQ(toast(), "auto-tap off");
    frames(3 * FPS);
    EXPECT_EQ(outcome(), by_hand);
}

TEST_F(AutoTapGame, NoTapBehindAPanelOrACard) {
    struct Case {
        const char* what;
        std::vector<const char*> open, close;
    };
    const Case cases[] = {
        {"the settings panel", {path::SETTINGS_BUTTON}, {path::SETTINGS_CLOSE}},
        {"the reset card", {path::SETTINGS_BUTTON, path::SETTINGS_SAVES, path::SAVES_RESET}, {path::RESET_KEEP, path::SAVES_CLOSE, path::SETTINGS_CLOSE}},
    };
    start();
    set_up(2, 6);
    game->tap(1);
    frames(FPS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* p : c.open) click(p), frames(1);
        const double before = taps();
        frames(5 * FPS);
        EXPECT_EQ(taps(), before) << "it waits while " << c.what << " holds the screen";
        EXPECT_TRUE(game->pointer().auto_tapping());
        for (const char* p : c.close) click(p), frames(1);
        frames(FPS);
        EXPECT_GE(taps(), before + 5) << "and goes on once it is closed";
    }
}

TEST_F(AutoTapGame, TheSettingIsSavedAndOffByDefault) {
    start();
    EXPECT_EQ(settings().auto_tap, AutoTapMode::off);
    EXPECT_EQ(settings().auto_tap_rate, 4);
    const glm::vec2 p = tap_point();
    game->pointer().down(p);
    frames(2 * FPS);
    game->pointer().up(p);
    EXPECT_EQ(taps(), 1.0) << "off: a press is one tap";

    set_up(1, 2);
    auto label = [&](const char* row, const char* child) {
        engine::GameObject* menu = engine::find_path(*game->engine().scene(), names::SETTINGS_MENU);
        auto* o = menu ? menu->find_child(row) : nullptr;
        o = o ? o->find_child(child) : nullptr;
        if (o && o->find_child("label")) o = o->find_child("label");
        auto* t = o ? o->get_component<engine::TextLabel>() : nullptr;
        return t ? t->text : std::string("(none)");
    };
    start();  // the same data directory: a restart
    EXPECT_EQ(settings().auto_tap, AutoTapMode::while_held);
    EXPECT_EQ(settings().auto_tap_rate, 2);
    click(path::SETTINGS_BUTTON);
    frames(1);
    EXPECT_EQ(label(names::AUTO_TAP_ROW, names::ROW_BUTTON), "while held");
    EXPECT_EQ(label(names::AUTO_TAP_ROW, "value"), "2/s");
    click(path::SETTINGS_AUTO_TAP_SLOWER);
    EXPECT_EQ(settings().auto_tap_rate, 2) << "2 is the least";
    for (int i = 0; i < 6; ++i) click(path::SETTINGS_AUTO_TAP_FASTER);
    EXPECT_EQ(settings().auto_tap_rate, 6) << "6 is the most";
}
