// Every screen a player meets, pressed and read as a player would. For each state of one table:
// - the walk: the centre of every button the player can see is pressed through the one press
//   path and must reach that button, and takes presses over at least 132 x 132 canvas units (44 CSS
//   pixels on a phone) through its centre, its hit margin included; every point of the screen where
//   nothing but the 3D picture shows must be a tap, or a press on the button whose hit margin holds
//   it; on a screen that holds the player (the consent dialog, a result screen, an ad), nothing
//   behind it may take a press;
// - the readability check, on the drawn picture: every text that shows has its glyphs at a
//   contrast of at least 3 : 1 against the pixels round them (relative luminance), on the picture
//   as drawn and as seen with protanopia, deuteranopia and tritanopia (the same picture); no two texts
//   overlap; nothing is drawn over a text that carries a number, and no world-space text or
//   spinning prop stands over one, unless it is one of the designed overlaps listed below.
// The pictures are drawn at 540 x 960 on SDL's offscreen driver; set IRONTAP_WALK_PICTURES to a
// directory to keep them (and the three simulations of each).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>
#include <stb_image_write.h>
#include <unistd.h>
#include "core/game_manager.h"
#include "driver/game_app.h"
#include "driver/headless.h"
#include "driver/house_ads.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "front/ad_overlay.h"
#include "render/context.h"
#include "render/frame_renderer.h"
#include "render/offscreen.h"
#include "render/scene_renderer.h"
#include "scene/rotate_me.h"
#include "scene/text_behaviour.h"
#include "services/ad_client.h"
#include "services/preferences.h"
#include "ui/hit_margin.h"
#include "ui/hud_manager.h"
#include "ui/settings_manager.h"
#include "ui/scene_names.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 540, H = 960;  // pixels; the canvas is twice that in each direction
constexpr float PX = engine::Canvas::WIDTH / float(W);
constexpr float MIN_CONTRAST = 3.f;

// --- the states ---

std::string line(long frame, const std::string& action, const std::string& field = "", const std::string& value = "") {
    nlohmann::json j{{"frame", frame}, {"action", action}};
    if (!field.empty()) j[field] = value;
    return j.dump() + "\n";
}
std::string click(long frame, const char* path) { return line(frame, "click", "target", path); }
std::string taps(long from, long to, long every) {
    std::string s;
    for (long f = from; f < to; f += every) s += line(f, "tap");
    return s;
}
// The open panel's list moved down `notches` of the wheel.
std::string scrolls(long frame, int notches) {
    std::string s;
    for (int i = 0; i < notches; ++i) s += line(frame, "key", "key", "Scroll down");
    return s;
}
// The challenge menu opened and its start pressed; ten push-ups in 30 seconds then take a tap
// every 8 frames.
std::string challenge(long from) {
    return click(from, names::path::CHALLENGE_BUTTON) + click(from + 1, names::path::CHALLENGE_START);
}

struct State {
    const char* name;
    std::string save{};    // components of a saved game, as save.json holds them
    std::string script{};  // JSON Lines, as --script takes them
    long frames = 45;
    const char* ads = "none";
    bool gate = false;                                // no consent stored: the consent dialog
    const char* modal = nullptr;                      // what holds the screen: an element's path, or "ad"
    std::function<void(driver::GameApp&)> last = {};  // a last touch before the picture
    std::string name_at_size{};                       // the name with its text size, if not 100 %
    int text_size = 0;                                // the setting's choice: 100, 125 or 150 %
};

const char* const DONE_TUTORIAL = R"("hud_manager":{"did_tutorial":true})";

const State STATES[] = {
    {.name = "consent_dialog", .frames = 3, .gate = true, .modal = names::CONSENT_CANVAS},
    {.name = "main_screen", .frames = 60},
    {.name = "main_screen_later",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_level":5.4,"current_cash":2500,"current_gems":12,
              "challenges_completed":1})",
     .frames = 200},
    {.name = "upgrade_menu",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_level":4.5,"current_cash":400})",
     .script = click(150, names::path::UPGRADE_BUTTON),
     .frames = 155},
    {.name = "upgrade_menu_scrolled",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_level":4.5,"current_cash":400})",
     .script = click(150, names::path::UPGRADE_BUTTON) + scrolls(151, 8),
     .frames = 155},
    {.name = "load_menu",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"challenges_completed":2},
              "incremental_logic":{"current_load_level":1})",
     .script = click(40, names::path::LOAD_BUTTON),
     .frames = 45},
    {.name = "challenge_menu", .save = DONE_TUTORIAL, .script = click(40, names::path::CHALLENGE_BUTTON), .frames = 45},
    {.name = "challenge_menu_from_upgrades",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_level":4.5})",
     .script = click(40, names::path::UPGRADE_BUTTON) + click(42, names::path::CHALLENGE_BUTTON),
     .frames = 45},
    {.name = "challenge_countdown", .save = DONE_TUTORIAL, .script = challenge(40), .frames = 55},
    {.name = "challenge_run", .save = DONE_TUTORIAL, .script = challenge(40) + taps(42, 400, 8), .frames = 400},
    {.name = "challenge_won",
     .save = DONE_TUTORIAL,
     .script = challenge(40) + taps(42, 1000, 8),
     .frames = 1000,
     .modal = names::CHALLENGE_END_SCREEN},
    {.name = "challenge_lost",
     .save = DONE_TUTORIAL,
     .script = challenge(40),
     .frames = 1000,
     .modal = names::CHALLENGE_END_SCREEN},
    {.name = "house_ad_interstitial",
     .save = DONE_TUTORIAL,
     .script = challenge(40),
     .frames = 110,
     .ads = "ready",
     .modal = "ad"},
    {.name = "house_ad_rewarded",
     .save = DONE_TUTORIAL,
     .script =
         challenge(40) + line(50, "ad", "event", "close") + taps(52, 1000, 8) + click(1000, names::path::RESULT_DOUBLE),
     .frames = 1030,
     .ads = "ready",
     .modal = "ad"},
    {.name = "gold_meter_full", .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"gold_counter":1})"},
    {.name = "gold_rush",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"gold_counter":1})",
     .script = click(40, names::path::GOLD_BUTTON) + taps(42, 200, 6),
     .frames = 200},
    {.name = "rage",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_rage":9.999})",
     .script = taps(1, 90, 4),
     .frames = 90},
    {.name = "boost",
     .save = DONE_TUTORIAL,
     .frames = 40,
     .last =
         [](driver::GameApp& g) {
             core::game_manager::instance()->boost_mode = true;
             ui::hud_manager::instance()->strobeText();  // shown, whichever way the flicker stood
             g.frame(1.0 / 30);
         }},
    {.name = "resting", .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_stamina":40})", .frames = 50},
    {.name = "exhausted",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_stamina":1})",
     .script = taps(1, 50, 2),
     .frames = 50},
    {.name = "settings_menu", .save = DONE_TUTORIAL, .script = click(40, names::path::SETTINGS_BUTTON), .frames = 45},
    // The list's last rows, which larger text pushes out of the panel until it scrolls.
    {.name = "settings_menu_scrolled",
     .save = DONE_TUTORIAL,
     .script = click(40, names::path::SETTINGS_BUTTON) + scrolls(41, 10),
     .frames = 45},
    {.name = "settings_menu_changed",
     .save = DONE_TUTORIAL,
     .script = click(40, names::path::SETTINGS_BUTTON) + click(41, names::path::SETTINGS_SOUND) +
               click(42, names::path::SETTINGS_FLASHING) + click(43, names::path::SETTINGS_NUMBERS) +
               click(44, names::path::SETTINGS_NUMBERS) + click(45, names::path::SETTINGS_VOLUME_UP),
     .frames = 50},
    {.name = "statistics",
     .save = std::string(DONE_TUTORIAL) + R"(,"statistics":{"time_played":200000,"taps":987654321,
              "repetitions":45678,"sets":4567,"cash_earned":1234567890,"highest_level":42,"challenges_won":7,
              "challenges_lost":12,"gold_rushes":33})",
     .script = click(40, names::path::SETTINGS_BUTTON) + click(41, names::path::SETTINGS_STATS),
     .frames = 45},
    {.name = "saved_game_panel",
     .save = DONE_TUTORIAL,
     .script = click(40, names::path::SETTINGS_BUTTON) + click(41, names::path::SETTINGS_SAVES) +
               click(42, names::path::SAVES_EXPORT),
     .frames = 45},
    {.name = "reset_card",
     .save = DONE_TUTORIAL,
     .script = click(40, names::path::SETTINGS_BUTTON) + click(41, names::path::SETTINGS_SAVES) +
               click(42, names::path::SAVES_RESET),
     .frames = 45,
     .modal = names::RESET_CARD},
    {.name = "keyboard_help", .save = DONE_TUTORIAL, .script = click(40, names::path::HELP_BUTTON), .frames = 45},
    {.name = "keyboard_help_scrolled",
     .save = DONE_TUTORIAL,
     .script = click(40, names::path::HELP_BUTTON) + scrolls(41, 12),
     .frames = 45},
    {.name = "welcome_back",
     .save = std::string(DONE_TUTORIAL) +
             R"(,"game_manager":{"close_time":"2026-06-01T10:30:00.000","close_utc_offset":0,"gold_counter":0.3})",
     .frames = 45,
     .modal = names::WELCOME_CARD},
    {.name = "quit_card",
     .save = DONE_TUTORIAL,
     .frames = 40,
     .modal = names::QUIT_CARD,
     .last =
         [](driver::GameApp& g) {
             ui::settings_manager::instance()->ask_quit();
             g.frame(1.0 / 30);
         }},
    {.name = "give_up_card",
     .save = DONE_TUTORIAL,
     .script = challenge(40),
     .frames = 100,
     .modal = names::GIVE_UP_CARD,
     .last =
         [](driver::GameApp& g) {
             ui::settings_manager::instance()->ask_give_up();  // what Escape does during a challenge
             g.frame(1.0 / 30);
         }},
    {.name = "toast",
     .save = DONE_TUTORIAL,
     .script = click(40, names::path::LOAD_BUTTON) + click(41, names::path::LOAD_PLUS),
     .frames = 60},  // at rest under its anchor
    {.name = "coin_glow",
     .save = std::string(DONE_TUTORIAL) + R"(,"game_manager":{"current_cash":5000})",
     .frames = 30,                                                                         // the counter is counting up
     .last = [](driver::GameApp&) { ui::hud_manager::instance()->trigger_glow_coin(); }},  // at its brightest
    {.name = "set_paid",
     .save = DONE_TUTORIAL,
     .frames = 40,
     .last =
         [](driver::GameApp& g) {
             ui::hud_manager::instance()->toast_xp(50);
             ui::hud_manager::instance()->toast_coins(1234);
             g.frame(1.0 / 30);  // both "+" toasts fully white
         }},
    {.name = "level_up_popped",
     .save = DONE_TUTORIAL,
     .frames = 40,
     .last =
         [](driver::GameApp& g) {
             g.engine().scene()->find("3d.text.effect")->get_component<scene::text_behaviour>()->animate();
             for (int i = 0; i < 30; ++i) g.frame(1.0 / 30);  // full size
         }},
    {.name = "level_up_risen",
     .save = DONE_TUTORIAL,
     .frames = 40,
     .last =
         [](driver::GameApp& g) {
             g.engine().scene()->find("3d.text.effect")->get_component<scene::text_behaviour>()->animate();
             for (int i = 0; i < 54; ++i) g.frame(1.0 / 30);  // high up, still to be seen
         }},
};

// Every state at each text size.
std::vector<State> at_every_text_size() {
    std::vector<State> all;
    for (int k = 0; k < int(services::TEXT_SIZES.size()); ++k)
        for (const State& s : STATES) {
            State t = s;
            t.text_size = k;
            t.name_at_size = s.name;
            if (k) t.name_at_size.append(1, '_').append(std::to_string(services::TEXT_SIZES[std::size_t(k)]));
            all.push_back(std::move(t));
        }
    return all;
}

void PrintTo(const State& s, std::ostream* os) { *os << s.name_at_size; }

// Overlaps the layout means to have: what is covered, what stands over it, and why. A pattern
// matches the end of an element's full path. A cover marked `whole` must hold all of what it
// covers: it may hide a line, never cut through one.
struct Designed {
    const char* covered;
    const char* cover;
    bool whole;
    const char* reason;
};
const Designed DESIGNED[] = {
    {"", "the ad overlay", true, "a full-screen ad holds the whole screen until it is closed"},
    {"", "challenge.end.screen/backdrop", true,
     "the result screen holds the game until it is closed: its backdrop dims all of it"},
    {"", "welcome.card/backdrop", true, "the welcome back is read before play goes on: its backdrop dims all of it"},
    {"", "quit.card/backdrop", true, "the question before quitting holds the game: its backdrop dims all of it"},
    {"", "reset.card/backdrop", true, "the question before a reset holds the game: its backdrop dims all of it"},
    {"", "give.up.card/backdrop", true, "the question before giving up a challenge holds the game: its backdrop dims "
     "all of it"},
    {"upgrade.button/label", "upgrade.button/dot/mark", false,
     "the button's word fills it; the notice's mark sits in its corner, clear of the word"},
    {"load.button/label", "load.button/dot/mark", false,
     "the button's word fills it; the notice's mark sits in its corner, clear of the word"},
    {"", "upgrades.menu", true,
     "the upgrade menu needs the height of five rows: while it is open it hides the lines between the counter bar and "
     "the menu bar, whole"},
    {"", "settings.menu", true,
     "the settings panel needs the height of nine rows as tall as their buttons: while it is open it hides the HUD "
     "between the counter bar and the banner, whole"},
    {"", "help.menu", true,
     "the keys panel is as tall as the settings panel: while it is open it hides the HUD between the counter bar and "
     "the banner, whole"},
    {"", "stats.menu", true,
     "at a larger text size the statistics take the settings panel's place: while open they hide the HUD between the "
     "counter bar and the banner, whole"},
    {"stamina.bar/value", "settings.menu/stats.button", false, "on the settings panel, which hides the bar"},
    {"stamina.bar/value", "settings.menu/saves.button", false, "on the settings panel, which hides the bar"},
    {"stamina.bar/value", "saves.menu", true, "the saved game panel hides the stamina bar while it is open"},
};

// The elements whose colour tells a state (by the end of their path): each must stand at 3 : 1
// against the colours next to it, as drawn and as seen with each deficiency.
const char* const STATE_ELEMENTS[] = {
    "stamina.bar/fill",    "rage.bar/fill",      "counter.bar/level/fill", "gold.button/fill", "challenge.bar/fill",
    "upgrade.button/dot",  "load.button/dot",
    // the price buttons of the upgrade rows
    "power.row/button",    "stamina.row/button", "recovery.row/button",    "multiplier.row/button", "probability.row/button",
};

// Joins the pieces of a message (g++ 12 misreads "..." + std::string as an overlapping copy).
template <typename... Parts>
std::string cat(const Parts&... parts) {
    std::string s;
    (s.append(parts), ...);
    return s;
}
std::string quoted(const std::string& s) { return cat("\"", s, "\""); }

// --- pixels ---

struct Picture {
    std::vector<std::uint8_t> px;  // RGBA, rows from the top
    const std::uint8_t* at(int x, int y) const { return &px[(std::size_t(y) * W + std::size_t(x)) * 4]; }
};

float channel(std::uint8_t v) {
    const float c = float(v) / 255.f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float luminance(const std::uint8_t* p) {
    return 0.2126f * channel(p[0]) + 0.7152f * channel(p[1]) + 0.0722f * channel(p[2]);
}
float contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// The picture as a player with a colour-vision deficiency sees it: Machado, Oliveira and
// Fernandes (2009), severity 1.0, applied to linear RGB.
struct Deficiency {
    const char* name;
    float m[3][3];
};
constexpr Deficiency DEFICIENCIES[] = {
    {"protanopia", {{0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}}},
    {"deuteranopia", {{0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}}},
    {"tritanopia", {{1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f}}},
};

std::uint8_t encode(float linear) {
    const float c = std::clamp(linear, 0.f, 1.f);
    const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f;
    return std::uint8_t(std::lround(s * 255.f));
}

Picture seen_with(const Picture& p, const Deficiency& d) {
    Picture out = p;
    for (std::size_t i = 0; i + 3 < p.px.size(); i += 4) {
        const float rgb[3] = {channel(p.px[i]), channel(p.px[i + 1]), channel(p.px[i + 2])};
        for (int r = 0; r < 3; ++r)
            out.px[i + std::size_t(r)] = encode(d.m[r][0] * rgb[0] + d.m[r][1] * rgb[1] + d.m[r][2] * rgb[2]);
    }
    return out;
}

// Canvas point (y up) to a pixel of the picture (y down).
std::pair<int, int> pixel(glm::vec2 p) { return {int(p.x / PX), int((engine::Canvas::HEIGHT - p.y) / PX)}; }

// --- the renderer, shared by every state ---

struct Drawing {
    render::Context ctx;
    render::FrameRenderer renderer;
    render::OffscreenTarget target;
    front::AdOverlay ads;
    std::string error;
    Drawing() {
        if (!std::getenv("SDL_VIDEODRIVER") && !render::has_display()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (auto e = ctx.open("irontap walk", W, H, false, false); !e.empty()) error = e;
        else if (!renderer.init()) error = "the renderer could not start";
        else if (!target.make(W, H)) error = "no offscreen target";
        renderer.overlay = [](render::UiRenderer& ui, engine::Engine& e, void* self) {
            static_cast<const front::AdOverlay*>(self)->draw(ui, e);
        };
        renderer.overlay_user = &ads;
    }
    static Drawing& get() {
        static Drawing d;
        return d;
    }
};

struct Frame {
    Picture shown, bare, ink;
    std::vector<render::DrawnItem> drawn;
};

// Into IRONTAP_WALK_PICTURES, if set, as <state><suffix>.
void keep_picture(const Picture& p, const std::string& suffix) {
    const char* keep = std::getenv("IRONTAP_WALK_PICTURES");
    if (!keep) return;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string base = (fs::path(keep) / name.substr(name.rfind('/') + 1)).string();
    stbi_write_png((base + suffix).c_str(), W, H, 4, p.px.data(), W * 4);
}

Frame draw(driver::GameApp& game) {
    auto& d = Drawing::get();
    Frame f;
    d.renderer.draw(game.engine(), W, H);
    f.shown.px = render::read_pixels(W, H);
    d.renderer.draw_scene_only(game.engine(), W, H);
    f.bare.px = render::read_pixels(W, H);
    f.drawn = d.renderer.draw_ink(game.engine(), W, H);
    f.ink.px = render::read_pixels(W, H);
    keep_picture(f.shown, ".png");
    keep_picture(f.ink, ".ink.png");
    return f;
}

// --- what was drawn ---

std::string path_of(const render::DrawnItem& d) {
    if (d.source) return engine::full_path(*d.source);
    return d.text.empty() ? "the ad overlay" : cat("the ad overlay's ", quoted(d.text));
}
bool within(const engine::GameObject* o, const engine::GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}
bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
bool designed(const std::string& covered, const std::string& cover, bool whole = true) {
    for (const auto& d : DESIGNED)
        if (ends_with(covered, d.covered) && ends_with(cover, d.cover) && (whole || !d.whole)) return true;
    return false;
}
engine::UiRect intersection(const engine::UiRect& a, const engine::UiRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
bool overlap(const engine::UiRect& a, const engine::UiRect& b) {
    auto i = intersection(a, b);
    return i.w > 1.f && i.h > 1.f;  // more than touching
}
bool contains(const engine::UiRect& outer, const engine::UiRect& r) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.w <= outer.x + outer.w && r.y + r.h <= outer.y + outer.h;
}
bool has_digit(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool is_image(const render::DrawnItem& d) { return d.text.empty(); }

// A text is out of sight under something mostly opaque drawn after it that holds all of it (a
// panel, a modal backdrop, an ad): it is not there to be read, nor can it be in the way of
// another text.
bool hidden(const std::vector<render::DrawnItem>& drawn, std::size_t i) {
    for (std::size_t j = i + 1; j < drawn.size(); ++j)
        if (is_image(drawn[j]) && drawn[j].color.a >= 0.75f && contains(drawn[j].rect, drawn[i].rect)) return true;
    return false;
}

// What a spinning prop may cover over a whole turn: the projection of the sphere round its mesh.
std::vector<std::pair<std::string, engine::UiRect>> props(const engine::Scene& scene) {
    std::vector<std::pair<std::string, engine::UiRect>> out;
    const render::View view = render::View::of(scene);
    const glm::mat4 vp = view.projection(float(W) / float(H)) * view.view();
    auto on_canvas = [&](glm::vec3 p) {
        glm::vec4 c = vp * glm::vec4(p, 1.f);
        return glm::vec2((c.x / c.w + 1.f) * 0.5f * engine::Canvas::WIDTH,
                         (c.y / c.w + 1.f) * 0.5f * engine::Canvas::HEIGHT);
    };
    const glm::vec3 right = glm::normalize(glm::cross(view.target - view.position, glm::vec3(0, 1, 0)));
    for (auto* c : scene.components()) {
        if (!dynamic_cast<const scene::rotate_me*>(c) || !c->active_and_enabled()) continue;
        const engine::GameObject& o = c->game_object();
        auto* r = o.get_component<engine::Renderer>();
        if (!r || !r->mesh) continue;
        auto [lo, hi] = r->mesh->bounds();
        const glm::mat4 m = o.world_matrix();
        const glm::vec3 centre = glm::vec3(m * glm::vec4((lo + hi) * 0.5f, 1.f));
        float radius = 0;
        for (int k = 0; k < 8; ++k) {
            glm::vec3 corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
            radius = std::max(radius, glm::length(glm::vec3(m * glm::vec4(corner, 1.f)) - centre));
        }
        const glm::vec2 mid = on_canvas(centre);
        const float rc = glm::length(on_canvas(centre + right * radius) - mid);
        out.push_back({engine::full_path(o), {mid.x - rc, mid.y - rc, 2 * rc, 2 * rc}});
    }
    return out;
}

// --- the checks ---

struct Walk : ::testing::TestWithParam<State> {
    fs::path dir = fs::temp_directory_path() / ("irontap-walk-" + std::to_string(::getpid()));
    std::unique_ptr<driver::GameApp> game;
    std::vector<std::string> faults;

    void SetUp() override {
        ASSERT_EQ(Drawing::get().error, "");
        const State& s = GetParam();
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!s.save.empty()) std::ofstream(dir / "save.json") << "{\"format\":1,\"components\":{" << s.save << "}}";
        if (s.text_size) std::ofstream(dir / "prefs.json") << nlohmann::json{{"text_size", s.text_size}}.dump();
        auto parsed = driver::parse_script(s.script);
        ASSERT_EQ(parsed.error, "") << s.script;
        driver::Options o;
        o.data_dir = dir.string();
        o.consented = !s.gate;
        o.clock = "2026-06-01T12:00:00";
        o.ads = s.ads;
        engine::set_log_to_stderr_level(spdlog::level::err);
        game = std::make_unique<driver::GameApp>(o, true);
        driver::run_frames(*game, parsed.actions, s.frames, 1.0 / 30);
        if (s.last) s.last(*game);
    }
    void TearDown() override {
        game.reset();
        fs::remove_all(dir);
    }
    void fault(const std::string& what) { faults.push_back(what); }

    // Every button's press lands in `hits` instead of doing what it does.
    struct Recorder {
        std::vector<std::pair<engine::Button*, std::function<void()>>> saved;
        std::vector<const engine::GameObject*> hits;
        explicit Recorder(engine::Scene& scene) {
            for (auto* o : scene.objects())
                if (auto* b = o->get_component<engine::Button>()) {
                    saved.push_back({b, b->on_click});
                    b->on_click = [this, o] { hits.push_back(o); };
                }
        }
        ~Recorder() {
            for (auto& [b, fn] : saved) b->on_click = fn;
        }
    };

    // The span a press takes the button over, through its centre, across and up, on a 6-unit
    // grid: never under 44 CSS pixels (132 canvas units on a 360-pixel-wide phone) in portrait.
    void measure_target(const engine::Scene& scene, const engine::GameObject* o, glm::vec2 c) {
        constexpr float GRID = 6.f, LEAST = 132.f;
        std::vector<driver::Hit> hits;
        driver::build_hits(scene, hits);
        auto takes = [&](glm::vec2 p) {
            return p.x >= 0.f && p.y >= 0.f && p.x <= engine::Canvas::WIDTH && p.y <= engine::Canvas::HEIGHT &&
                   driver::house_ads::at(p, game->engine()) == driver::house_ads::Part::none &&
                   driver::route_press(scene, hits, p).button == o;
        };
        auto span = [&](glm::vec2 step) {
            int n = 1;
            for (int side : {1, -1})
                for (int k = 1; k < 200 && takes(c + step * float(side * k)); ++k) ++n;
            return float(n) * GRID;
        };
        const float w = span({GRID, 0.f}), h = span({0.f, GRID});
        if (w < LEAST || h < LEAST)
            fault(cat("targets: ", quoted(engine::full_path(*o)), " takes presses over ", std::to_string(int(w)), " x ",
                      std::to_string(int(h)), " canvas units (needs 132 x 132)"));
    }

    // Whether `p` lies in the hit margin the button declares, at most 24 units beyond its edges.
    static bool in_margin(const engine::GameObject* b, glm::vec2 p) {
        auto* m = b->get_component<ui::hit_margin>();
        if (!m) return false;
        const float u = std::min(m->units, ui::hit_margin::MOST);
        const auto r = engine::ui_rect(b);
        return p.x >= r.x - u && p.x <= r.x + r.w + u && p.y >= r.y - u && p.y <= r.y + r.h + u;
    }

    void walk(const Frame& f) {
        engine::Scene& scene = *game->engine().scene();
        const State& s = GetParam();
        auto& pointer = game->pointer();
        Recorder rec(scene);
        const engine::GameObject* tap_area = scene.find(names::TAP_AREA);
        auto pressed = [&](glm::vec2 p) {
            rec.hits.clear();
            pointer.press(p);
            return rec.hits.empty() ? nullptr : rec.hits.back();
        };

        // Every button the player sees, pressed at its centre, the way `click` presses it.
        for (auto* o : engine::ui_draw_list(scene)) {
            auto* b = o->get_component<engine::Button>();
            if (!b || !b->interactable || o == tap_area) continue;
            bool shows = false;
            std::size_t from = f.drawn.size();
            for (std::size_t i = 0; i < f.drawn.size(); ++i)
                if (is_image(f.drawn[i]) && within(f.drawn[i].source, o)) {
                    shows = true;
                    from = std::min(from, i);
                }
            if (!shows) continue;
            const auto r = engine::ui_rect(o);
            const glm::vec2 c{r.x + r.w / 2, r.y + r.h / 2};
            // Out of sight under something drawn after it (a panel, a backdrop, an ad).
            bool covered = false;
            for (std::size_t i = from; i < f.drawn.size() && !covered; ++i) {
                const auto& d = f.drawn[i];
                if (!is_image(d) || within(d.source, o) || !d.rect.contains(c.x, c.y)) continue;
                auto* im = d.source ? d.source->get_component<engine::Image>() : nullptr;
                covered = !im || engine::on_image(d.source, *im, c);
            }
            if (covered) continue;
            measure_target(scene, o, c);
            const engine::GameObject* got = pressed(c);
            if (got != o)
                fault(cat("walk: the middle of ", quoted(engine::full_path(*o)), " presses ",
                          got ? quoted(engine::full_path(*got)) : pointer.describe(c)));
        }

        // The bare screen is the tap control; behind what holds the screen, nothing answers.
        const engine::GameObject* holder = s.modal && std::string(s.modal) != "ad" ? scene.find(s.modal) : nullptr;
        if (s.modal && std::string(s.modal) != "ad" && !holder)
            fault(cat("walk: ", quoted(s.modal), " is not on screen"));
        const auto close = driver::house_ads::close_rect();
        int bare = 0, taps = 0;
        std::set<std::string> wrong;
        for (float y = 15; y < engine::Canvas::HEIGHT; y += 30)
            for (float x = 15; x < engine::Canvas::WIDTH; x += 30) {
                const glm::vec2 p{x, y};
                if (close.contains(x, y)) continue;  // that one would close the ad
                const engine::GameObject* got = pressed(p);
                if (s.modal) {
                    if (got && (!holder || !within(got, holder)))
                        wrong.insert(
                            cat("walk: behind ", quoted(s.modal), ", a press reaches ",
                                got == tap_area ? std::string("the tap control") : quoted(engine::full_path(*got))));
                    continue;
                }
                // Nothing of the UI drawn in the pixels round the point: the bare 3D picture.
                auto [px, py] = pixel(p);
                bool untouched = true;
                for (int dy = -2; dy <= 2 && untouched; ++dy)
                    for (int dx = -2; dx <= 2 && untouched; ++dx) {
                        int qx = std::clamp(px + dx, 0, W - 1), qy = std::clamp(py + dy, 0, H - 1);
                        for (int k = 0; k < 3; ++k)
                            untouched &= std::abs(int(f.shown.at(qx, qy)[k]) - int(f.bare.at(qx, qy)[k])) <= 3;
                    }
                if (!untouched) continue;
                ++bare;
                if (got == tap_area) ++taps;
                else if (const auto* b = driver::route_press(scene, p).button; b && in_margin(b, p)) continue;
                else
                    wrong.insert(cat("walk: the bare screen is pressed, but the press reaches ",
                                     got ? quoted(engine::full_path(*got)) : pointer.describe(p)));
            }
        for (const auto& w : wrong) fault(w);
        if (!s.modal && bare == 0) fault("walk: no bare screen to tap");
        if (!s.modal) {
            EXPECT_GT(taps, 0);
        }
    }

    void read(const Frame& f) {
        const auto& drawn = f.drawn;
        // Which pixels hold any ink, grown by one: the glyphs' own soft edges.
        std::vector<std::uint8_t> near_ink(std::size_t(W) * H, 0);
        std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> glyphs;  // (text, glyph) -> pixels
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const auto* p = f.ink.at(x, y);
                auto ink = render::Ink::of(p[0], p[1], p[2]);
                if (!ink.text) continue;
                glyphs[{ink.text, ink.glyph}].push_back({x, y});
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int qx = x + dx, qy = y + dy;
                        if (qx >= 0 && qy >= 0 && qx < W && qy < H) near_ink[std::size_t(qy) * W + std::size_t(qx)] = 1;
                    }
            }

        std::vector<std::size_t> texts, numbers;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (!drawn[i].ink) continue;
            if (!hidden(drawn, i)) texts.push_back(i);
            if (has_digit(drawn[i].text) && !drawn[i].world) numbers.push_back(i);
        }

        legible(f.shown, drawn, texts, glyphs, near_ink, "");
        // Seen with each deficiency: the same pictures, no state played again.
        for (const Deficiency& d : DEFICIENCIES) {
            const Picture seen = seen_with(f.shown, d);
            keep_picture(seen, cat(".", d.name, ".png"));
            legible(seen, drawn, texts, glyphs, near_ink, cat("seen with ", d.name, ": "));
            stands_apart(seen, drawn, near_ink, cat("seen with ", d.name, ": "));
        }
        stands_apart(f.shown, drawn, near_ink, "");
        read_layout(drawn, texts, numbers);
    }

    // Contrast, glyph by glyph: the glyph's own colour against the pixels round it, in `shown`.
    void legible(const Picture& shown, const std::vector<render::DrawnItem>& drawn, const std::vector<std::size_t>& texts,
                 const std::map<std::pair<int, int>, std::vector<std::pair<int, int>>>& glyphs,
                 const std::vector<std::uint8_t>& near_ink, const std::string& seen) {
        for (std::size_t i : texts) {
            const auto& t = drawn[i];
            float worst = 1e9f;
            char worst_char = '?';
            int measured = 0;
            for (auto it = glyphs.lower_bound({t.ink, 0}); it != glyphs.end() && it->first.first == t.ink; ++it) {
                const auto& pts = it->second;
                if (pts.size() < 3) continue;
                std::vector<float> own;
                int x0 = W, y0 = H, x1 = 0, y1 = 0;
                std::set<std::pair<int, int>> mine(pts.begin(), pts.end());
                for (auto [x, y] : pts) {
                    own.push_back(luminance(shown.at(x, y)));
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
                std::nth_element(own.begin(), own.begin() + std::ptrdiff_t(own.size() / 2), own.end());
                const float lg = own[own.size() / 2];
                // The ring two pixels out: past the glyph's soft edge, where an outline or the
                // background meets it.
                std::vector<float> ring;
                for (int y = std::max(0, y0 - 2); y <= std::min(H - 1, y1 + 2); ++y)
                    for (int x = std::max(0, x0 - 2); x <= std::min(W - 1, x1 + 2); ++x) {
                        if (near_ink[std::size_t(y) * W + std::size_t(x)]) continue;
                        bool close = false;
                        for (int dy = -2; dy <= 2 && !close; ++dy)
                            for (int dx = -2; dx <= 2 && !close; ++dx) close = mine.count({x + dx, y + dy}) > 0;
                        if (close) ring.push_back(contrast(lg, luminance(shown.at(x, y))));
                    }
                if (ring.size() < 4) continue;
                // Three quarters of what surrounds the glyph must stand apart from it.
                std::nth_element(ring.begin(), ring.begin() + std::ptrdiff_t(ring.size() / 4), ring.end());
                const float c = ring[ring.size() / 4];
                ++measured;
                const int index = it->first.second;
                if (c < worst) {
                    worst = c;
                    worst_char = index >= 1 && index <= int(t.text.size()) ? t.text[std::size_t(index - 1)] : '?';
                }
            }
            // A text that shows, yet not one glyph of it could be measured: the ink pass drew nothing
            // of it, and a check that saw nothing must not pass.
            // (A text shrunk below a few pixels, as the level-up text is at the end of its rise,
            // has no glyph to measure and is out of sight.)
            const bool sizable = t.rect.h * float(H) / engine::Canvas::HEIGHT >= 6.f &&
                                 t.rect.w * float(W) / engine::Canvas::WIDTH >= 3.f;
            if (seen.empty() && measured == 0 && sizable && t.text.find_first_not_of(" \t\n") != std::string::npos)
                fault(cat("read: ", path_of(t), " ", quoted(t.text), " shows, but no glyph of it could be measured"));
            if (worst < MIN_CONTRAST) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.2f", double(worst));
                fault(cat("read: ", seen, path_of(t), " ", quoted(t.text), " has a contrast of ", buf, " : 1 at '",
                          std::string(1, worst_char), "' (needs 3)"));
            }
        }
    }

    // Each element that tells a state against what surrounds it: the median of its own pixels
    // (clear of its edges and of any text) against the ring of pixels just outside its shape, three
    // quarters of which must stand 3 : 1 apart from it. What is drawn over it by others is left out.
    void stands_apart(const Picture& shown, const std::vector<render::DrawnItem>& drawn,
                      const std::vector<std::uint8_t>& near_ink, const std::string& seen) {
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const auto& d = drawn[i];
            if (!is_image(d) || !d.source || hidden(drawn, i)) continue;
            const std::string path = path_of(d);
            if (std::none_of(std::begin(STATE_ELEMENTS), std::end(STATE_ELEMENTS),
                             [&](const char* e) { return ends_with(path, e); }))
                continue;
            auto* im = d.source->get_component<engine::Image>();
            if (!im || !engine::draws(*im) || im->color.a < 0.05f) continue;
            auto canvas = [](int x, int y) {
                return glm::vec2((float(x) + 0.5f) * PX, engine::Canvas::HEIGHT - (float(y) + 0.5f) * PX);
            };
            auto on = [&](int x, int y) { return engine::on_image(d.source, *im, canvas(x, y)); };
            // Pixels that something else, drawn after it, stands over.
            auto over = [&](int x, int y) {
                const glm::vec2 c = canvas(x, y);
                for (std::size_t j = i + 1; j < drawn.size(); ++j)
                    if (is_image(drawn[j]) && !within(drawn[j].source, d.source) && drawn[j].color.a > 0.05f &&
                        drawn[j].rect.contains(c.x, c.y))
                        return true;
                return false;
            };
            const auto r = engine::ui_rect(d.source);
            const int x0 = std::max(0, int(r.x / PX) - 4), x1 = std::min(W - 1, int((r.x + r.w) / PX) + 4);
            const int y0 = std::max(0, int((engine::Canvas::HEIGHT - r.y - r.h) / PX) - 4),
                      y1 = std::min(H - 1, int((engine::Canvas::HEIGHT - r.y) / PX) + 4);
            std::vector<float> own, ring;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    if (near_ink[std::size_t(y) * W + std::size_t(x)] || over(x, y)) continue;
                    const bool in = on(x, y);
                    if (in && on(x - 2, y) && on(x + 2, y) && on(x, y - 2) && on(x, y + 2))
                        own.push_back(luminance(shown.at(x, y)));
                    else if (!in && !on(x - 1, y) && !on(x + 1, y) && !on(x, y - 1) && !on(x, y + 1) &&
                             (on(x - 3, y) || on(x + 3, y) || on(x, y - 3) || on(x, y + 3)))
                        ring.push_back(luminance(shown.at(x, y)));
                }
            if (own.size() < 4 || ring.size() < 4) continue;
            std::nth_element(own.begin(), own.begin() + std::ptrdiff_t(own.size() / 2), own.end());
            const float l = own[own.size() / 2];
            for (float& v : ring) v = contrast(l, v);
            std::nth_element(ring.begin(), ring.begin() + std::ptrdiff_t(ring.size() / 4), ring.end());
            const float c = ring[ring.size() / 4];
            if (c < MIN_CONTRAST) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.2f", double(c));
                fault(cat("state: ", seen, path, " stands ", buf, " : 1 from what surrounds it (needs 3)"));
            }
        }
    }

    void read_layout(const std::vector<render::DrawnItem>& drawn, const std::vector<std::size_t>& texts,
                     const std::vector<std::size_t>& numbers) {

        // Texts apart from each other.
        for (std::size_t a = 0; a < texts.size(); ++a)
            for (std::size_t b = a + 1; b < texts.size(); ++b) {
                const auto &t = drawn[texts[a]], &u = drawn[texts[b]];
                if (overlap(t.rect, u.rect) && !designed(path_of(t), path_of(u)) && !designed(path_of(u), path_of(t)))
                    fault(cat("read: ", path_of(t), " ", quoted(t.text), " and ", path_of(u), " ", quoted(u.text),
                              " overlap"));
            }
        // Numbers with nothing over them, hidden or not: a number out of sight must be out of sight
        // by design.
        const auto spinning = props(*game->engine().scene());
        for (std::size_t i : numbers) {
            const auto& t = drawn[i];
            // Out of sight by design: what else stands there does not matter.
            bool put_away = false;
            for (std::size_t j = i + 1; j < drawn.size() && !put_away; ++j)
                put_away = is_image(drawn[j]) && drawn[j].color.a >= 0.75f && contains(drawn[j].rect, t.rect) &&
                           designed(path_of(t), path_of(drawn[j]));
            if (put_away) continue;
            auto cover = [&](const std::string& by, const engine::UiRect& r, const std::string& how) {
                if (overlap(t.rect, r) && !designed(path_of(t), by, contains(r, t.rect)))
                    fault(cat("read: ", how, " over the number ", path_of(t), " ", quoted(t.text)));
            };
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                if (is_image(drawn[j]) && drawn[j].color.a > 0.05f)
                    cover(path_of(drawn[j]), drawn[j].rect, cat(path_of(drawn[j]), " is drawn"));
            // The world shows behind a number only where no panel of the UI backs it.
            bool backed = false;
            for (std::size_t j = 0; j < i && !backed; ++j)
                backed = is_image(drawn[j]) && drawn[j].color.a >= 0.75f && contains(drawn[j].rect, t.rect);
            if (backed) continue;
            for (const auto& u : drawn)
                if (u.world) cover(path_of(u), u.rect, cat("the world's ", path_of(u), " ", quoted(u.text), " stands"));
            for (const auto& [name, r] : spinning) cover(name, r, cat("the spinning ", name, " stands"));
        }
    }
};

}  // namespace

TEST_P(Walk, PressesReachWhatIsSeenAndWhatIsShownCanBeRead) {
    Frame f = draw(*game);
    read(f);
    walk(f);
    std::string all;
    for (const auto& x : faults) all += cat("\n  ", x);
    EXPECT_TRUE(faults.empty()) << GetParam().name_at_size << ":" << all;
}

INSTANTIATE_TEST_SUITE_P(Screens, Walk, ::testing::ValuesIn(at_every_text_size()),
                         [](const ::testing::TestParamInfo<State>& i) { return i.param.name_at_size; });
