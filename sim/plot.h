// What the simulator makes of many runs: the runs grouped into series (one per bot, or per bot and
// combination of swept values), each series' median and range over its seeds, the milestone
// tables, and the pictures: an SVG of level, load and cash earned against minutes of play, and one
// self-contained HTML page with the plots, the milestone tables and the tuning used. The SVG is
// plain text written here; the page needs no script and nothing from the network.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include "sim/milestone_names.h"
#include "sim/simulator.h"
#include "sim/sweep.h"

namespace sim {

// The runs of one bot under one combination, one for each seed.
struct Series {
    std::string bot;
    std::size_t combination = 0;
    std::string label;  // what the legend and the tables call it
    std::vector<std::vector<Row>> runs;
    std::vector<Milestones> milestones;
    std::vector<double> cash_per_hour;
};

struct Results {
    std::vector<Series> series;  // combinations outermost, then bots in run order
    std::vector<Combination> combinations;
    std::vector<std::string> bots;
    std::vector<SweepKey> sweep;
    nlohmann::json tuning;    // the tuning file's values
    std::string tuning_file;  // "" for none
    double minutes = 0.0;
    double session = 0.0, away = 0.0;  // --session and --away (0: each bot's habit)
    std::uint64_t seed_first = 1, seed_last = 1;
    std::vector<MilestonePick> chosen;  // --milestones; none: the short default set
};

// Groups the report's entries (as sim::run makes them) into series.
Results gather(const std::vector<nlohmann::json>& entries, const std::vector<Combination>& combinations,
               const SimArgs& args);

// The median of the values, a missing one (not reached) counted as later than any; infinity when
// the middle is missing.
double median(std::vector<double> values);

// For each bot, a table of the minutes at which each chosen milestone was reached (the median with
// p10 .. p90 over seeds), one column per combination, and its cash per hour over the last 10
// minutes beside the whole run's average.
std::string milestone_tables_text(const Results& r);
// The same medians for the report: [{bot, tuning, milestones: {kind: {number: minute}}, cash_per_hour}].
nlohmann::json medians_json(const Results& r);

// The plotted figures of a series: for each row minute, the median, the least and the most over
// the seeds of `field` ("level", "load", "earned", "income": cash earned per minute since the
// row before, or "next_purchase": minutes to the next row with more upgrades bought, over the
// seeds that buy again; a minute none of them does is left out).
struct Band {
    std::vector<double> minute, median, lo, hi;
};
Band band_of(const Series& s, const std::string& field);

// The milestones the tables show: those chosen, else the short default set of the series' runs.
std::vector<MilestonePick> shown_milestones(const Results& r, const std::vector<const Series*>& series);
// A run's cash earned per hour over all of it.
double average_cash_per_hour(const std::vector<Row>& run);

// The pictures: against minutes of play, a panel each of level, load, cash earned, income per
// minute and minutes to the next purchase (a panel flat for every line is left out, with a note), a line per series; a sweep of one
// key over more than MAX_LINES values instead draws each shown milestone's minute against the
// value, and a sweep of two keys a heat map of each one's minute for each bot. Colours: an ordered
// ramp (colour-blind safe) for the values of one swept key, else a colour-blind-safe set; the
// legend sits beside the plots and the picture grows to hold it. A panel of 5 lines or more also
// names each at its right end, in its colour, the names moved apart where they would overlap.
constexpr std::size_t MAX_LINES = 8;
std::string plot_svg(const Results& r);
// The colours of `n` series, ordered (a ramp) or not.
std::vector<std::string> series_colours(std::size_t n, bool ordered);
std::string html_page(const Results& r);

}  // namespace sim
