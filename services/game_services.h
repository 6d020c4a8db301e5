// The game's services, one set per game: build settings, analytics, the ad client, remote tuning,
// the save system in use, and the few values that must outlive a scene reload. Owned by whoever
// runs the game (the driver's GameApp) and held by its engine. Every `X::current()` of services/
// reaches the set of the engine current on the calling thread, so several games live in one
// process without meeting. An engine that no GameApp runs (a test's bare engine) and code that
// runs no engine share one set kept for their thread.
#pragma once
#include <functional>
#include <string>
#include "services/ad_client.h"
#include "services/analytics.h"
#include "services/build_settings.h"
#include "services/preferences.h"
#include "services/remote_config.h"

namespace engine {
class Engine;
}  // namespace engine

namespace services {

class SaveSystem;

struct GameServices {
    BuildSettings settings;
    Analytics analytics;
    AdClient ads;
    RemoteConfig remote;
    SaveSystem* save = nullptr;  // the one hooked into this game's engine
    // The driver's tuning source in place of the setting: a file, "fail", or "" for none.
    std::string remote_source_override;
    // A line for the next scene to show (an import's answer survives the reload it causes).
    std::string notice_after_reload;
    bool demo = false;  // the game's demonstration mode
    // Each paid set and each gold rush's pay is saved at the end of its frame, so that a kill soon
    // after loses none of it; the simulator, whose data directory is thrown away, leaves these
    // saves out (driver::Options::pay_saves).
    bool save_at_payments = true;
    // A window's run opens the legal pages in the browser; a run without one only names them.
    bool open_pages = true;
    PlayerChoices choices;  // kept by the settings panel while it lives
    // What the system asks for until the player chooses: a page's prefers-reduced-motion.
    bool system_reduce_motion = false;
    // "report a problem": writes the session recorded so far with the log's warnings and errors,
    // and answers with a line for the player. Set by the game that records (driver::GameApp).
    std::function<std::string()> report_problem;
    // A page whose browser would ask before keeping its storage for good: asks it, the answer
    // coming back to settings_manager::storage_answer. Set by the page while it may ask; empty
    // elsewhere, and the saved-game panel has no button for it.
    std::function<void()> ask_keep_storage;

    // Makes this set the services of `engine` (held, not owned).
    void attach(engine::Engine& engine);
};

// The services of the current engine (of its thread, when it has none of its own or none is current).
GameServices& game_services();
GameServices& game_services(engine::Engine& engine);

}  // namespace services
