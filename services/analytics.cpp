#include "services/analytics.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include "engine/engine.h"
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
    // One write of the whole line with O_APPEND: a crash can cut only the last line short.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
        ok = (::close(fd) == 0) && ok;
    }
    if (!ok)
        engine::warn_once("analytics.write", "ANALYTICS: cannot write {}: {}; events are kept in memory only",
                          path.string(), std::strerror(errno));
}

}  // namespace services
