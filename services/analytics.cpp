#include "services/analytics.h"
#include <nlohmann/json.hpp>
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "services/game_services.h"

namespace services {

Analytics& Analytics::current() { return game_services().analytics; }

void Analytics::log_event(const std::string& name, const std::string& param_name, double value) {
    events_.push_back({name, param_name, value});
    auto* e = engine::Engine::current();
    if (!e || e->data_dir().empty()) return;
    const auto path = e->data_dir() / "analytics.jsonl";
    // error_handler_t::replace: an event name is the game's own text, but a bad byte must not throw.
    std::string line = nlohmann::json{{"event", name}, {"param", param_name}, {"value", value}}.dump(
                           -1, ' ', false, nlohmann::json::error_handler_t::replace) +
                       "\n";
    // One write of the whole line, appended: a crash can cut only the last line short.
    std::string why;
    if (!engine::append_file(path, line, why))
        engine::warn_once("analytics.write", "ANALYTICS: cannot write {}: {}; events are kept in memory only",
                          path.string(), why);
}

}  // namespace services
