/*
 * Pairs the simulations of two reports and prints how much sooner or later B reaches each
 * milestone than A. entries_of indexes each report by bot, seed and occurrence, and
 * compare_reports keeps the keys found in both and gathers their seeds per bot and occurrence.
 * Each seed's milestones are then read back, looked up with minute_of, subtracted pair by pair and
 * summarised with quantile. A NaN minute means not reached and is filtered out before any sorting.
 * diff_command wraps this for the command line, from reading the files to the exit code.
 */
#include "sim/compare.h"
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <sstream>
#include "engine/files.h"
#include "engine/log.h"
#include "sim/simulator.h"

namespace sim {

// The values must hold no NaN, since std::sort needs a consistent order; callers here drop them
// first. The parameter is a copy, so the caller's order survives the sort.
double quantile(std::vector<double> values, double p) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    // The position between sorted neighbours: for {1, 2, 4} and p = 0.1 it is 0.2, which gives 1 +
    // (2 - 1) * 0.2 = 1.2.
    const double at = std::clamp(p, 0.0, 1.0) * double(values.size() - 1);
    const auto lo = std::size_t(std::floor(at));
    // At p = 1 the position is the last element, so the upper neighbour is held there instead of
    // running past the end.
    const std::size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (at - double(lo));
}

namespace {

// Text beyond 255 characters is cut off. Arguments go through C varargs, so strings must be passed
// as const char*, not std::string.
std::string format(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// A simulation's place in its report: its bot, its seed and how many of that bot and seed ran
// before it (a sweep's combinations, in their order).
using Pairing = std::tuple<std::string, std::uint64_t, int>;

// Fills `out` with pointers into `report`, which must therefore outlive the map. One malformed
// entry rejects the whole report. A negative seed fails too, as the parser does not store it as
// unsigned.
bool entries_of(const nlohmann::json& report, std::map<Pairing, const nlohmann::json*>& out, std::string& error) {
    if (!report.is_object() || !report.contains("bots") || !report["bots"].is_array()) {
        error = "not a report of 'irontap sim' (no \"bots\")";
        return false;
    }
    std::map<std::pair<std::string, std::uint64_t>, int> seen;
    for (const auto& e : report["bots"]) {
        if (!e.is_object() || !e.contains("bot") || !e["bot"].is_string() || !e.contains("seed") ||
            !e["seed"].is_number_unsigned() || !e.contains("milestones") || !e["milestones"].is_object()) {
            error = "a simulation without its bot, seed or milestones";
            return false;
        }
        const std::string bot = e["bot"].get<std::string>();
        const auto seed = e["seed"].get<std::uint64_t>();
        // The counter starts at 0 and rises after use, so a bot and seed run three times get the
        // occurrences 0, 1 and 2.
        out[{bot, seed, seen[{bot, seed}]++}] = &e;
    }
    return true;
}

// NaN stands for no value, for instance a quantile over no pairs, and prints as a dash.
std::string number(double v) {
    if (std::isnan(v)) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// One side's figure: the median minute, or how many seeds never got there.
std::string side(const std::vector<double>& minutes) {
    std::vector<double> reached;
    for (double m : minutes)
        if (!std::isnan(m)) reached.push_back(m);
    // One miss is enough to withhold the median, which would otherwise describe the successful
    // seeds alone: minutes 4, 6 and NaN give "not reached (1 of 3)".
    if (reached.size() < minutes.size())
        return "not reached (" + std::to_string(minutes.size() - reached.size()) + " of " +
               std::to_string(minutes.size()) + ")";
    return number(quantile(reached, 0.5));
}

}  // namespace

std::string compare_reports(const nlohmann::json& a, const nlohmann::json& b, bool csv, std::string& error,
                            const std::vector<MilestonePick>& chosen) {
    std::map<Pairing, const nlohmann::json*> ea, eb;
    if (!entries_of(a, ea, error)) {
        error = "REPORT_A: " + error;
        return "";
    }
    if (!entries_of(b, eb, error)) {
        error = "REPORT_B: " + error;
        return "";
    }
    // Per bot and combination (the occurrence), the seeds both reports played.
    std::map<std::pair<std::string, int>, std::vector<std::uint64_t>> groups;
    // Keys present in one report alone are passed over without an error. The map is ordered by bot
    // and then seed, so each group's seeds come out ascending.
    for (const auto& [key, e] : ea)
        if (eb.count(key)) groups[{std::get<0>(key), std::get<2>(key)}].push_back(std::get<1>(key));
    if (groups.empty()) {
        error = "the reports share no simulation (the same bot and seed)";
        return "";
    }
    std::ostringstream out;
    if (csv)
        out << "bot,combination,milestone,seeds,a_minute,b_minute,difference_median,difference_p10,"
               "difference_p90,percent_median,percent_p10,percent_p90\n";
    for (const auto& [group, seeds] : groups) {
        // Plain names, not a structured binding: clang 14 (the sanitizer and web builds) captures none.
        const auto& bot = group.first;
        const auto& occurrence = group.second;
        // The lookup with at() cannot miss, because the groups were built from keys found in both
        // maps.
        auto entry = [&](const std::map<Pairing, const nlohmann::json*>& m, std::uint64_t s) {
            return m.at({bot, s, occurrence});
        };
        if (!csv) {
            // The combination is named when this bot has a second shared occurrence; printed
            // numbers count from 1, stored ones from 0.
            out << bot << (groups.count({bot, 1}) ? " (combination " + std::to_string(occurrence + 1) + ")" : "")
                << ": minutes of play to each milestone, A against B (" << seeds.size()
                << " seeds; B - A seed by seed)\n";
            out << format("%-22s %22s %22s %9s %17s %8s\n", "milestone", "A", "B", "B - A", "p10 .. p90", "%");
        }
        // Both lists run parallel to `seeds`: index i is the same seed under A and under B, which
        // the subtraction below relies on.
        std::vector<Milestones> ma, mb;
        for (std::uint64_t s : seeds) {
            ma.push_back(milestones_from_json((*entry(ea, s))["milestones"]));
            mb.push_back(milestones_from_json((*entry(eb, s))["milestones"]));
        }
        std::vector<MilestonePick> picks = chosen;
        if (picks.empty()) {
            // The first purchase, then every number either report reached, kind by kind.
            picks.push_back({MilestonePick::FIRST_PURCHASE, 0});
            // The set drops repeats across seeds and sides, so a milestone reached in a single run
            // of either report still gets its row.
            std::set<MilestonePick> reached;
            for (const auto* side : {&ma, &mb})
                for (const auto& m : *side)
                    for (std::size_t k = 0; k < m.reached.size(); ++k)
                        for (const auto& [n, minute] : m.reached[k]) reached.insert({k, n});
            picks.insert(picks.end(), reached.begin(), reached.end());
        }
        for (const MilestonePick& pick : picks) {
            // The first two keep one entry per seed, NaN included, so that side() can count the
            // misses. The last two hold just the seeds that can be compared, and may be shorter.
            std::vector<double> am, bm, diff, pct;
            for (std::size_t i = 0; i < seeds.size(); ++i) {
                const double x = minute_of(ma[i], pick), y = minute_of(mb[i], pick);
                am.push_back(x);
                bm.push_back(y);
                // A difference needs both minutes; a seed that missed the milestone on either side
                // counts in that side's column alone.
                if (std::isnan(x) || std::isnan(y)) continue;
                diff.push_back(y - x);
                // A minute of zero in A has no percentage, though its difference stays. A at 10
                // and B at 8 give -2 minutes and -20%.
                if (x > 0.0) pct.push_back((y - x) / x * 100.0);
            }
            const std::string label = milestone_name(pick);
            if (csv) {
                out << bot << "," << occurrence + 1 << "," << label << "," << seeds.size() << "," << side(am) << ","
                    << side(bm);
                // The order 0.5, 0.1, 0.9 must match the header's median, p10, p90, first for the
                // differences and then for the percentages.
                for (const auto* v : {&diff, &pct})
                    for (double p : {0.5, 0.1, 0.9}) out << "," << number(quantile(*v, p));
                out << "\n";
            } else {
                // The temporary strings behind these c_str() pointers live until the whole
                // statement ends, so they are still valid while format copies them.
                out << format("%-22s %22s %22s %9s %17s %8s\n", label.c_str(), side(am).c_str(), side(bm).c_str(),
                              number(quantile(diff, 0.5)).c_str(),
                              (number(quantile(diff, 0.1)) + " .. " + number(quantile(diff, 0.9))).c_str(),
                              number(quantile(pct, 0.5)).c_str());
            }
        }
        if (!csv) out << "\n";
    }
    return out.str();
}

// Exit codes: 2 for a bad milestone list, unreadable or non-JSON input, or reports that cannot be
// paired; 1 when the CSV cannot be written; 0 on success; parse_cli supplies its own.
int diff_command(const std::vector<std::string>& args) {
    std::string file_a, file_b, csv;
    CLI::App cli{"irontap sim diff: two reports side by side, per bot and milestone, seed by seed", "irontap sim diff"};
    cli.add_option("REPORT_A", file_a, "the report of tuning A")->required();
    cli.add_option("REPORT_B", file_b, "the report of tuning B")->required();
    cli.add_option("--csv", csv, "write the comparison as CSV to FILE ('-': standard output)")->type_name("FILE");
    std::string names;
    cli.add_option("--milestones", names, "compare only these milestones, in this order (as 'sim --milestones')")
        ->type_name("NAMES");
    if (const int code = parse_cli(cli, "sim diff", args); code >= 0) return code;
    std::vector<MilestonePick> chosen;
    // An empty option skips parsing and leaves `chosen` empty, which makes compare_reports pick
    // the milestones itself.
    if (std::string why; !names.empty() && !parse_milestones(names, chosen, why)) {
        std::cerr << "irontap sim diff: --milestones " << why << "\n";
        return 2;
    }
    nlohmann::json reports[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& f = i == 0 ? file_a : file_b;
        const auto text = engine::read_file(f);
        // With exceptions turned off, a syntax error yields a discarded value. An unread file
        // leaves the JSON null, which is not discarded, so the next check tests `text` as well.
        if (text) reports[i] = nlohmann::json::parse(*text, nullptr, false);
        if (!text || reports[i].is_discarded()) {
            std::cerr << "irontap sim diff: " << engine::quoted(f) << (text ? " is not JSON" : " cannot be read")
                      << "\n";
            return 2;
        }
    }
    std::string error;
    const std::string table = compare_reports(reports[0], reports[1], false, error, chosen);
    // An empty result can mean failure because a successful one holds at least a group's heading.
    if (table.empty()) {
        std::cerr << "irontap sim diff: " << error << "\n";
        return 2;
    }
    std::cout << table;
    if (!csv.empty() && !engine::write_output(csv, compare_reports(reports[0], reports[1], true, error, chosen), "SIM"))
        return 1;
    return 0;
}

}  // namespace sim
