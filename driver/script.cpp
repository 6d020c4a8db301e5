#include "driver/script.h"
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace driver {
namespace {

struct ActionName {
    const char* name;
    ActionKind kind;
};
constexpr ActionName ACTIONS[] = {
    {"tap", ActionKind::tap},     {"click", ActionKind::click},   {"press", ActionKind::press},
    {"pause", ActionKind::pause}, {"resume", ActionKind::resume}, {"quit", ActionKind::quit},
    {"clock", ActionKind::clock}, {"ad", ActionKind::ad},         {"import", ActionKind::import},
};

}  // namespace

ScriptResult parse_script(const std::string& text) {
    ScriptResult r;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    auto fail = [&](const std::string& why) {
        r.error = "line " + std::to_string(n) + ": " + why;
        r.actions.clear();
        return r;
    };
    while (std::getline(in, line)) {
        ++n;
        // A NUL ends the parser's input: the rest of the line would go unread.
        if (line.find('\0') != std::string::npos) return fail("holds a NUL byte");
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        nlohmann::json j;
        if (!engine::parse_json_limited(line, j).empty()) return fail("not JSON");
        if (!j.is_object()) return fail("not a JSON object");
        Action a;
        a.line = n;
        if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<long>() < 0)
            return fail("needs \"frame\", a whole number from 0");
        a.frame = j["frame"].get<long>();
        if (!j.contains("action") || !j["action"].is_string()) return fail("needs \"action\"");
        const std::string name = j["action"].get<std::string>();
        auto kind = std::find_if(std::begin(ACTIONS), std::end(ACTIONS), [&](auto& k) { return name == k.name; });
        if (kind == std::end(ACTIONS)) return fail("unknown action " + engine::quoted(name));
        a.kind = kind->kind;
        switch (a.kind) {
            case ActionKind::tap:
                if (j.contains("count")) {
                    if (!j["count"].is_number_integer() || j["count"].get<long>() < 0 ||
                        j["count"].get<long>() > MAX_TAP_COUNT)
                        return fail("\"count\" must be a whole number from 0 to " + std::to_string(MAX_TAP_COUNT));
                    a.count = j["count"].get<int>();
                }
                break;
            case ActionKind::click:
                if (!j.contains("target") || !j["target"].is_string()) return fail("click needs \"target\"");
                a.target = j["target"].get<std::string>();
                break;
            case ActionKind::press: {
                auto coordinate = [&](const char* key, double size, double& out) {
                    if (!j.contains(key) || !j[key].is_number()) return false;
                    out = j[key].get<double>();
                    return out >= 0 && out <= size;
                };
                if (!coordinate("x", engine::Canvas::WIDTH, a.x) || !coordinate("y", engine::Canvas::HEIGHT, a.y))
                    return fail("press needs \"x\" from 0 to 1080 and \"y\" from 0 to 1920 (canvas units, y up)");
                break;
            }
            case ActionKind::clock:
                if (!j.contains("seconds") || !j["seconds"].is_number()) return fail("clock needs \"seconds\"");
                a.seconds = j["seconds"].get<double>();
                // Beyond this the date arithmetic overflows and the saved close_time is unreadable.
                if (!(std::fabs(a.seconds) <= MAX_CLOCK_SHIFT_SECONDS))
                    return fail("clock \"seconds\" must be within 100 years (" +
                                std::to_string(std::int64_t(MAX_CLOCK_SHIFT_SECONDS)) + " seconds) either way");
                break;
            case ActionKind::ad: {
                if (!j.contains("event") || !j["event"].is_string()) return fail("ad needs \"event\"");
                auto event = services::parse_ad_report(j["event"].get<std::string>());
                if (!event) return fail("ad \"event\" must be close or reward");
                a.event = *event;
                break;
            }
            case ActionKind::import:
                if (!j.contains("code") || !j["code"].is_string()) return fail("import needs \"code\", a save code");
                a.target = j["code"].get<std::string>();
                break;
            case ActionKind::pause:
            case ActionKind::resume:
            case ActionKind::quit: break;
        }
        r.actions.push_back(std::move(a));
    }
    std::stable_sort(r.actions.begin(), r.actions.end(),
                     [](const Action& x, const Action& y) { return x.frame < y.frame; });
    return r;
}

}  // namespace driver
