/*
 * Checks tuning keys and values against the game's table and prints that table. read_tuning_file
 * takes a file through reading, parsing and a check of each entry, stopping at the first fault;
 * tuning_value_error makes the decision for a single key and value, and supplies the wording for
 * both a lone value and a file's entry.
 */
#include "sim/tuning.h"
#include <cstdio>
#include <variant>
#include "core/incremental_logic.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "sim/simulator.h"

namespace sim {

using core::incremental_logic;

namespace {

double default_of(const incremental_logic::TuningKey& k) {
    // The default is a variant of number types; visiting it turns whichever one it holds into a
    // double.
    return std::visit([](auto v) { return double(v); }, k.default_value);
}

}  // namespace

std::string tuning_value_error(const std::string& key, double value) {
    const auto* k = incremental_logic::tuning_key(key);
    // The key is looked up before the value is considered, so an unknown key gets this message
    // whatever value came with it.
    if (!k) return engine::quoted(key) + " is not a tuning key (irontap sim --list-tuning lists them)";
    if (k->range.allows(value)) return "";
    return key + " " + clean(value) + ": wants " + k->range.words();
}

std::optional<nlohmann::json> read_tuning_file(const std::string& file, std::string& error) {
    std::string why;
    auto text = engine::read_file(file, MAX_TUNING_BYTES, &why);
    if (!text) {
        error = "cannot be read" + (why.empty() ? std::string() : " (" + why + ")");
        return std::nullopt;
    }
    nlohmann::json j;
    // The game's own reader of outside files: nesting bounded, a key given twice refused, a number
    // past a double's range named by its key.
    if (why = engine::parse_json_limited(*text, j, engine::MAX_JSON_DEPTH, true); !why.empty()) {
        error = "is not JSON the simulator takes (" + why + ")";
        return std::nullopt;
    }
    if (!j.is_object()) {
        error = "is not a JSON object of tuning keys and their values";
        return std::nullopt;
    }
    for (const auto& [key, value] : j.items()) {
        if (!incremental_logic::tuning_key(key)) {
            // The 0.0 is only a filler: the key is already known to be missing from the table, so
            // the value is never examined.
            error = tuning_value_error(key, 0.0);
            return std::nullopt;
        }
        // Must come before get<double>() below, which throws on a string or an object. An array or
        // object is named by its type in the message, not written out in full.
        if (!value.is_number()) {
            error = key + " " + engine::escaped(value.is_structured() ? std::string(value.type_name()) : value.dump(),
                                                engine::QUOTE_MAX) +
                    ": wants a number";
            return std::nullopt;
        }
        if (auto why = tuning_value_error(key, value.get<double>()); !why.empty()) {
            error = why;
            return std::nullopt;
        }
    }
    // The document is returned as parsed, so a whole number stays a whole number in it, though it
    // was checked as a double. An empty object passes.
    return j;
}

std::string tuning_list_text() {
    std::string out = "The tuning keys, their defaults, the values they allow and what they do:\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-22s %13s  %-38s %s\n", "key", "default", "allowed", "what it does");
    out += line;
    for (const auto& k : incremental_logic::tuning_keys()) {
        // The widths repeat those of the heading above; change both together or the columns no
        // longer line up.
        std::snprintf(line, sizeof line, "%-22s %13s  %-38s %s\n", k.key, clean(default_of(k)).c_str(),
                      k.range.words().c_str(), k.what);
        out += line;
    }
    return out;
}

std::vector<std::pair<std::string, double>> tuning_defaults() {
    std::vector<std::pair<std::string, double>> all;
    for (const auto& k : incremental_logic::tuning_keys()) all.emplace_back(k.key, default_of(k));
    return all;
}

}  // namespace sim
