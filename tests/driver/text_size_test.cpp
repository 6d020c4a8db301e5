// The text size setting: chosen with the settings panel's button, kept in prefs.json, and applied to
// the texts of the HUD, the panels and the cards, never to the words in the 3D scene.
#include <gtest/gtest.h>
#include <fstream>
#include "tests/driver/game_fixture.h"
#include "ui/scene_names.h"
#include "ui/settings_manager.h"

namespace {
namespace path = names::path;

struct TextSize : GameFixture {
    float size(const std::string& p) {
        // Hidden ones too, by the end of their full path.
        std::string end(1, '/');
        end.append(p);
        engine::TextLabel* t = nullptr;
        for (auto* o : game->engine().scene()->objects()) {
            std::string full(1, '/');
            full.append(engine::full_path(*o));
            if (full.size() >= end.size() && full.compare(full.size() - end.size(), end.size(), end) == 0)
                t = o->get_component<engine::TextLabel>();
        }
        EXPECT_NE(t, nullptr) << p;
        return t ? t->font_size : 0.f;
    }
    std::string label() {
        auto* o = engine::find_path(*game->engine().scene(), std::string(path::SETTINGS_TEXT_SIZE) + "/label");
        return o ? o->get_component<engine::TextLabel>()->text : "(none)";
    }
};

TEST_F(TextSize, TheSettingsButtonGrowsEveryTextOfTheUiAndIsKeptAcrossARestart) {
    start();
    // Hidden elements count too: a panel opened later shows at the size chosen.
    struct Row {
        const char* text;
        float at_100, at_125, at_150;
    };
    const Row rows[] = {
        {names::GOAL_TEXT, 40, 50, 60},                                   // the HUD
        {"upgrades.menu/upgrades.list/power.row/deets.txt", 38, 47.5f, 57},  // a panel
        {"upgrades.menu/upgrades.list/power.row/title.txt", 42, 52.5f, 63},  // in a taller row
        {"welcome.card/title.text", 76, 95, 114},                         // a card
        {"welcome.card/away.text", 48, 60, 72},                           // its lines take two lines each
        {"settings.menu/report.row/name", 46, 57.5f, 69},                 // so do the settings rows' names
        {"reps.text/value", 88, 110, 110},                                // grows only as far as its room
        {"3d.text.effect", 36, 36, 36},                                   // the 3D scene's words stay
    };
    auto sizes_are = [&](int k) {
        for (const Row& r : rows) EXPECT_EQ(size(r.text), k == 0 ? r.at_100 : k == 1 ? r.at_125 : r.at_150) << r.text;
    };
    sizes_are(0);
    ASSERT_TRUE(game->click(path::SETTINGS_BUTTON));
    frames(1);
    EXPECT_EQ(label(), "100%");
    ASSERT_TRUE(game->click(path::SETTINGS_TEXT_SIZE));
    frames(1);
    EXPECT_EQ(label(), "125%");
    sizes_are(1);
    ASSERT_TRUE(game->click(path::SETTINGS_TEXT_SIZE));
    frames(1);
    EXPECT_EQ(label(), "150%");
    sizes_are(2);

    start();  // the same data directory: a restart
    EXPECT_EQ(ui::settings_manager::instance()->text_size, 150);
    sizes_are(2);
    std::ifstream prefs(root / "data" / "prefs.json");
    EXPECT_EQ(nlohmann::json::parse(prefs).value("text_size", -1), 2);
    ASSERT_TRUE(game->click(path::SETTINGS_BUTTON));
    ASSERT_TRUE(game->click(path::SETTINGS_TEXT_SIZE));
    frames(1);
    EXPECT_EQ(label(), "100%") << "after the largest, the smallest again";
    sizes_are(0);
}

TEST_F(TextSize, TheConsentDialogTakesTheSizeChosenInAnEarlierGame) {
    // The gate has no settings: it reads what prefs.json holds, and without one stays at 100 %.
    for (int k : {-1, 0, 1, 2}) {
        SCOPED_TRACE(k);
        game.reset();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data");
        if (k >= 0) std::ofstream(root / "data" / "prefs.json") << nlohmann::json{{"text_size", k}}.dump();
        driver::Options o;
        o.data_dir = (root / "data").string();
        game = std::make_unique<driver::GameApp>(o, true);
        frames(3);
        const float want = k <= 0 ? 72.f : k == 1 ? 90.f : 108.f;
        EXPECT_EQ(size(std::string(names::CONSENT_CANVAS) + "/dialog/title"), want);
        EXPECT_EQ(size(std::string(names::ACCEPT_BUTTON) + "/label"), want / 72.f * 64.f);
        EXPECT_TRUE(game->click(names::ACCEPT_BUTTON)) << "still pressed where it is drawn";
    }
}

}  // namespace
