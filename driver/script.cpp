#include "driver/script.h"
#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

namespace driver {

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
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(line);
        } catch (const std::exception&) {
            return fail("not JSON");
        }
        if (!j.is_object()) return fail("not a JSON object");
        Action a;
        a.line = n;
        if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<long>() < 0)
            return fail("needs \"frame\", a whole number from 0");
        a.frame = j["frame"].get<long>();
        if (!j.contains("action") || !j["action"].is_string()) return fail("needs \"action\"");
        a.kind = j["action"].get<std::string>();
        if (a.kind == "tap") {
            if (j.contains("count")) {
                if (!j["count"].is_number_integer() || j["count"].get<long>() < 0 || j["count"].get<long>() > 1000000)
                    return fail("\"count\" must be a whole number from 0");
                a.count = j["count"].get<int>();
            }
        } else if (a.kind == "click") {
            if (!j.contains("target") || !j["target"].is_string()) return fail("click needs \"target\"");
            a.target = j["target"].get<std::string>();
        } else if (a.kind == "clock") {
            if (!j.contains("seconds") || !j["seconds"].is_number()) return fail("clock needs \"seconds\"");
            a.seconds = j["seconds"].get<double>();
        } else if (a.kind == "ad") {
            if (!j.contains("event") || !j["event"].is_string()) return fail("ad needs \"event\"");
            a.event = j["event"].get<std::string>();
            if (a.event != "close" && a.event != "reward") return fail("ad \"event\" must be close or reward");
        } else if (a.kind != "pause" && a.kind != "resume" && a.kind != "quit") {
            return fail("unknown action \"" + a.kind + "\"");
        }
        r.actions.push_back(std::move(a));
    }
    std::stable_sort(r.actions.begin(), r.actions.end(),
                     [](const Action& x, const Action& y) { return x.frame < y.frame; });
    return r;
}

}  // namespace driver
