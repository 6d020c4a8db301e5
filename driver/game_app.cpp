#include "driver/game_app.h"
#include <filesystem>
#include "driver/dump.h"
#include "content/scenes.h"
#include "content/save_handlers.h"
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
      wait_background_(fixed_clock) {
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
        engine_->clock().set_fixed_utc(start, 0.0);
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
    engine_->load_scene_now(content::GATE_SCENE);
}

GameApp::~GameApp() {
    engine::Engine* other = engine::Engine::current();
    if (other == engine_.get()) other = nullptr;
    engine::Engine::make_current(engine_.get());
    // A fetch in flight reaches the engine when it ends: it ends first.
    services_->remote.cancel();
    services_->remote.wait_idle();
    // The save system unhooks itself from the engine, so it goes first.
    save_.reset();
    backups_.reset();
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

void GameApp::focus_move(int step) {
    engine::Engine::Scope scope(*engine_);
    focus_.move(*engine_, step);
}

void GameApp::key_press() {
    engine::Engine::Scope scope(*engine_);
    if (!focus_.press(*engine_, *pointer_)) pointer_->tap_key_down();
}

void GameApp::key_tap_up() {
    engine::Engine::Scope scope(*engine_);
    pointer_->tap_key_up();
}

bool GameApp::focus_clear() {
    engine::Engine::Scope scope(*engine_);
    return focus_.clear();
}

const engine::GameObject* GameApp::focused() {
    engine::Engine::Scope scope(*engine_);
    return focus_.current(*engine_);
}

void GameApp::apply(const Action& a) {
    engine::Engine::Scope scope(*engine_);
    switch (a.kind) {
        case ActionKind::tap: tap(a.count); break;
        case ActionKind::click: click(a.target); break;
        case ActionKind::press: pointer_->press({float(a.x), float(a.y)}); break;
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
}

void GameApp::frame(double dt) {
    engine::Engine::Scope scope(*engine_);
    if (wait_background_) engine_->wait_background_idle();
    pointer_->auto_taps(dt);
    engine_->frame(dt);
}

void GameApp::quit() {
    engine::Engine::Scope scope(*engine_);
    engine_->quit();
}

nlohmann::json GameApp::dump() {
    engine::Engine::Scope scope(*engine_);
    nlohmann::json analytics = nlohmann::json::array();
    for (auto& e : services::Analytics::current().events())
        analytics.push_back({{"event", e.event}, {"param", e.param}, {"value", e.value}});
    return make_dump(*engine_, analytics, services::AdClient::current().records_json());
}

}  // namespace driver
