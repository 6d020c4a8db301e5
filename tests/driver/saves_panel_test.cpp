// The saved-game panel as a player uses it: export to the clipboard and paste back, a damaged
// code that changes nothing, a reset behind its card, and the backups listed with their age and
// restored.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <tuple>
#include "core/game_manager.h"
#include "core/statistics.h"
#include "tests/driver/game_fixture.h"
#include "engine/ui.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"
#include "services/game_services.h"
#include "services/save_tools.h"
#include "ui/settings_manager.h"

namespace fs = std::filesystem;
namespace path = names::path;

namespace {
struct SavesPanel : GameFixture {
    ui::settings_manager& settings() { return *ui::settings_manager::instance(); }
    std::string text(const std::string& p) {
        auto* o = engine::find_path(*game->engine().scene(), p);
        return o ? o->get_component<engine::TextLabel>()->text : "<not on screen>";
    }
    void open_panel() {
        frames(12);  // a toast dropping from under the counter bar passes over the settings button
        // The settings panel, when it is open already, stands over its own button.
        if (!engine::find_path(*game->engine().scene(), names::SETTINGS_MENU)) {
            ASSERT_TRUE(game->click(path::SETTINGS_BUTTON));
        }
        ASSERT_TRUE(game->click(path::SETTINGS_SAVES));
    }
    std::string clipboard() {
        std::string got;
        game->engine().clipboard().read([&](std::optional<std::string> t) { got = t.value_or(""); });
        return got;
    }
};
}  // namespace

TEST_F(SavesPanel, ExportAndPasteRoundTripAndADamagedCodeChangesNothing) {
    start();
    gm().current_cash = 1234;
    open_panel();
    ASSERT_TRUE(game->click(path::SAVES_EXPORT));
    const std::string code = clipboard();
    ASSERT_EQ(code.rfind("irontap-1-", 0), 0u) << code;
    EXPECT_EQ(text("saves.menu/message").rfind("Copied to the clipboard: irontap-1-", 0), 0u);

    gm().current_cash = 5;
    ASSERT_TRUE(game->click(path::SAVES_PASTE));
    frames(2);  // the game reloads from the code
    EXPECT_EQ(gm().current_cash, 1234);
    frames(1);
    EXPECT_EQ(text("toast.menu/text"), "Imported the saved game.");

    for (const char* bad : {"irontap-1-AAAA-00000000", "hello", ""}) {
        gm().current_cash = 77;
        game->engine().clipboard().write(bad);
        open_panel();
        ASSERT_TRUE(game->click(path::SAVES_PASTE));
        frames(2);
        EXPECT_EQ(gm().current_cash, 77) << bad;
        EXPECT_TRUE(settings().saves_menu->active_self()) << "no reload: " << bad;
        EXPECT_FALSE(text("saves.menu/message").empty()) << bad;
        game->click(path::SAVES_CLOSE);
    }
}

TEST_F(SavesPanel, AResetAsksFirstAndKeepsTheSettings) {
    start();
    gm().current_cash = 900;
    core::statistics::instance()->taps = 50;
    game->click(path::SETTINGS_BUTTON);
    game->click(path::SETTINGS_SOUND);  // a setting that must outlive the reset
    game->click(path::SETTINGS_SAVES);
    ASSERT_TRUE(game->click(path::SAVES_RESET));
    ASSERT_TRUE(settings().reset_card->active_self());
    EXPECT_FALSE(game->pointer().tap(1)) << "the card holds the screen";
    ASSERT_TRUE(game->click(path::RESET_KEEP));
    frames(2);
    EXPECT_EQ(gm().current_cash, 900);

    game->click(path::SAVES_RESET);
    ASSERT_TRUE(game->click(path::RESET_YES));
    frames(2);
    EXPECT_EQ(gm().current_cash, 0);
    EXPECT_EQ(core::statistics::instance()->taps, 0);
    EXPECT_FALSE(settings().sound);
    EXPECT_EQ(game->engine().prefs().get_int("GDPR"), 1);
}

TEST_F(SavesPanel, BackupsAreListedWithTheirAgeAndRestore) {
    start();
    gm().current_cash = 100;
    game->quit();
    start();  // this start backs up the document it read
    game->engine().clock().shift(125);
    gm().current_cash = 1;
    open_panel();
    EXPECT_EQ(text("saves.menu/backups/backup0/when"), "start, 2 min ago");
    ASSERT_TRUE(game->click(path::SAVES_RESTORE_NEWEST));
    frames(2);
    EXPECT_EQ(gm().current_cash, 100);
    // The game restored over is a backup too, now the newest.
    open_panel();
    EXPECT_EQ(text("saves.menu/backups/backup0/when"), "before a change, just now");
}

// Beyond its rows the panel counts the older backups, so that none goes unmentioned.
TEST_F(SavesPanel, BackupsBeyondTheRowsAreCounted) {
    start();
    for (int i = 1; i <= 4; ++i) {
        gm().current_cash = 100 * i;
        game->quit();
        const std::string clock = "2026-06-01T12:0" + std::to_string(2 * i) + ":00";  // no welcome back
        start("data", clock.c_str());  // each start backs up the document it read
    }
    for (int i = 0; i < 2; ++i) {
        game->engine().clock().shift(60);  // a backup's name is its moment
        open_panel();
        ASSERT_TRUE(game->click(path::SAVES_RESTORE_NEWEST));  // and the game restored over, "before a change"
        frames(2);
    }
    open_panel();
    const std::size_t n = services::list_backups().size();
    ASSERT_GT(n, std::size_t(ui::settings_manager::BACKUP_ROWS));
    EXPECT_EQ(text("saves.menu/backups/more"), std::to_string(n - ui::settings_manager::BACKUP_ROWS) + " more, older");
    EXPECT_NE(text("saves.menu/backups/backup3/when"), "<not on screen>");
}

// The statistics and the saved game are reached from the settings, and their X goes back there.
TEST_F(SavesPanel, PanelsOpenedFromTheSettingsCloseBackToThem) {
    start();
    frames(12);
    ASSERT_TRUE(game->click(path::SETTINGS_BUTTON));
    for (auto [open, close, panel] : {std::tuple{path::SETTINGS_STATS, path::STATS_CLOSE, names::STATS_MENU},
                                      std::tuple{path::SETTINGS_SAVES, path::SAVES_CLOSE, names::SAVES_MENU}}) {
        ASSERT_TRUE(game->click(open)) << panel;
        EXPECT_NE(game->engine().scene()->find(panel), nullptr);
        EXPECT_EQ(game->engine().scene()->find(names::SETTINGS_MENU), nullptr);
        ASSERT_TRUE(game->click(close)) << panel;
        EXPECT_EQ(game->engine().scene()->find(panel), nullptr);
        EXPECT_NE(game->engine().scene()->find(names::SETTINGS_MENU), nullptr) << "back to the settings from " << panel;
    }
    ASSERT_TRUE(game->click(path::SETTINGS_CLOSE));
    EXPECT_EQ(game->engine().scene()->find(names::SETTINGS_MENU), nullptr);
}

TEST_F(SavesPanel, KeepForGoodShowsOnlyWhereAPageMayAskAndSaysTheAnswer) {
    start();
    open_panel();
    auto keep_shown = [&] {
        auto* o = engine::find_path(*game->engine().scene(), path::SAVES_KEEP);
        return o && o->active_in_hierarchy();
    };
    EXPECT_FALSE(keep_shown()) << "no page, no button";
    ASSERT_TRUE(game->click(path::SAVES_CLOSE));

    int asked = 0;
    services::game_services().ask_keep_storage = [&] { ++asked; };
    open_panel();
    // Beside the reset, neither covering the other.
    const engine::UiRect keep = engine::ui_rect(engine::find_path(*game->engine().scene(), path::SAVES_KEEP));
    const engine::UiRect reset = engine::ui_rect(engine::find_path(*game->engine().scene(), path::SAVES_RESET));
    EXPECT_TRUE(keep.x >= reset.x + reset.w || reset.x >= keep.x + keep.w);
    ASSERT_TRUE(game->click(path::SAVES_KEEP));
    EXPECT_EQ(asked, 1);
    settings().storage_answer(false);
    EXPECT_EQ(text("saves.menu/message"), "The browser refused: it may clear the saved game when space runs low.");
    services::game_services().ask_keep_storage = nullptr;  // kept: the page asks no more
    settings().storage_answer(true);
    EXPECT_EQ(text("saves.menu/message"), "The browser will keep the saved game.");
    EXPECT_FALSE(keep_shown());
    EXPECT_TRUE(game->click(path::SAVES_RESET));
}
