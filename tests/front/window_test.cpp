// The window's input and lifecycle, with SDL events pushed as the system would send them.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <unistd.h>
#include "driver/recording.h"
#include "engine/files.h"
#include "engine/ui.h"
#include "front/front_ends.h"
#include "front/window.h"
#include "services/ad_client.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"

namespace fs = std::filesystem;

// The GL driver keeps allocations until the process ends; a sanitizer build should not call them
// leaks (the game's own code is leak-checked by the other tests).
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

struct Window : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("irontap-window-" + std::to_string(::getpid()));
    std::unique_ptr<front::GameWindow> win;
    void SetUp() override {
        fs::remove_all(dir);
        driver::Options o;
        o.data_dir = dir.string();
        o.consented = true;
        win = std::make_unique<front::GameWindow>(o);
        auto err = win->open(false);
        ASSERT_EQ(err, "") << err;
        steps(3);  // the gate passes on; the game scene starts
    }
    void TearDown() override {
        win.reset();
        fs::remove_all(dir);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) win->step(1.0 / 30);
    }
    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    static void window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    }
    static void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    // A press and its release at the same point, as a player's click.
    static void click(int x, int y) {
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        mouse(SDL_MOUSEBUTTONUP, x, y);
    }
    static void key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        push(e);
    }
    int stamps() {
        auto j = nlohmann::json::object();
        core_tap()->write_fields(j);
        return j["clickTimestamps"].get<int>();
    }
    engine::Component* core_tap() {
        for (auto* c : win->game().engine().scene()->components())
            if (c->kind() && std::string(c->kind()) == "tap_manager") return c;
        return nullptr;
    }
    engine::GameObject* find(const char* n) { return win->game().engine().scene()->find(n); }
};

}  // namespace

TEST_F(Window, FocusLossPausesAndSavesAndFocusResumes) {
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    steps(1);
    EXPECT_TRUE(win->paused());
    EXPECT_TRUE(fs::exists(dir / "save.json")) << "pausing saves";
    window_event(SDL_WINDOWEVENT_MINIMIZED);  // already paused: one notice
    steps(1);
    window_event(SDL_WINDOWEVENT_RESTORED);
    steps(1);
    EXPECT_FALSE(win->paused());
    fs::remove(dir / "save.json");
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;  // a phone going to the background saves too
    push(bg);
    steps(1);
    EXPECT_TRUE(win->paused());
    EXPECT_TRUE(fs::exists(dir / "save.json"));
}

TEST_F(Window, MouseTapsOnceAndTouchCopiesAreDropped) {
    // The middle of the play area, left of the tutorial: only the tap control is there.
    mouse(SDL_MOUSEBUTTONDOWN, 60, 500);
    mouse(SDL_MOUSEBUTTONUP, 60, 500);
    steps(1);
    EXPECT_EQ(stamps(), 1);
    mouse(SDL_MOUSEBUTTONDOWN, 60, 500, SDL_TOUCH_MOUSEID);
    steps(1);
    EXPECT_EQ(stamps(), 1) << "a touch's mouse copy is not a second tap";
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.x = 60.f / 540.f;
    f.tfinger.y = 500.f / 960.f;
    f.tfinger.fingerId = 3;
    push(f);
    steps(1);
    EXPECT_EQ(stamps(), 2);
}

TEST_F(Window, KeysOpenAndCloseMenusAndEscapeAsksBeforeQuittingFromTheMainScreen) {
    const struct {
        SDL_Keycode key;
        const char* menu;
    } menus[] = {{SDLK_u, names::UPGRADES_MENU},
                 {SDLK_l, names::LOAD_MENU},
                 {SDLK_c, names::CHALLENGE_MENU},
                 {SDLK_s, names::SETTINGS_MENU},
                 {SDLK_h, names::HELP_MENU}};
    for (const auto& m : menus) {
        key(m.key);
        steps(1);
        ASSERT_NE(find(m.menu), nullptr) << SDL_GetKeyName(m.key) << " opens " << m.menu;
        key(SDLK_ESCAPE);
        steps(1);
        EXPECT_EQ(find(m.menu), nullptr) << "Escape closes " << m.menu;
    }
    // A button press on the menu bar opens the load menu (press and release on the button).
    click(270, 825);
    steps(1);
    EXPECT_NE(find(names::LOAD_MENU), nullptr);
    EXPECT_EQ(stamps(), 0) << "a press on a button is not a tap";
    key(SDLK_ESCAPE);  // the menu
    key(SDLK_ESCAPE);  // then the question
    steps(1);
    ASSERT_NE(find(names::QUIT_CARD), nullptr) << "quit asks first";
    key(SDLK_ESCAPE);  // the question closed: play on
    steps(1);
    EXPECT_EQ(find(names::QUIT_CARD), nullptr);
    EXPECT_FALSE(win->game().quitting());
    key(SDLK_ESCAPE);
    steps(1);
    ASSERT_TRUE(win->game().click(names::path::QUIT_YES));
    EXPECT_FALSE(win->step(1.0 / 30));
    EXPECT_TRUE(win->game().quitting());
}

TEST_F(Window, EscapeQuitsAtOnceWhenQuitAsksFirstIsOff) {
    steps(1);
    ASSERT_TRUE(win->game().click(names::path::SETTINGS_BUTTON));
    ASSERT_TRUE(win->game().click(names::path::SETTINGS_QUIT_ASKS));
    key(SDLK_ESCAPE);  // the settings panel
    key(SDLK_ESCAPE);
    EXPECT_FALSE(win->step(1.0 / 30));
    EXPECT_TRUE(win->game().quitting());
}

// During a challenge Escape asks whether to give it up, even with "quit asks first" off; a second
// Escape keeps going, "give up" is a loss.
TEST_F(Window, EscapeDuringAChallengeAsksToGiveItUp) {
    steps(1);
    ASSERT_TRUE(win->game().click(names::path::SETTINGS_BUTTON));
    ASSERT_TRUE(win->game().click(names::path::SETTINGS_QUIT_ASKS));
    ASSERT_TRUE(win->game().click(names::path::SETTINGS_CLOSE));
    key(SDLK_c);
    steps(1);
    ASSERT_TRUE(win->game().click(names::path::CHALLENGE_START));
    steps(2);
    key(SDLK_ESCAPE);
    steps(1);
    ASSERT_NE(find(names::GIVE_UP_CARD), nullptr);
    EXPECT_FALSE(win->game().quitting());
    key(SDLK_ESCAPE);  // keep going
    steps(1);
    EXPECT_EQ(find(names::GIVE_UP_CARD), nullptr);
    key(SDLK_ESCAPE);
    steps(1);
    ASSERT_TRUE(win->game().click(names::path::GIVE_UP_YES));
    steps(2);
    EXPECT_NE(find(names::CHALLENGE_END_SCREEN), nullptr) << "the loss card";
    EXPECT_FALSE(win->game().quitting());
}

// F12 saves a picture into the data directory and says where in a toast.
TEST_F(Window, F12SaysWhereThePictureWent) {
    key(SDLK_F12);
    steps(1);
    std::string saved;
    for (auto& f : fs::directory_iterator(dir))
        if (f.path().extension() == ".png") saved = f.path().filename().string();
    ASSERT_FALSE(saved.empty());
    auto* toast = find(names::TOAST_MENU);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->find_child("text")->get_component<engine::TextLabel>()->text,
              "picture saved in the data folder: " + saved);
}

// In a landscape window the canvas stands between two bars; a press on a bar is a press on bare
// screen: a tap on the main screen, never the button at the canvas's edge beside it, and nothing
// while a panel or a card holds the screen.
TEST_F(Window, APressOnTheBarsIsAPressOnBareScreen) {
    win.reset();
    fs::remove_all(dir);
    driver::Options o;
    o.data_dir = dir.string();
    o.consented = true;
    win = std::make_unique<front::GameWindow>(o);
    ASSERT_EQ(win->open(false, 1600, 900), "");
    steps(3);
    // The canvas is 506 pixels wide in the middle: the bars are x < 547 and x > 1053.
    click(20, 450);
    steps(1);
    EXPECT_EQ(stamps(), 1);
    click(1580, 450);
    steps(1);
    EXPECT_EQ(stamps(), 2);
    click(540, 773);  // beside the UPGRADE button, on the bar
    steps(1);
    EXPECT_EQ(stamps(), 3);
    EXPECT_EQ(find(names::UPGRADES_MENU), nullptr) << "the press stays a tap, not the button beside it";
    key(SDLK_l);  // the load panel holds the screen
    steps(1);
    ASSERT_NE(find(names::LOAD_MENU), nullptr);
    click(20, 450);
    steps(1);
    EXPECT_EQ(stamps(), 3);
    key(SDLK_ESCAPE);  // the panel
    key(SDLK_ESCAPE);  // the question before quitting: a card
    steps(1);
    ASSERT_NE(find(names::QUIT_CARD), nullptr);
    click(1580, 450);
    steps(1);
    EXPECT_EQ(stamps(), 3);
    EXPECT_NE(find(names::QUIT_CARD), nullptr) << "the card stays";
}

// A window keeps the real time: --clock is refused with a message before any window opens.
TEST(WindowOptions, AClockIsRefusedInAWindow) {
    driver::Options o;
    o.clock = "2026-06-01T12:00:00";
    testing::internal::CaptureStderr();
    EXPECT_EQ(front::run_window(o), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--clock"), std::string::npos);
}

TEST_F(Window, EveryBoundKeyIsAKeyAndReachesAButton) {
    const auto& keys = win->game().key_bindings();
    engine::Scene& scene = *win->game().engine().scene();
    for (const auto& b : keys.press) {
        EXPECT_NE(SDL_GetKeyFromName(b.key.c_str()), SDLK_UNKNOWN) << "no key is named " << b.key;
        auto* o = engine::find_path(scene, b.path);
        EXPECT_TRUE(o && o->get_component<engine::Button>()) << b.key << ": " << b.path << " is not a button";
    }
    // What Escape presses sits on panels hidden on the main screen: looked for among all objects.
    for (const auto& path : keys.escape) {
        const auto slash = path.find('/');
        ASSERT_NE(slash, std::string::npos) << path;
        engine::GameObject* button = nullptr;
        for (auto* o : scene.objects()) {
            if (o->name() != path.substr(0, slash)) continue;
            button = o->find_child(path.substr(slash + 1));
            break;
        }
        EXPECT_TRUE(button && button->get_component<engine::Button>()) << "Escape: " << path << " is not a button";
    }
}

namespace {
// Canvas point (y up) to the 540 x 960 window's pixels.
std::pair<int, int> px(float cx, float cy) { return {int(cx / 2.f), int((1920.f - cy) / 2.f)}; }
}  // namespace

TEST_F(Window, HouseAdsCloseOnlyWhenTheyMayAndTheVideoPaysAtItsEnd) {
    auto& client = services::AdClient::current();
    steps(40);  // the client initialises one second after the game starts
    ASSERT_TRUE(client.is_rewarded_video_available());
    auto [cx, cy] = px(965, 1765);  // the ad's close button

    client.show_rewarded_video("test.placement");
    steps(1);
    ASSERT_NE(client.showing(), nullptr);
    steps(150);  // five seconds
    EXPECT_TRUE(client.showing()->reward_earned) << "watched to its end";
    click(cx, cy);
    steps(1);
    EXPECT_EQ(client.showing(), nullptr);

    client.show_rewarded_video("test.placement");
    steps(30);
    click(cx, cy);  // closed early: no reward
    steps(1);
    EXPECT_EQ(client.showing(), nullptr);
    auto records = client.records_json();
    EXPECT_EQ(records.back()["outcome"], "closed");
    EXPECT_EQ(records[records.size() - 2]["outcome"], "shown");

    int before = stamps();
    ASSERT_TRUE(client.showing() == nullptr);
    auto& ad = client.create_interstitial("unit");
    ad.load();
    steps(2);
    ASSERT_TRUE(ad.is_ready());
    ad.show();
    steps(1);
    click(cx, cy);   // too soon to close
    click(60, 500);  // and nothing behind the ad takes a press
    steps(1);
    EXPECT_NE(client.showing(), nullptr);
    EXPECT_EQ(stamps(), before);
    steps(60);
    mouse(SDL_MOUSEBUTTONDOWN, cx, cy);
    steps(1);
    EXPECT_NE(client.showing(), nullptr) << "the close acts on release";
    mouse(SDL_MOUSEBUTTONUP, cx, cy);
    steps(1);
    EXPECT_EQ(client.showing(), nullptr);

    // Escape closes an ad the player may close, and only that.
    client.show_rewarded_video("test.placement");
    steps(1);
    key(SDLK_ESCAPE);
    steps(1);
    EXPECT_EQ(client.showing(), nullptr);
    EXPECT_EQ(find(names::QUIT_CARD), nullptr) << "one Escape, one thing closed";
    ad.load();
    steps(2);
    ad.show();
    steps(1);
    key(SDLK_ESCAPE);  // too soon
    steps(1);
    EXPECT_NE(client.showing(), nullptr);
    steps(60);
    key(SDLK_ESCAPE);
    steps(1);
    EXPECT_EQ(client.showing(), nullptr);
    EXPECT_FALSE(win->game().quitting());
}

#include <stb_image.h>
#include "scene/lightning_system_chain.h"

namespace {
// Pixels brighter than `level` in every channel, in what the window shows now.
long bright_pixels(front::GameWindow& win, const fs::path& file, int level) {
    if (!win.save_picture(file.string())) return -1;
    int w, h, n;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
    if (!px) return -1;
    long count = 0;
    for (long i = 0; i < long(w) * h; ++i)
        count += (px[i * 3] > level && px[i * 3 + 1] > level && px[i * 3 + 2] > level) ? 1 : 0;
    stbi_image_free(px);
    return count;
}
}  // namespace

TEST_F(Window, ALightningStrikeAddsBrightPixelsAlongTheChain) {
    auto* xp = find("xp.effect.lightning");
    ASSERT_NE(xp, nullptr);
    auto* strike = xp->get_component<scene::LightningSystemChain>();
    ASSERT_NE(strike, nullptr);
    steps(30);  // the strike clock comes due
    long before = bright_pixels(*win, dir / "before.png", 235);
    strike->manual_trigger();
    steps(1);
    long during = bright_pixels(*win, dir / "during.png", 235);
    EXPECT_GT(during, before + 200) << before << " -> " << during;
    steps(15);  // half a second later the bolt has gone
    EXPECT_LT(bright_pixels(*win, dir / "after.png", 235), during);
}

// --- the keyboard's focus ---

namespace {

void key_event(Uint32 type, SDL_Keycode k, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
}

glm::vec2 centre_of(const engine::GameObject* o) {
    const engine::UiRect r = engine::ui_rect(o);
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// Every button a player's click at its centre presses on this screen (interactable, not hidden
// under something else), within the open panel if a card does not cover it.
std::set<std::string> pointer_reach(front::GameWindow& win) {
    auto& game = win.game();
    engine::Scene& scene = *game.engine().scene();
    auto* hud = ui::hud_manager::instance();
    const engine::GameObject* panel = hud ? hud->open_panel() : nullptr;
    std::set<std::string> reach;
    for (auto* o : scene.objects()) {
        auto* b = o->get_component<engine::Button>();
        if (!b || !b->interactable || !o->active_in_hierarchy() || o->name() == names::TAP_AREA) continue;
        const std::string path = engine::full_path(*o);
        if (game.pointer().describe(centre_of(o)) == "\"" + path + "\"") reach.insert(path);
    }
    if (!panel) return reach;
    std::set<std::string> in_panel;
    const std::string prefix = engine::full_path(*panel) + "/";
    for (const auto& p : reach)
        if (p.starts_with(prefix)) in_panel.insert(p);
    return in_panel.empty() ? reach : in_panel;
}

std::string focused_path(front::GameWindow& win) {
    const auto* f = win.game().focused();
    return f ? engine::full_path(*f) : "(none)";
}

}  // namespace

TEST_F(Window, TabAloneReachesEveryButtonAPointerReachesInReadingOrder) {
    struct Screen {
        const char* name;
        std::vector<const char*> clicks;
        const char* card;  // a card on top: Tab stays on its buttons
    };
    namespace path = names::path;
    const Screen screens[] = {
        {"main", {}, nullptr},
        {"upgrades", {path::UPGRADE_BUTTON}, nullptr},
        {"loads", {path::LOAD_BUTTON}, nullptr},
        {"challenge", {path::CHALLENGE_BUTTON}, nullptr},
        {"settings", {path::SETTINGS_BUTTON}, nullptr},
        {"statistics", {path::SETTINGS_BUTTON, path::SETTINGS_STATS}, nullptr},
        {"saved game", {path::SETTINGS_BUTTON, path::SETTINGS_SAVES}, nullptr},
        {"keys", {path::HELP_BUTTON}, nullptr},
        {"reset card", {path::SETTINGS_BUTTON, path::SETTINGS_SAVES, path::SAVES_RESET}, names::RESET_CARD},
    };
    steps(15);  // the first toast has dropped past the corner buttons
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        for (const char* c : s.clicks) ASSERT_TRUE(win->game().click(c)) << c;
        steps(1);
        const auto reach = pointer_reach(*win);
        ASSERT_FALSE(reach.empty());
        std::vector<std::string> walk;
        std::vector<glm::vec2> at;
        for (std::size_t i = 0; i < reach.size(); ++i) {
            key_event(SDL_KEYDOWN, SDLK_TAB);
            steps(1);
            walk.push_back(focused_path(*win));
            at.push_back(win->game().focused() ? centre_of(win->game().focused()) : glm::vec2{});
        }
        EXPECT_EQ(std::set<std::string>(walk.begin(), walk.end()), reach);
        for (std::size_t i = 1; i < at.size(); ++i) {
            const bool next_row = at[i].y < at[i - 1].y - 48.f;
            const bool same_row_right = std::abs(at[i].y - at[i - 1].y) <= 48.f && at[i].x > at[i - 1].x;
            EXPECT_TRUE(next_row || same_row_right) << walk[i - 1] << " then " << walk[i] << ": not reading order";
        }
        if (s.card) {
            for (const auto& p : walk) EXPECT_NE(p.find(s.card), std::string::npos) << p << " is behind the card";
        }
        key_event(SDL_KEYDOWN, SDLK_TAB);
        steps(1);
        EXPECT_EQ(focused_path(*win), walk.front()) << "round the end";
        key_event(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT);
        steps(1);
        EXPECT_EQ(focused_path(*win), walk.back()) << "Shift+Tab goes back";
        // Escape drops the focus and nothing else; then closes as before.
        key_event(SDL_KEYDOWN, SDLK_ESCAPE);
        steps(1);
        EXPECT_EQ(focused_path(*win), "(none)");
        if (s.card) {
            EXPECT_NE(find(s.card), nullptr) << "the first Escape only drops the focus";
        }
        for (std::size_t i = 0; i < s.clicks.size(); ++i) key_event(SDL_KEYDOWN, SDLK_ESCAPE);
        steps(1);
        EXPECT_FALSE(ui::hud_manager::instance()->panel_open()) << "every panel closed again";
    }
}

TEST_F(Window, EnterPressesTheFocusedButtonAndAKeyHeldBeforeACardNeverPressesIt) {
    namespace path = names::path;
    steps(15);
    auto tab_to = [&](const std::string& target) {
        for (int i = 0; i < 40 && focused_path(*win) != target; ++i) {
            key_event(SDL_KEYDOWN, SDLK_TAB);
            steps(1);
        }
        ASSERT_EQ(focused_path(*win), target);
    };
    tab_to("game.canvas/" + std::string(path::UPGRADE_BUTTON));
    key_event(SDL_KEYDOWN, SDLK_RETURN);
    key_event(SDL_KEYUP, SDLK_RETURN);
    steps(1);
    EXPECT_NE(find(names::UPGRADES_MENU), nullptr) << "Enter on UPGRADE opens the menu";
    EXPECT_EQ(stamps(), 0) << "a press on a focused button is no tap";
    EXPECT_EQ(focused_path(*win), "(none)") << "the menu stands over the focused button now";
    key_event(SDL_KEYDOWN, SDLK_ESCAPE);  // the menu
    steps(1);
    ASSERT_EQ(find(names::UPGRADES_MENU), nullptr);

    // Space held on "reset" opens the card; the key held on and repeating presses nothing of it.
    ASSERT_TRUE(win->game().click(path::SETTINGS_BUTTON));
    ASSERT_TRUE(win->game().click(path::SETTINGS_SAVES));
    steps(1);
    tab_to("game.canvas/" + std::string(path::SAVES_RESET));
    key_event(SDL_KEYDOWN, SDLK_SPACE);
    steps(1);
    ASSERT_NE(find(names::RESET_CARD), nullptr);
    EXPECT_EQ(focused_path(*win), "(none)") << "the card does not take the focus";
    for (int i = 0; i < 10; ++i) {
        key_event(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1);
        steps(1);
    }
    key_event(SDL_KEYUP, SDLK_SPACE);
    steps(1);
    EXPECT_NE(find(names::RESET_CARD), nullptr) << "nothing of the card was pressed";
    EXPECT_EQ(focused_path(*win), "(none)");
    EXPECT_EQ(stamps(), 0);
    // Tab enters it, and Enter answers it.
    key_event(SDL_KEYDOWN, SDLK_TAB);
    steps(1);
    EXPECT_NE(focused_path(*win).find(names::RESET_CARD), std::string::npos);
    tab_to("game.canvas/" + std::string(path::RESET_KEEP));
    key_event(SDL_KEYDOWN, SDLK_RETURN);
    steps(1);
    EXPECT_EQ(find(names::RESET_CARD), nullptr);
    EXPECT_TRUE(win->save_picture((dir / "focus.png").string()));
}

// What the window's player does is recorded as it happens (in memory, for "report a problem"), and
// the recording plays again: headless to the same rules' state, and drawn at a frame of it.
TEST_F(Window, ASessionIsRecordedAndReplaysHeadlessAndDrawn) {
    ASSERT_NE(win->game().recorder(), nullptr);
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0) click(60, 500);
        if (i == 21) key(SDLK_SPACE);
        win->step(i % 3 ? 1.0 / 30 : 1.0 / 50);  // an uneven pace
    }
    click(97, 825);  // the upgrade menu, and its close button
    steps(35);
    click(485, 140);
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    steps(31);
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    steps(31);
    const std::string text = win->game().recorder()->session_text();
    for (const char* kind : {"\"down\"", "\"up\"", "\"key\"", "\"pause\"", "\"resume\"", "\"dt\"", "\"check\""})
        EXPECT_NE(text.find(kind), std::string::npos) << kind;
    const fs::path file = dir.string() + ".recording.jsonl";
    ASSERT_TRUE(engine::write_file_atomic(file, text));
    win.reset();  // one front-end at a time holds SDL's video

    driver::Options o;
    o.headless = true;
    o.replay = file.string();
    testing::internal::CaptureStdout();
    EXPECT_EQ(driver::run_replay(o), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("replay matches the recording (", 0), 0u);

    o.headless = false;
    o.screenshot = dir.string() + ".replayed.png";
    o.frames = 60;
    EXPECT_EQ(front::run_screenshot(o), 0);
    EXPECT_GT(fs::file_size(o.screenshot), 1000u);
    fs::remove(file);
    fs::remove(o.screenshot);
}
