#include "driver/game_app.h"
#include <filesystem>
#include <cmath>
#include <cstdlib>
#include "driver/dump.h"
#include "driver/house_ads.h"
#include "driver/recording.h"
#include "content/scenes.h"
#include "content/save_handlers.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "services/ad_client.h"
#include "services/analytics.h"
#include "services/build_settings.h"
#include "services/game_services.h"
#include "services/remote_config.h"
#include "services/save_package.h"
#include "services/save_point.h"
#include "services/save_tools.h"
#include "ui/hud_manager.h"
#include "ui/scroll_view.h"
#include "ui/settings_manager.h"

namespace driver {

namespace {
std::filesystem::path program_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(".") : exe.parent_path();
}
// The game scene as content builds it, less the meshes of the scenery and the character: what
// the player's files reach (the rules, the HUD, the settings, the saves) is all there.
void build_short_game_scene(engine::Scene& scene) {
    auto* canvas_obj = scene.create("game.canvas");
    canvas_obj->add_component<engine::Canvas>();
    canvas_obj->add_component<engine::RectLayout>()->size = {engine::Canvas::WIDTH, engine::Canvas::HEIGHT};
    content::add_workout_content(scene, canvas_obj);
    content::add_hud_content(scene, canvas_obj);
    content::add_settings_content(scene, canvas_obj);
    content::add_ads_content(scene);
    content::add_environment_content(scene);
    scene.create("save.point")->add_component<services::save_point>();
}
}  // namespace

GameApp::GameApp(const Options& options, bool fixed_clock)
    : options_(options),
      services_(std::make_unique<services::GameServices>()),
      engine_(std::make_unique<engine::Engine>()),
      pointer_(std::make_unique<Pointer>(*engine_)),
      wait_background_(fixed_clock),
      last_dt_(1.0 / options.fps) {
    engine::Engine::Scope scope(*engine_);
    services_->attach(*engine_);
    services_->settings.load(options.settings.empty() ? program_dir() / "settings.json"
                                                      : std::filesystem::path(options.settings));

    engine_->set_seed(options.seed);
    engine_->set_data_dir(resolve_data_dir(options));
    if (fixed_clock) {
        // UTC inside; local time follows TZ as on the player's machine. A bad --clock never reaches here.
        std::int64_t start = engine::Clock{}.utc_ms();
        if (!options.clock.empty()) start = *engine::DateTime::parse_iso_utc(options.clock);
        if (options.clock_utc_ms) start = *options.clock_utc_ms;
        engine_->clock().set_fixed_utc(start, 0.0);
    } else {
        // A window's session replays only if its clock does: it follows the game clock from now.
        follow_wall_ = true;
        engine_->clock().set_fixed_utc(engine::Clock{}.utc_ms(), 0.0);
    }
    if (options.consented) engine_->prefs().set_int("GDPR", 1);
    // A run without a window (tests, bots, a fuzzer) starts no program: it says where it would go.
    services_->open_pages = !fixed_clock;

    services_->remote_source_override = options.remote_config;
    services_->ads.set_fill(fixed_clock ? services::parse_ad_fill(options.ads).value_or(services::AdFill::ready)
                                        : services::AdFill::ready);
    save_ = std::make_unique<services::SaveSystem>(*engine_);
    content::register_save_handlers(*save_);
    backups_ = std::make_unique<services::BackupRotation>(*save_, *engine_);
    services_->demo = options.demo;
    services_->save_at_payments = options.pay_saves;
    content::register_scenes(*engine_);
    if (options.short_game) engine_->register_scene(content::GAME_SCENE, build_short_game_scene);
    // A window records every session (in memory, for "report a problem"); other runs with --record.
    if (!options.record.empty() || !fixed_clock) start_recording(!fixed_clock);
    engine_->load_scene_now(content::GATE_SCENE);
}

void GameApp::start_recording(bool window) {
    recorder_ = std::make_unique<Recorder>(options_.record);
    const auto dir = engine_->data_dir();
    auto file_text = [&](const char* name) -> std::optional<std::string> {
        return engine::read_file(dir / name, services::MAX_SAVE_CODE);
    };
    nlohmann::json prefs = nlohmann::json::object();
    if (auto text = file_text("prefs.json")) {
        nlohmann::json j;
        if (engine::parse_json_limited(*text, j).empty() && j.is_object()) prefs = j;
    }
    const char* tz = std::getenv("TZ");
    const auto fill = services::AdClient::current().fill();
    nlohmann::ordered_json header = {
        {RECORDING_KEY, RECORDING_FORMAT},
        {"program", program_version()},
        {"mode", window                        ? "window"
                 : options_.screenshot.empty() ? "headless"
                                               : "screenshot"},
        {"seed", options_.seed},
        {"clock_utc_ms", engine_->clock().utc_ms()},
        {"clock", engine::DateTime{engine_->clock().utc_ms()}.iso() + "Z"},
        {"tz", tz ? nlohmann::ordered_json(tz) : nlohmann::ordered_json(nullptr)},
        {"size", options_.size},
        {"dt", 1.0 / options_.fps},
        {"ads", fill == services::AdFill::none        ? "none"
                : fill == services::AdFill::automatic ? "auto"
                                                      : "ready"},
        {"demo", options_.demo},
        {"escape_quits", options_.escape_quits},
        {"preferences", prefs},
        {"save", nullptr},
        {"remote_config", nullptr},
    };
    if (auto text = file_text(services::SaveSystem::FILE_NAME)) header["save"] = services::make_save_code(*text);
    if (auto text = file_text("remote_config.json")) header["remote_config"] = *text;
    recorder_->start(header);
    services_->report_problem = [this] { return write_report(*recorder_, *engine_); };
}

GameApp::~GameApp() {
    engine::Engine* other = engine::Engine::current();
    if (other == engine_.get()) other = nullptr;
    engine::Engine::make_current(engine_.get());
    // A fetch in flight reaches the engine when it ends: it ends first.
    services_->remote.cancel();
    services_->remote.wait_idle();
    // The save system unhooks itself from the engine, so it goes first.
    if (recorder_) recorder_->flush();
    save_.reset();
    backups_.reset();
    recorder_.reset();
    pointer_.reset();
    engine_.reset();
    engine::Engine::make_current(other);
}

void GameApp::tap(int count) {
    engine::Engine::Scope scope(*engine_);
    pointer_->tap(count);
}

bool GameApp::click(const std::string& path) {
    engine::Engine::Scope scope(*engine_);
    return pointer_->click(path);
}

const engine::GameObject* GameApp::focused() {
    engine::Engine::Scope scope(*engine_);
    return focus_.current(*engine_);
}

void GameApp::input_kind(bool touch, bool key) {
    if (touch == last_touch_ && (!key || keyboard_used_)) return;
    last_touch_ = touch;
    keyboard_used_ = keyboard_used_ || key;
    help_follows_input();
}

void GameApp::help_follows_input() {
    engine::Engine::Scope scope(*engine_);
    content::show_input_help(last_touch_, keyboard_used_);
    auto* s = ui::settings_manager::instance();
    help_laid_out_ = engine::ObjectRef(s ? s->help_menu.get() : nullptr);
}

void GameApp::pointer_down(glm::vec2 p, std::int64_t id) {
    engine::Engine::Scope scope(*engine_);
    input_kind(id >= 0, false);  // fingers go by their own ids, the mouse and the keys below zero
    const bool on_canvas = p.x >= 0.f && p.x <= engine::Canvas::WIDTH && p.y >= 0.f && p.y <= engine::Canvas::HEIGHT;
    if (on_canvas) return pointer_->down(p, id);
    if (services::AdClient::current().showing()) return;  // the ad has the screen
    // An open panel holds the screen too: a bare-screen press beside it would close nothing and tap nothing.
    if (auto* hud = ui::hud_manager::instance(); hud && hud->panel_open()) return;
    pointer_->tap_if_seen();
}

bool GameApp::press_path(const std::string& path) {
    // A key stands for a press on its button; a button that is not on screen is left alone.
    engine::Scene* s = engine_->scene();
    engine::GameObject* o = s ? engine::find_path(*s, path) : nullptr;
    return o && o->active_in_hierarchy() && click(path);
}

void GameApp::escape() {
    if (services::AdClient::current().showing()) {
        // Where the player would press to close it; an ad that cannot be closed yet stays.
        const engine::UiRect r = house_ads::close_rect();
        pointer_->press({r.x + r.w / 2, r.y + r.h / 2});
        return;
    }
    for (const auto& path : key_bindings().escape)
        if (press_path(path)) return;
    auto* settings = ui::settings_manager::instance();
    if (settings && settings->ask_give_up()) return;
    if (options_.escape_quits && (!settings || !settings->ask_quit())) quit();
}

void GameApp::key(const std::string& name) {
    engine::Engine::Scope scope(*engine_);
    input_kind(false, true);
    // Escape drops a focus first (not while an ad has the screen: its close comes first).
    if (name == "Escape") {
        if (!services::AdClient::current().showing() && focus_.clear()) return;
        return escape();
    }
    // Enter and Space press the focused button, else they tap (and hold auto-tap while down).
    if (name == "Return") {
        if (!focus_.press(*engine_, *pointer_)) pointer_->tap_key_down();
        return;
    }
    if (name == "Return up") return pointer_->tap_key_up();
    if (name == "Tab" || name == "Shift+Tab") return move_focus(name == "Tab" ? 1 : -1);
    // Inside a panel the arrows move the focus too.
    if (name == "Up" || name == "Left" || name == "Down" || name == "Right") {
        if (auto* hud = ui::hud_manager::instance(); hud && hud->panel_open())
            move_focus(name == "Up" || name == "Left" ? -1 : 1);
        return;
    }
    // The wheel: a row of the open panel's list at a notch.
    if (name == "Scroll up" || name == "Scroll down") {
        if (auto* list = list_under(std::nullopt)) list->scroll_by(name == "Scroll up" ? -list->step() : list->step());
        return;
    }
    for (const auto& b : key_bindings().press)
        if (b.key == name) press_path(b.path);
}

ui::scroll_view* GameApp::list_under(std::optional<glm::vec2> at) {
    auto* list = engine_->scene() && !services::AdClient::current().showing() ? ui::open_scroll_view(*engine_->scene())
                                                                              : nullptr;
    if (!list) return nullptr;
    // Only where a press would reach it or the panel round it: a card over the panel holds the
    // list still.
    engine::GameObject* own = &list->game_object();
    const engine::UiRect r = engine::ui_rect(own);
    const PressTarget t = route_press(*engine_->scene(), at.value_or(glm::vec2(r.x + r.w / 2, r.y + r.h / 2)));
    auto within = [](const engine::GameObject* inner, const engine::GameObject* outer) {
        for (; inner; inner = inner->parent())
            if (inner == outer) return true;
        return false;
    };
    return t.element && (within(t.element, own) || within(own, t.element)) ? list : nullptr;
}

void GameApp::move_focus(int step) {
    auto* list = engine_->scene() ? ui::open_scroll_view(*engine_->scene()) : nullptr;
    if (list) {
        // A list of lines alone (the keys) has no button to move to: the keys move the list.
        const auto order = focus_order(*engine_);
        if (std::none_of(order.begin(), order.end(), [list](auto* b) { return list->holds(b); }) &&
            list->scroll_by(float(step) * list->step()))
            return;
    }
    engine::GameObject* f = list ? focus_.current(*engine_) : nullptr;
    if (f && list->holds(f)) {
        // Leaving the list's end while more of it is out of view: the list moves until the next
        // of its buttons shows, and the focus goes there.
        for (std::size_t tries = 0; tries < list->rows.size(); ++tries) {
            const auto order = focus_order(*engine_);
            const auto at = std::find(order.begin(), order.end(), f);
            if (at == order.end()) break;
            const auto j = (at - order.begin()) + step;
            if (j >= 0 && j < std::ptrdiff_t(order.size()) && list->holds(order[std::size_t(j)])) break;
            if (!list->scroll_by(float(step) * list->step())) break;
        }
    }
    focus_.move(*engine_, step);
}

void GameApp::drag(glm::vec2 to, std::int64_t id, bool moving) {
    const Drag d = drag_;
    if (!moving) drag_ = {};
    if (d.pointer != id) return;
    auto* list = list_under(d.start);
    if (!list) return;
    // Dragged up, the list follows the finger up: further down it. While the pointer moves, a row
    // at a time once it has gone half a row; less than a wobble is a press, not a drag.
    constexpr float LEAST_DRAG = 60.f;
    const float dy = to.y - d.at_y;
    if (std::abs(dy) < std::max(LEAST_DRAG, moving ? list->step() / 2.f : 0.f)) return;
    const float was = list->offset;
    // The part of the move the list did not take counts towards the next row; at its end, none.
    drag_.at_y = list->scroll_by(dy) ? d.at_y + (list->offset - was) : to.y;
}

bool GameApp::apply(const Action& a) {
    engine::Engine::Scope scope(*engine_);
    // A quit is recorded by quit() itself, which a window calls directly too.
    if (recorder_ && a.kind != ActionKind::quit) recorder_->action(frames_run_, a);
    switch (a.kind) {
        case ActionKind::tap: tap(a.count); break;
        case ActionKind::click: return click(a.target);
        case ActionKind::press: pointer_->press({float(a.x), float(a.y)}); break;
        case ActionKind::down:
            // Only a press on an open panel's list may become a drag (and only then do its moves count).
            drag_ = list_under(glm::vec2(float(a.x), float(a.y))) ? Drag{a.pointer, {float(a.x), float(a.y)}, float(a.y)}
                                                                  : Drag{};
            pointer_down({float(a.x), float(a.y)}, a.pointer);
            break;
        case ActionKind::move: drag({float(a.x), float(a.y)}, a.pointer, true); break;
        case ActionKind::up:
            drag({float(a.x), float(a.y)}, a.pointer, false);
            pointer_->up({float(a.x), float(a.y)}, a.pointer);
            break;
        case ActionKind::toast:
            if (auto* hud = ui::hud_manager::instance()) hud->toast(a.target);
            break;
        case ActionKind::key: key(a.target); break;
        case ActionKind::pause: engine_->send_pause(true); break;
        case ActionKind::resume: engine_->send_pause(false); break;
        case ActionKind::quit: quit(); break;
        case ActionKind::clock: engine_->clock().shift(a.seconds); break;
        case ActionKind::ad: services::AdClient::current().report(a.event); break;
        case ActionKind::import: {
            auto r = services::import_code(a.target);
            if (r.ok) engine::log_info("DRIVER: {}", r.message);
            else engine::log_warn("DRIVER: the code was not imported: {}", r.message);
            break;
        }
    }
    return true;
}

void GameApp::frame(double dt) {
    engine::Engine::Scope scope(*engine_);
    // A scene built again builds its help for no touch.
    if (auto* s = ui::settings_manager::instance(); s && s->help_menu.get() != help_laid_out_.get() && last_touch_)
        help_follows_input();
    if (follow_wall_) {
        const std::int64_t away = engine::Clock{}.utc_ms() - engine_->clock().utc_ms();
        if (std::llabs(away) > 1000) {
            Action jump;
            jump.kind = ActionKind::clock;
            jump.seconds = double(away) / 1000.0;
            apply(jump);
        }
    }
    if (recorder_ && dt != last_dt_) recorder_->frame_time(frames_run_, dt);
    last_dt_ = dt;
    if (wait_background_) engine_->wait_background_idle();
    pointer_->auto_taps(dt);
    engine_->frame(dt);
    ++frames_run_;
    game_time_ += dt;
    checked_last_ = game_time_ >= next_check_;
    if (checked_last_) {
        next_check_ = std::floor(game_time_) + 1;
        if (recorder_) {
            recorder_->checkpoint(frames_run_ - 1);
            recorder_->flush();
        }
    }
}

void GameApp::quit() {
    engine::Engine::Scope scope(*engine_);
    if (recorder_ && !engine_->quitting()) {
        Action q;
        q.kind = ActionKind::quit;
        recorder_->action(frames_run_, q);
    }
    engine_->quit();
    if (recorder_) recorder_->flush();
}

nlohmann::json GameApp::dump() {
    engine::Engine::Scope scope(*engine_);
    nlohmann::json analytics = nlohmann::json::array();
    for (auto& e : services::Analytics::current().events())
        analytics.push_back({{"event", e.event}, {"param", e.param}, {"value", e.value}});
    return make_dump(*engine_, analytics, services::AdClient::current().records_json());
}

}  // namespace driver
