/*
 * Translates milestones between their forms: the text a user types, the pick of a kind and a
 * number, the name shown in tables, and the minutes stored in a report. A kind is an index into
 * milestone_kinds(), and the upgrade rows sit there as one block whose offset links them to
 * core::UPGRADE_ROWS. The first purchase is not stored but derived from those rows. Lookups give
 * NaN for a milestone that was not reached; spread_cell turns that into infinity so the runs can
 * be sorted.
 */
#include "sim/milestone_names.h"
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include "core/loads.h"
#include "core/upgrades_manager.h"
#include "engine/log.h"

namespace sim {

namespace {

// Infinity sorts after every finite minute, whereas NaN would break the ordering std::sort needs.
constexpr double NOT_REACHED = std::numeric_limits<double>::infinity();
// Row r of core::UPGRADE_ROWS is kind 2 + r, so the order of the two tables must agree.
constexpr std::size_t FIRST_UPGRADE_KIND = 2;  // milestone_kinds(): level, load, then the five rows

// An unknown name gives the table's size, the same value parse_milestones uses for no match.
std::size_t kind_index(const char* name) {
    const auto& kinds = milestone_kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (std::string_view(kinds[i].name) == name) return i;
    return kinds.size();
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for the negative values a plain char may hold.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "PREFIX N" with N a whole number from `first`: N, else -1.
int numbered(std::string_view name, const std::string& prefix, int first) {
    // The length test comes first and demands a space and at least one more character, which keeps
    // the index after the prefix in bounds.
    if (name.size() <= prefix.size() + 1 || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != ' ')
        return -1;
    const std::string_view digits = name.substr(prefix.size() + 1);
    int n = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The number must fill the rest of the text and fit an int: with prefix "level" and first 1,
    // "level 12" gives 12, while "level 12x", "level 0" and "level +5" give -1.
    return ec == std::errc() && end == digits.data() + digits.size() && n >= first ? n : -1;
}

std::string two_places(double v) {
    if (!std::isfinite(v)) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

std::string milestone_name(const MilestonePick& p) {
    // Handled before the table lookup, because this pick is a marker and not an index; at() throws
    // for other kinds outside the table.
    if (p.kind == MilestonePick::FIRST_PURCHASE) return "first purchase";
    const MilestoneKind& k = milestone_kinds().at(p.kind);
    const std::string kind = k.name;
    if (kind == "load") return std::string("load ") + core::load_name(p.number);
    if (kind == "gold_rush") return "first gold rush";
    if (p.kind >= FIRST_UPGRADE_KIND && p.kind < FIRST_UPGRADE_KIND + core::UPGRADE_ROWS.size())
        return std::string(core::UPGRADE_ROWS[p.kind - FIRST_UPGRADE_KIND].name) + " " + std::to_string(p.number);
    return kind + " " + std::to_string(p.number);
}

double minute_of(const Milestones& m, const MilestonePick& p) {
    if (p.kind == MilestonePick::FIRST_PURCHASE) {
        // The earliest minute at which any upgrade row reached its kind's `first` number, or NaN
        // when none did.
        double first = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t k = FIRST_UPGRADE_KIND; k < FIRST_UPGRADE_KIND + core::UPGRADE_ROWS.size(); ++k) {
            const double t = minute_of(m, {k, milestone_kinds()[k].first});
            // Written as a negated comparison so that the first minute found replaces the initial
            // NaN: NaN, 4 and 2.5 end at 2.5.
            if (!std::isnan(t) && !(t >= first)) first = t;
        }
        return first;
    }
    if (p.kind >= m.reached.size()) return std::numeric_limits<double>::quiet_NaN();
    const auto it = m.reached[p.kind].find(p.number);
    return it == m.reached[p.kind].end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

// Lenient reading: kinds that are absent or not objects, keys that are not whole numbers and
// minutes that are not numeric are skipped, leaving those milestones not reached.
Milestones milestones_from_json(const nlohmann::json& j) {
    Milestones m;
    if (!j.is_object()) return m;
    const auto& kinds = milestone_kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (!j.contains(kinds[i].name) || !j[kinds[i].name].is_object()) continue;
        for (const auto& [n, minute] : j[kinds[i].name].items()) {
            int number = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), number);
            if (ec == std::errc() && end == n.data() + n.size() && minute.is_number())
                m.reached[i][number] = minute.get<double>();
        }
    }
    return m;
}

// Names are matched without regard to case or surrounding spaces. On failure `out` still holds the
// picks before the bad item, so callers must go by the return value.
bool parse_milestones(const std::string& text, std::vector<MilestonePick>& out, std::string& error) {
    out.clear();
    const auto& kinds = milestone_kinds();
    std::string_view rest(text);
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view item = trimmed(rest.substr(0, comma));
        const std::string name = lower(item);
        // The table's size marks an item not matched yet; whatever still carries it after the
        // branches below is an error. An empty item, as after a trailing comma, ends there too.
        MilestonePick p{kinds.size(), -1};
        if (name == "first purchase") p = {MilestonePick::FIRST_PURCHASE, 0};
        else if (name == "first gold rush") p = {kind_index("gold_rush"), 1};
        else if (const int n = numbered(name, "level", 1); n >= 0) p = {kind_index("level"), n};
        else if (const int c = numbered(name, "challenge", 1); c >= 0) p = {kind_index("challenge"), c};
        else if (name.rfind("load ", 0) == 0) {
            for (int l = 1; l <= core::LAST_LOAD; ++l)
                if (name.substr(5) == lower(core::load_name(l))) p = {kind_index("load"), l};
        } else {
            for (std::size_t r = 0; r < core::UPGRADE_ROWS.size(); ++r)
                if (const int lv = numbered(name, lower(core::UPGRADE_ROWS[r].name), 2); lv >= 0)
                    p = {FIRST_UPGRADE_KIND + r, lv};
        }
        if (p.kind == kinds.size()) {
            error = engine::quoted(item) +
                    " names no milestone; they are: first purchase, level N, POWER N (or another upgrade "
                    "row as the menu names it, N from 2), load NAME (as the game shows it, e.g. load 30Kg "
                    "plates), challenge N (the N-th won), first gold rush";
            return false;
        }
        // Repeats are dropped and the order of first mention is kept, so "level 5, LEVEL 5" gives
        // one pick.
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return true;
}

std::vector<MilestonePick> default_milestones(const std::vector<const Milestones*>& runs) {
    std::vector<MilestonePick> picks = {{MilestonePick::FIRST_PURCHASE, 0}};
    for (int level : {5, 10, 20}) picks.push_back({kind_index("level"), level});
    const std::size_t challenge = kind_index("challenge");
    int most = 0;
    // The map is ordered by number, so its last key is the highest challenge that run won.
    for (const Milestones* m : runs)
        if (!m->reached[challenge].empty()) most = std::max(most, m->reached[challenge].rbegin()->first);
    for (int c = 1; c <= most; ++c) picks.push_back({challenge, c});
    picks.push_back({kind_index("gold_rush"), 1});
    // Drops picks that no run reached; with no runs at all, the list comes back empty.
    std::erase_if(picks, [&](const MilestonePick& p) {
        return std::none_of(runs.begin(), runs.end(), [&](const Milestones* m) { return !std::isnan(minute_of(*m, p)); });
    });
    return picks;
}

std::string spread_cell(const std::vector<double>& minutes) {
    std::vector<double> v;
    for (double m : minutes) v.push_back(std::isnan(m) ? NOT_REACHED : m);
    // No runs, or none that got there, share the dash; a single run shows its minute without a
    // spread.
    if (v.empty() || std::all_of(v.begin(), v.end(), [](double m) { return std::isinf(m); })) return "-";
    if (v.size() == 1) return two_places(v[0]);
    auto at = [&](double p) {
        // Interpolating towards a run that never got there gives no minute.
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const double pos = p * double(s.size() - 1);
        const auto lo = std::size_t(std::floor(pos));
        const std::size_t hi = std::min(lo + 1, s.size() - 1);
        const double frac = pos - double(lo);
        // The upper neighbour matters just when the position falls between two runs: for {1, 2,
        // not reached} the median lands on 2 exactly and stands.
        if (!std::isfinite(s[lo]) || (frac > 0.0 && !std::isfinite(s[hi]))) return NOT_REACHED;
        return frac > 0.0 ? s[lo] + (s[hi] - s[lo]) * frac : s[lo];
    };
    // The median decides: 1 and two misses give "not reached (2 of 3)", while 1, 2, 3 and one miss
    // give "2.50 (1.30 .. -)", the dash marking a p90 that leans on the miss.
    if (std::isinf(at(0.5))) {
        const auto missed = std::count_if(v.begin(), v.end(), [](double m) { return std::isinf(m); });
        return "not reached (" + std::to_string(missed) + " of " + std::to_string(v.size()) + ")";
    }
    return two_places(at(0.5)) + " (" + two_places(at(0.1)) + " .. " + two_places(at(0.9)) + ")";
}

}  // namespace sim
