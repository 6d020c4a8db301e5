// The consent gate: the dialog until accepted, the game one second after, at once on later starts.
#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>
#include "content/scenes.h"
#include "driver/pointer.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/web.h"
#include "services/build_settings.h"
#include "ui/scene_names.h"

namespace fs = std::filesystem;

namespace {

// Runs the consent scene in a real engine with its own data directory and presses its buttons
// through the pointer. start() builds the engine, stores a consent value if one is given and loads
// the gate; the test then steps frames and looks at which scene is loaded. Links go to a recording
// function instead of a browser.
struct Gate : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("irontap-gate-" + std::to_string(::getpid()));
    std::vector<std::string> opened;
    engine::UrlOpener previous;
    void SetUp() override {
        fs::remove_all(dir);
        // The function captures the fixture, so TearDown must put the previous one back before the
        // fixture is destroyed.
        previous = engine::set_url_opener([this](const std::string& u) {
            opened.push_back(u);
            return true;
        });
        services::BuildSettings::current() = services::BuildSettings();
    }
    void TearDown() override {
        engine::set_url_opener(previous);
        fs::remove_all(dir);
    }
    // A negative value stores nothing, which is a first start; zero is stored like any other
    // value. It is stored before the gate scene loads, so the gate finds it there.
    std::unique_ptr<engine::Engine> start(int stored = -1) {
        auto e = std::make_unique<engine::Engine>();
        e->set_data_dir(dir);
        if (stored >= 0) e->prefs().set_int("GDPR", stored);
        content::register_scenes(*e);
        e->load_scene_now(content::GATE_SCENE);
        return e;
    }
    // A player's press on the button, through the routing a mouse's takes.
    static bool press(engine::Engine& e, const char* path) { return driver::Pointer(e).click(path); }
};

}  // namespace

TEST_F(Gate, FirstStartShowsTheDialogAndLoadsTheGameASecondAfterAccept) {
    auto e = start();
    e->frame(1.0 / 30);
    ASSERT_EQ(e->scene()->build_index(), content::GATE_SCENE);
    ASSERT_NE(e->scene()->find(names::CONSENT_CANVAS), nullptr);

    EXPECT_TRUE(press(*e, names::path::CONSENT_PRIVACY));
    EXPECT_TRUE(press(*e, names::path::CONSENT_TC));
    EXPECT_TRUE(press(*e, names::path::CONSENT_COOKIES));
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], services::BuildSettings::current().get("privacy_policy_url"));
    e->frame(1.0 / 30);
    EXPECT_NE(e->scene()->find(names::CONSENT_CANVAS), nullptr) << "links leave the dialog open";

    EXPECT_TRUE(press(*e, names::path::CONSENT_ACCEPT));
    // The dialog goes within the press itself, with no frame run in between, and the consent is
    // already stored.
    EXPECT_EQ(e->scene()->find(names::CONSENT_CANVAS), nullptr);
    EXPECT_EQ(e->prefs().get_int("GDPR"), 1);
    int frames = 0;
    // The limit of 100 frames ends the loop if the game never loads, and the count below then
    // fails.
    while (e->scene()->build_index() == content::GATE_SCENE && frames < 100) {
        e->frame(1.0 / 30);
        ++frames;
    }
    EXPECT_EQ(frames, 30);  // one second at 30 fps; the load happens at the end of that frame
    EXPECT_EQ(e->scene()->build_index(), content::GAME_SCENE);
}

// Only a stored 1 skips the dialog, and the game scene is then loaded by the end of the first
// frame. Both 2 and 0 are treated as no consent.
TEST_F(Gate, StoredConsentDecidesTheStart) {
    struct Case {
        int stored;
        bool dialog;
    };
    for (Case c : {Case{1, false}, Case{2, true}, Case{0, true}}) {
        auto e = start(c.stored);
        e->frame(1.0 / 30);
        EXPECT_EQ(e->scene()->build_index() == content::GATE_SCENE, c.dialog) << c.stored;
        if (c.dialog) {
            EXPECT_NE(e->scene()->find(names::CONSENT_CANVAS), nullptr);
        }
        fs::remove_all(dir);
    }
}
