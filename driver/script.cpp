/*
 * Turns JSON Lines into input actions, and actions back into such lines. parse_script splits the
 * text, hands each line's object to parse_action and sorts the result by frame; the first bad line
 * ends the parse with its number and no actions. write_action goes the other way and appends one
 * object in the form parse_action reads. Both directions share one table of names, and the keys
 * read in one switch must match those written in the other, so the two change together.
 */
#include "driver/script.h"
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <iterator>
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
// Searched by name when parsing and by kind when writing. A kind without an entry here could not
// be parsed and would be written with an empty action name.
constexpr ActionName ACTIONS[] = {
    {"tap", ActionKind::tap},     {"click", ActionKind::click},   {"press", ActionKind::press},
    {"pause", ActionKind::pause}, {"resume", ActionKind::resume}, {"quit", ActionKind::quit},
    {"clock", ActionKind::clock}, {"ad", ActionKind::ad},         {"import", ActionKind::import},
    {"down", ActionKind::down},   {"up", ActionKind::up},   {"move", ActionKind::move},         {"key", ActionKind::key},
    {"toast", ActionKind::toast},
};
// Far beyond any window's bars; a recorded pointer stays within it.
constexpr double MAX_POINTER_COORDINATE = 100000;

}  // namespace

// Fills only the fields its kind uses, so the caller passes a fresh Action whose defaults stand
// for the rest. Keys the kind doesn't use are passed over without an error. After a failure `a`
// may be partly filled and should be dropped.
std::string parse_action(const nlohmann::json& j, Action& a) {
    if (!j.is_object()) return "not a JSON object";
    // contains() is asked first, here and in the cases below, because operator[] on a const object
    // must not be given a missing key.
    if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<long>() < 0)
        return "needs \"frame\", a whole number from 0";
    a.frame = j["frame"].get<long>();
    if (!j.contains("action") || !j["action"].is_string()) return "needs \"action\"";
    const std::string name = j["action"].get<std::string>();
    auto kind = std::find_if(std::begin(ACTIONS), std::end(ACTIONS), [&](auto& k) { return name == k.name; });
    if (kind == std::end(ACTIONS)) return "unknown action " + engine::quoted(name);
    a.kind = kind->kind;
    switch (a.kind) {
        case ActionKind::tap:
            // Optional: a tap without it keeps the default count of 1. The range is tested as a
            // long, before the value is narrowed to int.
            if (j.contains("count")) {
                if (!j["count"].is_number_integer() || j["count"].get<long>() < 0 ||
                    j["count"].get<long>() > MAX_TAP_COUNT)
                    return "\"count\" must be a whole number from 0 to " + std::to_string(MAX_TAP_COUNT);
                a.count = j["count"].get<int>();
            }
            break;
        case ActionKind::click:
            if (!j.contains("target") || !j["target"].is_string()) return "click needs \"target\"";
            a.target = j["target"].get<std::string>();
            break;
        case ActionKind::press: {
            // Both ends are allowed, so a press on the canvas edge passes. `out` is written before
            // the range test, even when that test fails.
            auto coordinate = [&](const char* key, double size, double& out) {
                if (!j.contains(key) || !j[key].is_number()) return false;
                out = j[key].get<double>();
                return out >= 0 && out <= size;
            };
            if (!coordinate("x", engine::Canvas::WIDTH, a.x) || !coordinate("y", engine::Canvas::HEIGHT, a.y))
                return "press needs \"x\" from 0 to 1080 and \"y\" from 0 to 1920 (canvas units, y up)";
            break;
        }
        case ActionKind::down:
        case ActionKind::up:
        case ActionKind::move: {
            // A window's pointer may go down on the bars beside the canvas: any point near it is one.
            auto coordinate = [&](const char* key, double& out) {
                if (!j.contains(key) || !j[key].is_number()) return false;
                out = j[key].get<double>();
                return std::fabs(out) <= MAX_POINTER_COORDINATE;
            };
            if (!coordinate("x", a.x) || !coordinate("y", a.y))
                return name + " needs \"x\" and \"y\", canvas units within " +
                       std::to_string(long(MAX_POINTER_COORDINATE)) + " either way";
            // Left out, the pointer stays -1, the mouse.
            if (j.contains("pointer")) {
                if (!j["pointer"].is_number_integer() || j["pointer"].get<std::int64_t>() < -1)
                    return "\"pointer\" must be -1 (the mouse) or a finger's number";
                a.pointer = j["pointer"].get<std::int64_t>();
            }
            break;
        }
        case ActionKind::key:
            // Only the type is checked: a name that matches no key still parses.
            if (!j.contains("key") || !j["key"].is_string()) return "key needs \"key\", a key's name";
            a.target = j["key"].get<std::string>();
            break;
        case ActionKind::toast:
            if (!j.contains("text") || !j["text"].is_string()) return "toast needs \"text\"";
            a.target = j["text"].get<std::string>();
            break;
        case ActionKind::clock:
            if (!j.contains("seconds") || !j["seconds"].is_number()) return "clock needs \"seconds\"";
            // The test below is written as a negated <= so that a NaN, which fails every
            // comparison, is refused too.
            a.seconds = j["seconds"].get<double>();
            // Beyond this the date arithmetic overflows and the saved close_time is unreadable.
            if (!(std::fabs(a.seconds) <= MAX_CLOCK_SHIFT_SECONDS))
                return "clock \"seconds\" must be within 100 years (" +
                       std::to_string(std::int64_t(MAX_CLOCK_SHIFT_SECONDS)) + " seconds) either way";
            break;
        case ActionKind::ad: {
            if (!j.contains("event") || !j["event"].is_string()) return "ad needs \"event\"";
            auto event = services::parse_ad_report(j["event"].get<std::string>());
            if (!event) return "ad \"event\" must be close or reward";
            a.event = *event;
            break;
        }
        case ActionKind::import:
            if (!j.contains("code") || !j["code"].is_string()) return "import needs \"code\", a save code";
            a.target = j["code"].get<std::string>();
            break;
        case ActionKind::pause:
        case ActionKind::resume:
        case ActionKind::quit: break;
    }
    return "";
}

ScriptResult parse_script(const std::string& text) {
    ScriptResult r;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    // Drops the actions read so far, so a result with an error never carries half a script.
    auto fail = [&](const std::string& why) {
        r.error = "line " + std::to_string(n) + ": " + why;
        r.actions.clear();
        return r;
    };
    while (std::getline(in, line)) {
        ++n;
        // A NUL ends the parser's input: the rest of the line would go unread.
        if (line.find('\0') != std::string::npos) return fail("holds a NUL byte");
        // The \r lets a blank line of a file with CRLF endings count as blank.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        nlohmann::json j;
        if (!engine::parse_json_limited(line, j).empty()) return fail("not JSON");
        Action a;
        a.line = n;
        if (auto why = parse_action(j, a); !why.empty()) return fail(why);
        r.actions.push_back(std::move(a));
    }
    // Lines may come in any frame order. Stability matters within a frame: a down and an up both
    // at frame 5 must stay in that order, while a later line for frame 2 moves ahead of them.
    std::stable_sort(r.actions.begin(), r.actions.end(),
                     [](const Action& x, const Action& y) { return x.frame < y.frame; });
    return r;
}

// Takes the frame from the argument and ignores `a.frame`. Appends to `out` without clearing it.
void write_action(const Action& a, long frame, std::string& out) {
    // Formatted in place: a window records its presses in steady frames, which allocate nothing.
    auto put = std::back_inserter(out);
    const char* name = "";
    for (const auto& k : ACTIONS)
        if (k.kind == a.kind) name = k.name;
    fmt::format_to(put, "{{\"frame\": {}, \"action\": \"{}\"", frame, name);
    auto text = [&](const char* key, const std::string& value) {
        fmt::format_to(put, ", \"{}\": \"", key);
        for (const char c : value) {
            if (c == '"' || c == '\\') fmt::format_to(put, "\\{}", c);
            else if (static_cast<unsigned char>(c) < 0x20) fmt::format_to(put, "\\u{:04x}", int(c));
            else out += c;
        }
        out += '"';
    };
    switch (a.kind) {
        case ActionKind::tap: fmt::format_to(put, ", \"count\": {}", a.count); break;
        case ActionKind::click: text("target", a.target); break;
        // fmt's plain {} prints the shortest digits that read back as the same double, so a
        // replayed press lands exactly where it was. A whole value such as 540 comes out without a
        // point, which is_number() also accepts.
        case ActionKind::press: fmt::format_to(put, ", \"x\": {}, \"y\": {}", a.x, a.y); break;
        case ActionKind::down:
        case ActionKind::up:
        case ActionKind::move: fmt::format_to(put, ", \"x\": {}, \"y\": {}, \"pointer\": {}", a.x, a.y, a.pointer); break;
        case ActionKind::key: text("key", a.target); break;
        case ActionKind::toast: text("text", a.target); break;
        case ActionKind::clock: fmt::format_to(put, ", \"seconds\": {}", a.seconds); break;
        case ActionKind::ad:
            fmt::format_to(put, ", \"event\": \"{}\"", a.event == services::AdReport::reward ? "reward" : "close");
            break;
        case ActionKind::import: text("code", a.target); break;
        case ActionKind::pause:
        case ActionKind::resume:
        case ActionKind::quit: break;
    }
    out += '}';
}

}  // namespace driver
