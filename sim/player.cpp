/*
 * Builds a player's Profile from a copy of a preset, changing only the fields that its choices
 * name. compose_player sends a spec ending in .json to from_file and splits other specs at their
 * commas; both hand one key and value at a time to choose, so the command line and a file meet the
 * same checks. choose returns the reason for a refusal, and its caller puts the file or the choice
 * in front. The output may already be partly changed when false comes back, so it counts only on
 * true.
 */
#include "sim/player.h"
#include <charconv>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include "core/upgrades_manager.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "sim/simulator.h"

namespace sim {

namespace {

constexpr std::size_t MAX_PLAYER_BYTES = 64 * 1024;
// 7 * 24 * 60 = 10080 minutes. The refusal texts in choose spell out this week and the 30 below,
// so a new limit needs new words there.
constexpr double MAX_SESSION_MINUTES = 7.0 * 24.0 * 60.0;
constexpr double MAX_TAP_RATE = 30.0;

const char* const TAP_STYLES[] = {"bursts", "steady", "mash", "rare"};  // in TapStyle's order
// choose stores a row's position here plus one in Profile::first_row, and players_text takes the
// one off again. The assertion checks the count of rows, not their order.
const char* const ROWS[] = {"power", "stamina", "recovery", "multiplier", "probability"};
static_assert(std::size(ROWS) == core::UPGRADE_ROWS.size());

bool number_of(std::string_view t, double& out) {
    // from_chars stops at the first character it cannot use, so "2x" is caught by comparing `end`
    // with the text's end. It also reads "inf" and "nan", which isfinite refuses. `out` may have
    // been written even when the result is false.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(out);
}

// "N" or "A..B": one number, or a range (lo <= hi) drawn for each start.
bool range_of(std::string_view v, double& lo, double& hi) {
    // Without dots, substr(0, npos) is the whole text and "5" gives lo = hi = 5. "2..4" splits
    // into 2 and 4; "5.." fails on its empty second half and "4..2" on the last comparison.
    const auto dots = v.find("..");
    if (!number_of(v.substr(0, dots), lo)) return false;
    hi = lo;
    if (dots != std::string_view::npos && !number_of(v.substr(dots + 2), hi)) return false;
    return lo <= hi;
}

bool yes_no(std::string_view v, bool& out) {
    if (v == "yes") out = true;
    else if (v == "no") out = false;
    else return false;
    return true;
}

// One choice onto `p`; "" when taken, else why not.
std::string choose(Profile& p, const std::string& key, const std::string& v) {
    if (key == "taps") {
        for (std::size_t i = 0; i < std::size(TAP_STYLES); ++i)
            if (v == TAP_STYLES[i]) {
                p.taps = TapStyle(i);
                return "";
            }
        return "wants bursts, steady, mash or rare";
    }
    if (key == "rate") {
        // 0 is the style's own rate, which a range cannot draw.
        double lo = 0.0, hi = 0.0;
        // "0" gives lo = hi = 0 and passes; "0..4" has hi above a lo of 0 and is refused.
        if (!range_of(v, lo, hi) || lo < 0.0 || hi > MAX_TAP_RATE || (hi > lo && lo == 0.0))
            return "wants taps a second N from 0 to 30 (0: the style's own), or A..B above 0 and up to 30";
        // Both ends are set even for a fixed rate, so that the preset's own upper end does not
        // linger beside a new lower one.
        p.tap_rate = float(lo);
        p.tap_rate_most = float(hi);
        return "";
    }
    if (key == "buys") {
        if (v == "cheapest") {
            p.buys = BuyPolicy::cheapest;
            return "";
        }
        for (std::size_t i = 0; i < std::size(ROWS); ++i)
            if (v == std::string(ROWS[i]) + "-first") {
                // The rows share the one policy power_first, and first_row says which row is
                // meant: "recovery-first" matches at i = 2 and stores 3.
                p.buys = BuyPolicy::power_first;
                p.first_row = int(i) + 1;
                return "";
            }
        return "wants cheapest, or power-first, stamina-first, recovery-first, multiplier-first or probability-first";
    }
    if (key == "challenges") return yes_no(v, p.challenges) ? "" : "wants yes or no";
    if (key == "gold") return yes_no(v, p.gold_rushes) ? "" : "wants yes or no";
    if (key == "session" || key == "away") {
        double lo = 0.0, hi = 0.0;
        // Time away may start at 0, time of play may not: "0..30" is taken for away and refused
        // for session.
        if (!range_of(v, lo, hi) || !(lo > 0.0 || (key == "away" && lo == 0.0)) || hi > MAX_SESSION_MINUTES)
            return std::string("wants minutes M or A..B, from ") + (key == "away" ? "0" : "above 0") + " to a week";
        (key == "session" ? p.session_minutes : p.away_minutes) = lo;
        (key == "session" ? p.session_most : p.away_most) = hi;
        return "";
    }
    return "is not a choice (taps, rate, buys, challenges, gold, session, away)";
}

bool from_file(const std::string& file, Profile& out, std::string& error) {
    std::string why;
    const auto text = engine::read_file(file, MAX_PLAYER_BYTES, &why);
    if (!text) {
        error = engine::quoted(file) + ": cannot be read" + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    nlohmann::json j;
    // An empty `why` means the text parsed. It may still be an array or a bare value, so is_object
    // is asked as well, and the message then carries no bracketed reason.
    if (why = engine::parse_json_limited(*text, j, engine::MAX_JSON_DEPTH, true); !why.empty() || !j.is_object()) {
        error = engine::quoted(file) + ": is not a JSON object of a player's choices" + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    const auto preset = j.find("preset");
    if (preset == j.end() || !preset->is_string() || !find_profile(preset->get<std::string>())) {
        error = engine::quoted(file) + ": wants \"preset\", the name of a bot";
        return false;
    }
    // Copied before the loop, so a choice the file leaves out keeps the preset's value wherever
    // "preset" stands in the file.
    out = *find_profile(preset->get<std::string>());
    out.name = std::filesystem::path(file).stem().string();
    out.summary = "the player of " + file;
    for (const auto& [key, value] : j.items()) {
        if (key == "preset") continue;
        if (key == "name") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                error = engine::quoted(file) + ": \"name\" wants a text";
                return false;
            }
            out.name = value.get<std::string>();
            continue;
        }
        // A number becomes text so that it passes through choose like a quoted one. true, null,
        // arrays and objects become "" and are refused together with an empty text.
        const std::string v = value.is_string() ? value.get<std::string>() : value.is_number() ? clean(value.get<double>()) : "";
        if (v.empty()) {
            error = engine::quoted(file) + ": " + engine::quoted(key) + " wants a text or a number";
            return false;
        }
        if (auto why_not = choose(out, key, v); !why_not.empty()) {
            error = engine::quoted(file) + ": " + engine::quoted(key) + " " + engine::quoted(v) + " " + why_not;
            return false;
        }
    }
    // A name goes into CSV cells and table heads as it is.
    if (out.name.find_first_of(",\"\n\r") != std::string::npos) {
        // Tested after the loop, so it covers a name taken from the file's stem as well as one
        // given under "name".
        error = engine::quoted(file) + ": \"name\" holds a comma, a quote or a line break";
        return false;
    }
    return true;
}

}  // namespace

bool compose_player(const std::string& spec, Profile& out, std::string& error) {
    // Tested before the split at commas, so a path may hold commas. The bare text ".json" is no
    // file, as the size must exceed 5.
    if (spec.size() > 5 && spec.compare(spec.size() - 5, 5, ".json") == 0) return from_file(spec, out, error);
    const auto comma = spec.find(',');
    const std::string preset = spec.substr(0, comma);
    const Profile* base = find_profile(preset);
    if (!base) {
        error = engine::quoted(preset) + " is no preset (see --list-players) and no .json file";
        return false;
    }
    out = *base;
    if (comma == std::string::npos) return true;
    std::string_view rest = std::string_view(spec).substr(comma + 1);
    std::string name = preset;
    // Each pass takes one item. "casual," leaves an empty item, which has no '=' and is refused.
    // If a key comes twice, the later value wins and both stay in the name.
    while (true) {
        const auto next = rest.find(',');
        const std::string_view item = rest.substr(0, next);
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = engine::quoted(item) + " wants CHOICE=VALUE";
            return false;
        }
        const std::string key(item.substr(0, eq)), v(item.substr(eq + 1));
        if (auto why = choose(out, key, v); !why.empty()) {
            error = engine::quoted(key) + " " + engine::quoted(v) + " " + why;
            return false;
        }
        name += " " + key + "=" + v;
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    // Spaces, not commas: the name goes into CSV cells.
    out.name = name;
    // The offset skips the preset and one space: "casual rate=2" leaves "rate=2".
    out.summary = base->summary + " (with " + name.substr(preset.size() + 1) + ")";
    return true;
}

std::string players_text() {
    std::string out =
        "A player is a preset with choices changed: --player casual,challenges=yes,rate=2..4,session=5..30,away=30..480\n"
        "or --player FILE.json ({\"preset\": \"casual\", \"challenges\": \"yes\", \"name\": \"...\"}).\n\n"
        "choices:\n"
        "  taps=bursts|steady|mash|rare   how it taps outside the modes\n"
        "  rate=N|A..B                    taps a second while it taps (0: the style's own; A..B: drawn for each start)\n"
        "  buys=cheapest|ROW-first        ROW: power, stamina, recovery, multiplier, probability\n"
        "  challenges=yes|no              takes every challenge offered, moving up a load after each win\n"
        "  gold=yes|no                    starts a gold rush as soon as the meter is full\n"
        "  session=M|A..B                 minutes of play before the game is closed (A..B: drawn for each start)\n"
        "  away=M|A..B                    minutes closed before the next start\n\n"
        "presets:\n";
    for (const auto& p : profiles()) {
        std::string choices = std::string("taps=") + TAP_STYLES[int(p.taps)] + ",buys=" +
                              (p.buys == BuyPolicy::cheapest ? std::string("cheapest")
                                                             : std::string(ROWS[p.first_row - 1]) + "-first") +
                              ",challenges=" + (p.challenges ? "yes" : "no") + ",gold=" + (p.gold_rushes ? "yes" : "no");
        // A preset with no session length of its own shows neither session nor away.
        if (p.session_minutes > 0.0)
            choices += ",session=" + clean(p.session_minutes) + ",away=" + clean(p.away_minutes);
        if (p.follows_goal) choices += " (and presses only what the goal line names)";
        out += "  " + p.name + ": " + choices + "\n      " + p.summary + "\n";
    }
    return out;
}

}  // namespace sim
