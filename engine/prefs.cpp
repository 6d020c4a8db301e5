/*
 * Holds the settings in a map that open() fills from a JSON object and that answers the reads.
 * set_int() rewrites the whole file from the map, remove() only when the key was there. With an
 * empty path save() does nothing, so the store lives in memory only.
 */
#include "engine/prefs.h"
#include "engine/datetime.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
// The store holds a handful of small integers.
constexpr std::size_t MAX_PREFS_BYTES = 1u << 20;
}  // namespace

void Prefs::open(std::filesystem::path file) {
    file_ = std::move(file);
    values_.clear();
    std::string why;
    auto text = read_file(file_, MAX_PREFS_BYTES, &why);
    nlohmann::json doc;
    if (text) {
        why = parse_json_limited(*text, doc);
        if (why.empty() && !doc.is_object()) why = "not an object";
    } else if (why.empty()) {
        return;  // no store yet
    }
    if (!why.empty()) {
        // The damaged file is moved away because file_ stays set: the next set_int() would
        // otherwise write over it.
        auto aside = move_aside(file_, DateTime::real_now().iso());
        log_warn("PREFS: {} could not be read ({}); moved aside as {}, starting empty", file_.string(), why,
                 aside.string());
        return;
    }
    for (auto& [k, v] : doc.items()) {
        // A number out of int's range is no stored value: it would wrap (4294967297 to 1).
        const bool fits =
            v.is_number_integer() &&
            (v.is_number_unsigned() ? v.get<std::uint64_t>() <= std::uint64_t(INT_MAX)
                                    : v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX);
        // Entries skipped here are missing from the map, so the next save() drops them from the
        // file too.
        if (fits) values_[k] = int(v.get<std::int64_t>());
        else
            log_warn("PREFS: ignoring {} in {}: not an integer from {} to {}", engine::quoted(k), file_.string(), INT_MIN,
                     INT_MAX);
    }
}

int Prefs::get_int(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

// With 0 to 10 and a stored 42, clamp gives 10 and Outside::fallback gives `fallback`. The stored
// 42 is left as it is. For a missing key `fallback` itself goes through the range check.
int Prefs::get_int_in(const std::string& key, int lo, int hi, int fallback, Outside outside) const {
    const int v = get_int(key, fallback);
    if (v >= lo && v <= hi) return v;
    const int used = outside == Outside::clamp ? std::clamp(v, lo, hi) : fallback;
    warn_once("prefs.outside." + key, "PREFS: {} = {} is outside {} to {}; using {}", key, v, lo, hi, used);
    return used;
}

void Prefs::set_int(const std::string& key, int value) {
    values_[key] = value;
    save();
}

void Prefs::remove(const std::string& key) {
    if (values_.erase(key)) save();
}

void Prefs::save() const {
    if (file_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    write_file_atomic(file_, doc.dump(2) + "\n", "PREFS");
}

}  // namespace engine
