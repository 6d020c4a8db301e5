/*
 * Turns the report entries of many simulated runs into text tables, JSON medians, an SVG picture
 * and an HTML page. gather sorts the entries into one Series per combination of swept values and
 * bot, and the writers read only the Results it fills. A milestone that a run never reached counts
 * as infinitely late, so medians stay ordered and a missing figure is recognised by not being
 * finite. plot_svg picks one of three pictures by the number of swept keys and combinations; their
 * drawing helpers measure labels and legend first, because the SVG's opening tag needs the final
 * size.
 */
#include "sim/plot.h"
#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <sstream>
#include "sim/compare.h"
#include "sim/tuning.h"

namespace sim {

namespace {

// Infinity sorts after every real minute, so a run that never got there needs no special case in a
// median. A NaN would break the ordering that std::sort relies on.
constexpr double NOT_REACHED = std::numeric_limits<double>::infinity();

// For short pieces only (a tag, a cell): longer text is written straight to its stream.
std::string format(const char* fmt, auto... args) {
    // snprintf cuts a longer result at 511 characters. The arguments go through C varargs
    // unchecked, so strings must be passed as c_str() and a `*` width as an int.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// The ampersand's own replacement is not scanned again, since the loop reads `s` and writes `out`.
// Quotes are replaced too, so the result fits inside a double-quoted attribute as well as in text.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string seeds_text(const Results& r) {
    return r.seed_first == r.seed_last ? "seed " + std::to_string(r.seed_first)
                                       : "seeds " + std::to_string(r.seed_first) + ".." + std::to_string(r.seed_last);
}

// A field other than "level" and "load" reads as the cash earned. band_of works out "income" and
// "next_purchase" itself and does not ask here.
double field_of(const Row& r, const std::string& field) {
    if (field == "level") return double(r.level);
    if (field == "load") return r.load;
    return double(r.earned);
}

// A milestone: its kind (index into milestone_kinds) and number.
struct MilestoneId {
    std::size_t kind;
    int number;
    // Orders by kind first and number second, which gives the sort in reached_by_any its table
    // order and lets std::unique find equal neighbours.
    auto operator<=>(const MilestoneId&) const = default;
};

double median_minute(const Series& s, MilestoneId id) {
    std::vector<double> t;
    for (const auto& m : s.milestones) {
        auto it = m.reached[id.kind].find(id.number);
        // Each run adds exactly one figure, so the median is over all the seeds and not just those
        // that got there. Minutes 5, 8 and never give 8; 5 and never give infinity, as the mean of
        // the middle two is infinite.
        t.push_back(it == m.reached[id.kind].end() ? NOT_REACHED : it->second);
    }
    return median(t);
}

// The milestones that any of the series reached (by its median), in table order.
std::vector<MilestoneId> reached_by_any(const std::vector<const Series*>& series) {
    std::vector<MilestoneId> ids;
    for (const Series* s : series)
        for (const auto& m : s->milestones)
            for (std::size_t k = 0; k < m.reached.size(); ++k)
                for (const auto& [n, minute] : m.reached[k]) ids.push_back({k, n});
    // unique removes only neighbouring duplicates, so the sort must come first. After that an id
    // goes if its median is infinite in each series: one reached by a minority of the seeds
    // everywhere is dropped.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::erase_if(ids, [&](MilestoneId id) {
        return std::all_of(series.begin(), series.end(),
                           [&](const Series* s) { return std::isinf(median_minute(*s, id)); });
    });
    return ids;
}



}  // namespace

double median(std::vector<double> v) {
    // No figures at all read as not reached, which also keeps n / 2 - 1 from wrapping below zero
    // further down.
    if (v.empty()) return NOT_REACHED;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // Of 3 values the one at index 1 is taken; of 4, the mean of those at 1 and 2. Two infinities
    // average to infinity, not NaN.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

Results gather(const std::vector<nlohmann::json>& entries, const std::vector<Combination>& combinations,
               const SimArgs& args) {
    Results r;
    r.combinations = combinations;
    r.bots = args.bots;
    r.sweep = args.sweep;
    r.tuning = args.tuning_values;
    r.tuning_file = args.tuning;
    r.minutes = args.minutes;
    r.session = args.session;
    r.away = args.away;
    r.seed_first = args.seed_first;
    r.seed_last = args.seed_last;
    if (!args.milestones.empty()) {
        std::string error;
        parse_milestones(args.milestones, r.chosen, error);  // checked when the arguments were read
    }
    // The series are laid out combination by combination with the bots inside, so series[c * bots
    // + b] finds one directly. The loop below counts on this order.
    for (std::size_t c = 0; c < combinations.size(); ++c)
        for (const auto& bot : args.bots) {
            Series s;
            s.bot = bot;
            s.combination = c;
            const std::string values = combination_text(combinations[c]);
            // The label names just what tells the lines apart: the bot when nothing is swept, the
            // values when there is one bot, otherwise both.
            s.label = values.empty() ? bot : args.bots.size() == 1 ? values : bot + ", " + values;
            r.series.push_back(std::move(s));
        }
    // The entries come combination by combination, then seed by seed, then bot by bot.
    const std::size_t seeds = std::size_t(args.seed_last - args.seed_first + 1);
    // The place in the list alone decides where an entry goes, so none may be missing or moved.
    // With 3 seeds and 2 bots, entry 7 has c = 7 / 6 = 1 and b = 7 % 2 = 1, which is series 3.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t c = i / (seeds * args.bots.size()), b = i % args.bots.size();
        Series& s = r.series[c * args.bots.size() + b];
        const auto& e = entries[i];
        std::vector<Row> rows;
        // Read through a const reference, where operator[] cannot add a missing key: each entry
        // must already hold "rows", "milestones" and "cash_per_hour".
        for (const auto& rj : e["rows"]) rows.push_back(row_from_json(rj));
        s.runs.push_back(std::move(rows));
        s.milestones.push_back(milestones_from_json(e["milestones"]));
        s.cash_per_hour.push_back(e["cash_per_hour"].get<double>());
    }
    return r;
}

// Lines the runs up by row index and takes the minute from the first run, so the rows of all runs
// must be sampled at the same minutes. lo and hi are the smallest and largest figures, not
// percentiles.
Band band_of(const Series& s, const std::string& field) {
    Band b;
    if (s.runs.empty()) return b;
    // The shortest run sets the length, so each index below n exists in all the runs.
    std::size_t n = s.runs[0].size();
    for (const auto& run : s.runs) n = std::min(n, run.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> v;
        for (const auto& run : s.runs) {
            if (field == "income") {
                // Income is the cash earned since the previous row per minute passed, the first
                // row being measured from minute 0 with nothing earned. From 100 at minute 2 to
                // 400 at minute 4 gives 150. Rows with no time between them give 0 instead of a
                // division by zero.
                const double m0 = i ? run[i - 1].minute : 0.0, e0 = i ? double(run[i - 1].earned) : 0.0;
                v.push_back(run[i].minute > m0 ? (double(run[i].earned) - e0) / (run[i].minute - m0) : 0.0);
            } else if (field == "next_purchase") {
                // The first later row with more upgrade levels bought; a run that buys nothing more
                // has no figure here.
                auto bought = [](const Row& r) { return std::accumulate(std::begin(r.upgrades), std::end(r.upgrades), 0); };
                // Runs without a later purchase add nothing, so `v` can hold fewer figures than
                // there are runs, and the median is over those that have one.
                for (std::size_t j = i + 1; j < run.size(); ++j)
                    if (bought(run[j]) > bought(run[i])) {
                        v.push_back(run[j].minute - run[i].minute);
                        break;
                    }
            } else {
                v.push_back(field_of(run[i], field));
            }
        }
        // Towards the end of play there may be no next purchase in any run; the point is then left
        // out, so a Band can have fewer points than the runs have rows, or none.
        if (v.empty()) continue;
        b.minute.push_back(s.runs[0][i].minute);
        b.median.push_back(median(v));
        b.lo.push_back(*std::min_element(v.begin(), v.end()));
        b.hi.push_back(*std::max_element(v.begin(), v.end()));
    }
    return b;
}

// A choice made by the user is shown as it is, reached or not. Otherwise the default set depends
// on the runs of the series passed in, so a caller that passes one bot's series can get other rows
// than one that passes them all.
std::vector<MilestonePick> shown_milestones(const Results& r, const std::vector<const Series*>& series) {
    if (!r.chosen.empty()) return r.chosen;
    std::vector<const Milestones*> runs;
    for (const Series* s : series)
        for (const auto& m : s->milestones) runs.push_back(&m);
    return default_milestones(runs);
}

double average_cash_per_hour(const std::vector<Row>& run) {
    // Written as !(x > 0) so that a NaN minute also gives 0. Below it, 600 earned by minute 30 is
    // 600 / 30 * 60 = 1200 an hour.
    if (run.empty() || !(run.back().minute > 0.0)) return 0.0;
    return double(run.back().earned) / run.back().minute * 60.0;
}

namespace {

std::vector<double> minutes_of(const Series& s, const MilestonePick& p) {
    std::vector<double> v;
    // A run that never reached the milestone stays in the list as NaN, so that spread_cell still
    // sees one figure for each run.
    for (const auto& m : s.milestones) v.push_back(minute_of(m, p));
    return v;
}

double median_average(const Series& s) {
    std::vector<double> v;
    for (const auto& run : s.runs) v.push_back(average_cash_per_hour(run));
    return median(v);
}

}  // namespace

std::string milestone_tables_text(const Results& r) {
    std::ostringstream out;
    const bool several = r.seed_first != r.seed_last;
    for (const auto& bot : r.bots) {
        std::vector<const Series*> cols;
        for (const auto& s : r.series)
            if (s.bot == bot) cols.push_back(&s);
        std::vector<std::string> heads;
        // The least width of a column, wider where cells hold a median with its spread. A longer
        // heading widens all of this bot's columns alike, so that rows and heads stay aligned.
        std::size_t width = several ? 22 : 6;
        for (const Series* s : cols) {
            std::string h = combination_text(r.combinations[s->combination]);
            heads.push_back(h.empty() ? "minute" : h);
            width = std::max(width, heads.back().size());
        }
        // Called with this bot's columns only, so by default each bot's table lists the milestones
        // its own runs reached.
        const std::vector<MilestonePick> rows = shown_milestones(r, cols);
        std::size_t label = 38;  // "cash per hour over the last 10 minutes"
        for (const auto& p : rows) label = std::max(label, milestone_name(p).size());
        out << bot << ": minutes of play to each milestone ("
            << (several ? "median (p10 .. p90) of " : "") << seeds_text(r) << ", " << clean(r.minutes)
            << " minutes; - not reached)\n";
        out << format("%-*s", int(label), "milestone");
        for (const auto& h : heads) out << "  " << format("%*s", int(width), h.c_str());
        out << "\n";
        for (const MilestonePick& id : rows) {
            out << format("%-*s", int(label), milestone_name(id).c_str());
            for (const Series* s : cols)
                out << "  " << format("%*s", int(width), spread_cell(minutes_of(*s, id)).c_str());
            out << "\n";
        }
        out << format("%-*s", int(label), "cash per hour over the last 10 minutes");
        for (const Series* s : cols) out << "  " << format("%*.0f", int(width), median(s->cash_per_hour));
        out << "\n" << format("%-*s", int(label), "cash per hour over the whole run");
        for (const Series* s : cols) out << "  " << format("%*.0f", int(width), median_average(*s));
        out << "\n\n";
    }
    return out.str();
}

nlohmann::json medians_json(const Results& r) {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& s : r.series) {
        nlohmann::json m = nlohmann::json::object();
        const auto& kinds = milestone_kinds();
        // Each kind gets its object even if it stays empty, so a reader finds the same keys in
        // every entry.
        for (const auto& k : kinds) m[k.name] = nlohmann::json::object();
        for (MilestoneId id : reached_by_any({&s})) {
            const double t = median_minute(s, id);
            // Infinity has no form in JSON, so a milestone with no finite median is absent instead
            // of being written.
            if (!std::isinf(t)) m[kinds[id.kind].name][std::to_string(id.number)] = t;
        }
        nlohmann::json e{{"bot", s.bot}, {"milestones", m}, {"cash_per_hour", median(s.cash_per_hour)}};
        // Without a sweep the combination is empty and the entry has no "tuning" key at all.
        if (!r.combinations[s.combination].empty()) {
            e["tuning"] = nlohmann::json::object();
            for (const auto& [k, v] : r.combinations[s.combination]) e["tuning"][k] = v;
        }
        all.push_back(std::move(e));
    }
    return all;
}

// --- the SVG ---

// Viridis, nine stops from its dark end to short of its palest yellow (which white would swallow):
// ordered, and told apart by lightness as well as hue.
std::vector<std::string> series_colours(std::size_t n, bool ordered) {
    static const double RAMP[][3] = {{68, 1, 84},    {72, 36, 117},  {65, 68, 135},  {53, 95, 141},  {42, 120, 142},
                                     {33, 145, 140}, {34, 168, 132}, {68, 191, 112}, {122, 209, 81}};
    // Okabe and Ito's set, without its yellow.
    static const char* const SET[] = {"#0072b2", "#d55e00", "#009e73", "#e69f00", "#cc79a7", "#56b4e9", "#000000"};
    std::vector<std::string> out;
    // The fixed set serves series that have no order, as long as it has enough colours. Ordered
    // series, and more than 7 unordered ones, take theirs from the ramp, which yields any number.
    if (!ordered && n <= std::size(SET)) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(SET[i]);
        return out;
    }
    // Taken at even steps of perceived difference along the ramp (its length in CIE L*a*b*), so
    // that neighbours stay apart at its dark end too.
    constexpr std::size_t STOPS = std::size(RAMP);
    auto lab = [](const double* rgb) {
        double c[3];
        for (int k = 0; k < 3; ++k) {
            const double x = rgb[k] / 255.0;
            // Undoes the sRGB curve to get linear light, which the matrix below needs.
            c[k] = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        }
        // Each row is divided by its value for white, so white comes out near 1, 1, 1 and a grey
        // gets a and b near 0 in the return below.
        const double xyz[3] = {(0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047,
                               0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2],
                               (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883};
        double f[3];
        for (int k = 0; k < 3; ++k) f[k] = xyz[k] > 0.008856 ? std::cbrt(xyz[k]) : 7.787 * xyz[k] + 16.0 / 116.0;
        return std::array<double, 3>{116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
    };
    // A running total that starts at 0 and has one entry per stop, so its last entry is the length
    // of the whole ramp and along[k + 1] - along[k] is the length of one piece.
    std::vector<double> along = {0.0};  // the ramp's length up to each stop
    for (std::size_t k = 1; k < STOPS; ++k) {
        const auto a = lab(RAMP[k - 1]), b = lab(RAMP[k]);
        along.push_back(along.back() + std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The first colour sits at the start and the last at the end: for n = 5, i = 2 lands
        // halfway along. One colour alone takes the start, as n - 1 would divide by zero.
        const double at = n == 1 ? 0.0 : along.back() * double(i) / double(n - 1);
        // Finds the piece of the ramp that holds `at`. The bound lo + 2 < STOPS stops at the last
        // piece, so along[lo + 1] and RAMP[lo + 1] exist even if rounding puts `at` a little past
        // the end.
        std::size_t lo = 0;
        while (lo + 2 < STOPS && along[lo + 1] < at) ++lo;
        // The share of the piece already covered. The clamp keeps rounding from pushing a channel
        // outside the two stops it lies between, so each fits two hex digits.
        const double f = std::clamp((at - along[lo]) / (along[lo + 1] - along[lo]), 0.0, 1.0);
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = int(std::lround(RAMP[lo][k] + (RAMP[lo + 1][k] - RAMP[lo][k]) * f));
        out.push_back(format("#%02x%02x%02x", c[0], c[1], c[2]));
    }
    return out;
}

namespace {

constexpr double PANEL_H = 200, GAP = 60, LEFT = 80, TOP = 64, PLOT_W = 600;
constexpr double LEGEND_GAP = 30;     // between the plots (and their direct labels) and the legend
constexpr double CHAR_W = 7.6;        // a character of the legend's 13-pixel text, at most, for its width
constexpr double TITLE_CHAR_W = 9.4;  // and of the title's 15-pixel bold

// A tick step of 1, 2 or 5 times a power of ten that gives at most `most` steps over `span`.
double nice_step(double span, int most) {
    // An empty span still needs a step above zero, since frame adds it in a loop until it passes
    // the end.
    if (span <= 0) return 1;
    const double raw = span / most;
    // The power of ten at or below the raw step. For a span of 25 and at most 6 steps, raw is
    // about 4.17 and p is 1; 1 and 2 are too small, so the step is 5 and 25 is covered in 5 steps.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

std::string compact(double v) {
    const char* units[] = {"", "k", "M", "B", "T"};
    int u = 0;
    // 1500000 is divided twice, to 1.5, and gets "M". The limit of 4 keeps `u` inside the table,
    // so larger amounts stay in "T" with more digits.
    while (std::abs(v) >= 1000 && u < 4) {
        v /= 1000;
        ++u;
    }
    return clean(v) + units[u];
}

// One plot of the stacked picture: `field` is the name band_of understands and also the data-field
// in the SVG, `title` stands beside the axis and in the notes on panels left out.
struct Panel {
    const char* field;
    const char* title;
    bool log;
};
constexpr Panel PANELS[] = {{"level", "player level", false},
                            {"load", "load", false},
                            {"earned", "cash earned (log scale)", true},
                            {"income", "cash per minute (log scale)", true},
                            {"next_purchase", "minutes to the next purchase", false}};

// Maps a value to a height in the picture. On a log axis lo and hi are exponents of ten, not
// values: with lo 0 and hi 4, the value 100 lies halfway up. hi must differ from lo.
struct Axis {
    double lo, hi;
    bool log;
    double top, height;
    double y(double v) const {
        double t;
        // Values under 1 are drawn as 1, at the foot of the axis, because zero income or cash has
        // no logarithm.
        if (log) t = (std::log10(std::max(v, 1.0)) - lo) / (hi - lo);
        else t = (v - lo) / (hi - lo);
        // SVG's y grows downwards, hence 1 - t. The clamp holds a value off the scale, infinity
        // included, at the panel's edge.
        return top + height * (1.0 - std::clamp(t, 0.0, 1.0));
    }
};

// What the lines stand for, and how the bots came and went: the picture's title.
std::string title_of(const Results& r) {
    std::string t = "irontap sim:";
    for (std::size_t i = 0; i < r.bots.size(); ++i) t += (i ? ", " : " ") + r.bots[i];
    t += "; " + clean(r.minutes) + " minutes of play";
    // A session of 0 stands for no common session length, so the title points to the bots' own.
    t += r.session > 0.0 ? ", sessions of " + clean(r.session) + " min, " + clean(r.away) + " min away"
                         : ", each bot's own sessions";
    return t + ", " + seeds_text(r);
}

// The start of the picture, sized to hold its title and its legend.
void open_svg(std::ostringstream& svg, double width, double height, const std::string& title) {
    svg << format(R"~(<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g" )~"
                  R"~(font-family="DejaVu Sans, sans-serif" font-size="13">)~",
                  width, height, width, height)
        << "\n";
    svg << format(R"~(<rect width="%g" height="%g" fill="#ffffff"/>)~", width, height) << "\n";
    svg << "<text x=\"" << LEFT << "\" y=\"28\" font-size=\"15\" font-weight=\"bold\">" << escape(title)
        << "</text>\n";
}

struct LegendEntry {
    std::string label, colour;
};

// Beside the plots, from `x`: each entry's swatch and label, then the notes. Returns where it ends.
double legend(std::ostringstream& svg, double x, const std::vector<LegendEntry>& entries,
              const std::vector<std::string>& notes) {
    // `y` is a text baseline: swatches are drawn from 10 above it. The value returned lies one
    // note's pitch below the last note, and open_line_panels uses it to make the picture tall
    // enough.
    double y = TOP + 8;
    svg << "<g class=\"legend\">\n";
    for (const auto& e : entries) {
        svg << format(R"~(<rect x="%g" y="%g" width="26" height="12" fill="%s" fill-opacity="0.18"/>)~", x, y - 10,
                      e.colour.c_str())
            << format(R"~(<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="2.2"/>)~", x, y - 4, x + 26,
                      y - 4, e.colour.c_str())
            << "<text class=\"entry\" x=\"" << x + 34 << "\" y=\"" << y << "\" data-colour=\"" << e.colour << "\">"
            << escape(e.label) << "</text>\n";
        y += 22;
    }
    y += 10;
    for (const auto& note : notes) {
        svg << "<text class=\"note\" x=\"" << x << "\" y=\"" << y << "\" fill=\"#555\" font-size=\"12\">"
            << escape(note) << "</text>\n";
        y += 18;
    }
    svg << "</g>\n";
    return y;
}

double legend_width(const std::vector<LegendEntry>& entries, const std::vector<std::string>& notes) {
    double w = 0;
    // The 34 is the offset at which legend starts its text, past the swatch; the two must change
    // together. Notes begin at the left edge and have no such offset.
    for (const auto& e : entries) w = std::max(w, 34 + CHAR_W * double(e.label.size()));
    for (const auto& n : notes) w = std::max(w, CHAR_W * double(n.size()));
    return w;
}

// Where a panel holds many lines, each one's name at its right end, in its colour, in a column right
// of the plot: moved up or down only as far as needed to keep the names apart (a thin leader then
// joins name and line), the picture made wide enough for the longest.
constexpr std::size_t DIRECT_LABELS_FROM = 5;  // lines in a panel
// The least distance direct_labels keeps between neighbouring names, and in label_column the share
// of the pitch that each name needs.
constexpr double LABEL_H = 16;                 // between two names' baselines: their 12-pixel text apart
constexpr double LABEL_X = LEFT + PLOT_W + 16;

struct LineEnd {
    std::string label, colour;
    double x, y;  // the line's last point
};

// The column of names beside the panels, and the panels' pitch, which grows where one panel has
// more names than the space beside it holds.
struct LabelColumn {
    double width = 0;  // of the column, 0 without names
    double pitch = PANEL_H + GAP;
};
LabelColumn label_column(std::size_t most_lines, const std::vector<std::string>& labels) {
    LabelColumn c;
    // The same threshold as in direct_labels: below it no names are drawn, so no room is set aside
    // and the pitch stays at 260.
    if (most_lines < DIRECT_LABELS_FROM) return c;
    for (const auto& l : labels) c.width = std::max(c.width, LABEL_X - (LEFT + PLOT_W) + CHAR_W * double(l.size()));
    // 16 names need 256 and fit the usual pitch of 260; 17 need 272, and then all the panels move
    // apart by that much.
    c.pitch = std::max(c.pitch, double(most_lines) * LABEL_H);
    return c;
}

// The names of `ends` for the panel whose top is `top`, each as near its line's end as the others
// let it be: runs of names that would overlap are spread evenly about their lines' mean height and
// kept in the panel's share of the column (from half a gap above it to the next panel).
void direct_labels(std::ostringstream& svg, std::vector<LineEnd> ends, double top, const LabelColumn& column) {
    if (ends.size() < DIRECT_LABELS_FROM) return;
    // Sorted by height, so that names follow the order of the lines and leaders do not cross
    // without need. The stable sort keeps lines that end at the same height in the order they were
    // drawn.
    std::stable_sort(ends.begin(), ends.end(), [](const LineEnd& a, const LineEnd& b) { return a.y < b.y; });
    // The first and last baseline allowed. At the usual pitch of 260 that is from 22 above the
    // panel's top to 222 below it, leaving half a name's height free towards each neighbouring
    // panel.
    const double lo = top - GAP / 2 + LABEL_H / 2, hi = top - GAP / 2 + column.pitch - LABEL_H / 2;
    // Neighbouring names that are set as one block, LABEL_H apart: `n` entries of the sorted
    // `ends`, starting at `first`.
    struct Run {
        std::size_t first, n;
        double y;  // of its first name
    };
    std::vector<Run> runs;
    auto place = [&](Run& r) {
        double sum = 0;
        // Averages where the first name would have to be for each name to meet its own line. Line
        // ends at 100 and 104 give (100 + 88) / 2 = 94, so the names stand at 94 and 110, about
        // the same mean of 102.
        for (std::size_t k = 0; k < r.n; ++k) sum += ends[r.first + k].y - double(k) * LABEL_H;
        // std::clamp needs its upper bound to be no lower than its lower one, so a block too tall
        // for the column gets `lo` for both and starts at the top.
        r.y = std::clamp(sum / double(r.n), lo, std::max(lo, hi - double(r.n - 1) * LABEL_H));
    };
    for (std::size_t i = 0; i < ends.size(); ++i) {
        runs.push_back({i, 1, 0});
        place(runs.back());
        // A merged block is placed anew and may move up onto the block before it, so the test
        // repeats until there is a gap or one block remains. Earlier blocks need no second look,
        // as they were already apart from each other.
        while (runs.size() > 1) {
            Run& before = runs[runs.size() - 2];
            if (before.y + double(before.n) * LABEL_H <= runs.back().y + 1e-9) break;
            // `before` stays valid through pop_back, which removes only the element after it. It
            // is then the last run, and the one placed again. Blocks cover consecutive entries, so
            // adding the counts is enough.
            before.n += runs.back().n;
            runs.pop_back();
            place(runs.back());
        }
    }
    svg << "<g class=\"direct-labels\">\n";
    for (const Run& r : runs)
        for (std::size_t k = 0; k < r.n; ++k) {
            const LineEnd& e = ends[r.first + k];
            const double y = r.y + double(k) * LABEL_H;
            // A name at its line's height needs no leader when the line runs to the plot's edge,
            // which is 16 from the names. One is drawn if the name was moved by more than 1, or if
            // the line ends more than 20 short of the column.
            if (std::abs(y - e.y) > 1 || LABEL_X - e.x > 20)
                svg << format(R"~(<line class="leader" x1="%.1f" y1="%.1f" x2="%g" y2="%.1f" stroke="%s" )~"
                              R"~(stroke-width="0.8"/>)~",
                              e.x + 2, e.y, LABEL_X - 3, y, e.colour.c_str())
                    << "\n";
            svg << format(R"~(<text class="direct-label" x="%g" y="%.1f" font-size="12" fill="%s" )~", LABEL_X, y + 4,
                          e.colour.c_str())
                << "data-series=\"" << escape(e.label) << "\">" << escape(e.label) << "</text>\n";
        }
    svg << "</g>\n";
}

// A panel's frame, grid and ticks; `x_label` under it.
void frame(std::ostringstream& svg, const Axis& ax, double y_step, double x_lo, double x_hi, double x_step,
           const std::string& title, const std::string& x_label) {
    // x_hi must be above x_lo; milestone_value_svg widens a range of a single value for this
    // reason.
    auto x_of = [&](double v) { return LEFT + PLOT_W * std::clamp((v - x_lo) / (x_hi - x_lo), 0.0, 1.0); };
    // The small allowance keeps the top grid line when repeated adding of y_step ends a hair above
    // ax.hi.
    for (double v = ax.lo; v <= ax.hi + 1e-9; v += y_step) {
        // On a log axis `v` is already an exponent, so its height is worked out here; ax.y would
        // take the logarithm a second time. The label is turned back into an amount: 3 is written
        // as 1000 in compact form.
        const double y = ax.log ? ax.top + ax.height * (1 - (v - ax.lo) / (ax.hi - ax.lo)) : ax.y(v);
        const std::string label = ax.log ? compact(std::pow(10.0, v)) : clean(v);
        svg << format(R"~(<line x1="%g" y1="%.1f" x2="%g" y2="%.1f" stroke="#e4e4e4"/>)~", LEFT, y, LEFT + PLOT_W, y)
            << format(R"~(<text x="%g" y="%.1f" text-anchor="end" fill="#444">%s</text>)~", LEFT - 8, y + 4,
                      label.c_str())
            << "\n";
    }
    for (double m = x_lo; m <= x_hi + 1e-9; m += x_step) {
        const double x = x_of(m);
        svg << format(R"~(<line x1="%.1f" y1="%g" x2="%.1f" y2="%g" stroke="#e4e4e4"/>)~", x, ax.top, x,
                      ax.top + ax.height)
            << format(R"~(<text x="%.1f" y="%g" text-anchor="middle" fill="#444">%s</text>)~", x,
                      ax.top + ax.height + 18, clean(m).c_str())
            << "\n";
    }
    svg << format(R"~(<rect x="%g" y="%g" width="%g" height="%g" fill="none" stroke="#888"/>)~", LEFT, ax.top, PLOT_W,
                  ax.height)
        << "\n";
    svg << "<text transform=\"translate(" << LEFT - 52 << "," << ax.top + ax.height / 2
        << ") rotate(-90)\" text-anchor=\"middle\" fill=\"#222\">" << escape(title) << "</text>\n";
    svg << "<text x=\"" << LEFT + PLOT_W / 2 << "\" y=\"" << ax.top + ax.height + 38
        << "\" text-anchor=\"middle\" fill=\"#222\">" << escape(x_label) << "</text>\n";
}

// A y axis over [0, hi] (log: powers of ten up to hi), and its step.
Axis axis_to(double hi, bool log, double top, double& step) {
    Axis ax{0, 1, log, top, PANEL_H};
    if (log) {
        // A highest value of 5000 has a logarithm of about 3.7, so the axis runs to 4, which is
        // 10000. Values below 10, zero included, count as 10, so the axis spans at least one
        // power.
        ax.hi = std::max(1.0, std::ceil(std::log10(std::max(hi, 10.0))));
        step = 1;
    } else {
        // Whole steps unless the highest value is under 1, where 0.2 is the least. A top of 23
        // gets a step of 5 and an axis to 25; 0.5 gets 0.2 and an axis to 0.6.
        step = std::max(nice_step(std::max(hi, 1.0), 6), hi < 1.0 ? 0.2 : 1.0);
        // Rounded up to a whole number of steps so that the top edge is a grid line. With hi at 0
        // the axis is still one step tall, which keeps Axis::y from dividing by zero.
        ax.hi = std::max(step, std::ceil(hi / step) * step);
    }
    return ax;
}

// A band from lo to hi and the line through mid, at the points (x, lo, mid, hi); a point whose
// mid is not finite breaks the line. Returns where the line ends (x < 0: no line).
std::array<double, 2> band_and_line(std::ostringstream& svg, const std::vector<std::array<double, 4>>& pts,
                                    const Axis& ax, const std::function<double(double)>& x_of,
                                    const std::string& colour, const std::string& label, const std::string& data) {
    std::string area;
    // The outline runs forward along the upper edge here and back along the lower edge in the next
    // loop, which closes the polygon without crossing itself. An upper figure that is not finite
    // is held at the panel's top edge by the clamp in Axis::y.
    for (const auto& p : pts) area += format("%.1f,%.1f ", x_of(p[0]), ax.y(std::isfinite(p[3]) ? p[3] : 1e300));
    for (auto it = pts.rbegin(); it != pts.rend(); ++it) area += format("%.1f,%.1f ", x_of((*it)[0]), ax.y((*it)[1]));
    if (!pts.empty())
        svg << "<polygon class=\"range\" points=\"" << area << "\" fill=\"" << colour
            << "\" fill-opacity=\"0.18\" stroke=\"none\"/>\n";
    std::string line;
    // A drawn x is at least LEFT, so -1 cannot be mistaken for a point. Callers add a direct label
    // only when end[0] >= 0.
    std::array<double, 2> end = {-1, 0};
    // Only points with a finite median enter the line, and the last of them is where its name is
    // joined on.
    for (const auto& p : pts)
        if (std::isfinite(p[2])) {
            end = {x_of(p[0]), ax.y(p[2])};
            line += format("%.1f,%.1f ", end[0], end[1]);
        }
    svg << "<polyline class=\"median\" data-series=\"" << escape(label) << "\" data-points=\"" << data
        << "\" points=\"" << line << "\" fill=\"none\" stroke=\"" << colour
        << "\" stroke-width=\"2.2\" stroke-linejoin=\"round\"/>\n";
    return end;
}

// The start of a picture of `panels` panels of lines, at most `most_lines` in one, its legend beside
// them (after the column of direct labels, where a panel holds many lines), sized to hold all of it
// and its title.
LabelColumn open_line_panels(std::ostringstream& svg, const Results& r, const std::vector<LegendEntry>& entries,
                             const std::vector<std::string>& notes, std::size_t panels, std::size_t most_lines) {
    std::vector<std::string> labels;
    for (const auto& e : entries) labels.push_back(e.label);
    const LabelColumn column = label_column(most_lines, labels);
    const double legend_x = LEFT + PLOT_W + column.width + LEGEND_GAP;
    const std::string title = title_of(r);
    const double width =
        std::max(legend_x + legend_width(entries, notes) + 20, LEFT + TITLE_CHAR_W * double(title.size()) + 20);
    const double panels_h = TOP + double(panels) * column.pitch + 20;
    // The legend is drawn into a stream of its own first, because its lower end decides the height
    // that the opening tag must state. It is then copied in behind that tag.
    std::ostringstream body;
    const double legend_end = legend(body, legend_x, entries, notes);
    open_svg(svg, width, std::max(panels_h, legend_end + 20), title);
    svg << body.str();
    return column;
}

std::string close_svg(std::ostringstream& svg) {
    svg << "</svg>\n";
    return svg.str();
}

// One swept key over many values: each shown milestone's minute against the value, a line per bot
// (the median of the seeds, over the band of p10 .. p90).
std::string milestone_value_svg(const Results& r) {
    std::vector<const Series*> all;
    for (const auto& s : r.series) all.push_back(&s);
    const std::vector<MilestonePick> picks = shown_milestones(r, all);
    const SweepKey& key = r.sweep[0];
    const auto [lo_it, hi_it] = std::minmax_element(key.values.begin(), key.values.end());
    // The values may be listed in any order, so the axis takes the smallest and largest. If they
    // coincide it is made 1 wide, as x_of and frame divide by the width.
    double x_lo = *lo_it, x_hi = *hi_it;
    if (!(x_hi > x_lo)) x_hi = x_lo + 1;
    const double x_step = nice_step(x_hi - x_lo, 8);
    auto x_of = [&](double v) { return LEFT + PLOT_W * std::clamp((v - x_lo) / (x_hi - x_lo), 0.0, 1.0); };
    const std::vector<std::string> colours = series_colours(r.bots.size(), false);
    std::vector<LegendEntry> entries;
    for (std::size_t b = 0; b < r.bots.size(); ++b) entries.push_back({r.bots[b], colours[b]});
    const std::vector<std::string> notes = {"line: median of the seeds", "band: p10 .. p90",
                                            "a value where most seeds never got there: no point"};
    // Per milestone and bot, at each value: the seeds' minutes; and the most lines of a panel.
    std::vector<std::vector<std::vector<std::array<double, 4>>>> panels(picks.size());
    std::vector<double> highest(picks.size(), 0.0);
    std::size_t most_lines = 0;
    for (std::size_t p = 0; p < picks.size(); ++p) {
        auto& lines = panels[p];
        lines.resize(r.bots.size());
        double& hi = highest[p];
        for (const auto& s : r.series) {
            // Holds for a sweep of one key only: the combination's first pair is then that key and
            // its value.
            const double value = r.combinations[s.combination][0].second;
            std::vector<double> v;
            for (const auto& m : s.milestones) {
                const double t = minute_of(m, picks[p]);
                // minute_of gives NaN for a run that never got there, and NaN has no place in an
                // ordering. Infinity sorts last, which counts such a run as later than any.
                v.push_back(std::isnan(t) ? std::numeric_limits<double>::infinity() : t);
            }
            const double mid = quantile(v, 0.5), lo = quantile(v, 0.1), top = quantile(v, 0.9);
            // Only finite figures stretch the axis; an infinite p90 would leave it without a
            // usable top.
            for (double t : {mid, lo, top})
                if (std::isfinite(t)) hi = std::max(hi, t);
            const auto b = std::size_t(std::find(r.bots.begin(), r.bots.end(), s.bot) - r.bots.begin());
            lines[b].push_back({value, std::isfinite(lo) ? lo : NOT_REACHED, std::isfinite(mid) ? mid : NOT_REACHED,
                                std::isfinite(top) ? top : NOT_REACHED});
        }
        // Counts the bots with at least one finite median in this panel, as only those get a line
        // and a name. The largest count over the panels decides on the label column for all of
        // them.
        most_lines =
            std::max(most_lines, std::size_t(std::count_if(lines.begin(), lines.end(), [](const auto& l) {
                         return std::any_of(l.begin(), l.end(), [](const auto& pt) { return std::isfinite(pt[2]); });
                     })));
    }
    std::ostringstream svg;
    const LabelColumn column =
        open_line_panels(svg, r, entries, notes, std::max<std::size_t>(picks.size(), 1), most_lines);
    for (std::size_t p = 0; p < picks.size(); ++p) {
        const std::string name = milestone_name(picks[p]);
        auto& lines = panels[p];
        double y_step = 1;
        const Axis ax = axis_to(highest[p], false, TOP + double(p) * column.pitch, y_step);
        svg << "<g class=\"milestone-by-value\" data-milestone=\"" << escape(name) << "\">\n";
        frame(svg, ax, y_step, x_lo, x_hi, x_step, name + " (minute)", key.key);
        std::vector<LineEnd> ends;
        for (std::size_t b = 0; b < r.bots.size(); ++b) {
            // The arrays compare by their first element, the swept value, so the points run from
            // left to right however the values were listed.
            std::sort(lines[b].begin(), lines[b].end());
            std::string data;
            for (const auto& pt : lines[b])
                if (std::isfinite(pt[2])) {
                    if (!data.empty()) data += ' ';
                    data += clean(pt[0]);
                    data += ':';
                    data += clean(pt[2]);
                }
            if (const auto end = band_and_line(svg, lines[b], ax, x_of, colours[b], r.bots[b], data); end[0] >= 0)
                ends.push_back({r.bots[b], colours[b], end[0], end[1]});
        }
        direct_labels(svg, ends, ax.top, column);
        svg << "</g>\n";
    }
    return close_svg(svg);
}

// Two swept keys: for each bot and shown milestone, a grid of the median minute, a cell for each
// pair of values, in the ordered ramp (darker: sooner), its minute written in it.
std::string heat_map_svg(const Results& r) {
    std::vector<const Series*> all;
    for (const auto& s : r.series) all.push_back(&s);
    const std::vector<MilestonePick> picks = shown_milestones(r, all);
    // The first key gives the rows of the grid and the second its columns, so plot_svg comes here
    // only with exactly two keys.
    const SweepKey &ka = r.sweep[0], &kb = r.sweep[1];
    constexpr double CELL_W = 64, CELL_H = 26, HEAD = 70;
    const double map_w = LEFT + 90 + CELL_W * double(kb.values.size()) + 40;
    const double map_h = HEAD + CELL_H * double(ka.values.size()) + 30;
    const std::string title = title_of(r);
    const double width = std::max(map_w, LEFT + TITLE_CHAR_W * double(title.size()) + 20);
    // One map below another for each pair of bot and milestone; with no milestones the picture
    // still has room for one.
    const double height = TOP + map_h * double(std::max<std::size_t>(1, picks.size() * r.bots.size())) + 40;
    std::ostringstream svg;
    open_svg(svg, width, height, title);
    const std::vector<std::string> ramp = series_colours(9, true);
    double y0 = TOP;
    for (const auto& bot : r.bots)
        for (const auto& pick : picks) {
            const std::string name = milestone_name(pick);
            // One place for each combination, so a combination without a finite median reads as
            // not reached. The range lo to hi below is taken per map, so the same colour can mean
            // different minutes in two maps.
            std::vector<double> medians(r.combinations.size(), NOT_REACHED);
            double lo = NOT_REACHED, hi = 0;
            for (const auto& s : r.series) {
                if (s.bot != bot) continue;
                std::vector<double> v;
                for (const auto& m : s.milestones) {
                    const double t = minute_of(m, pick);
                    v.push_back(std::isnan(t) ? NOT_REACHED : t);
                }
                const double mid = quantile(v, 0.5);
                medians[s.combination] = std::isfinite(mid) ? mid : NOT_REACHED;
                if (std::isfinite(mid)) {
                    lo = std::min(lo, mid);
                    hi = std::max(hi, mid);
                }
            }
            svg << "<g class=\"heat-map\" data-bot=\"" << escape(bot) << "\" data-milestone=\"" << escape(name)
                << "\">\n";
            svg << "<text x=\"" << LEFT << "\" y=\"" << y0 + 20 << "\" font-weight=\"bold\">" << escape(bot) << ": "
                << escape(name) << " (median minute; darker sooner; - not reached)</text>\n";
            svg << "<text x=\"" << LEFT + 90 << "\" y=\"" << y0 + 42 << "\" fill=\"#444\">" << escape(kb.key)
                << "</text>\n";
            svg << "<text x=\"" << LEFT << "\" y=\"" << y0 + 60 << "\" fill=\"#444\">" << escape(ka.key) << "</text>\n";
            for (std::size_t j = 0; j < kb.values.size(); ++j)
                svg << format(R"~(<text x="%g" y="%g" text-anchor="middle" fill="#444">%s</text>)~",
                              LEFT + 90 + CELL_W * (double(j) + 0.5), y0 + 60, clean(kb.values[j]).c_str())
                    << "\n";
            for (std::size_t i = 0; i < ka.values.size(); ++i) {
                const double y = y0 + HEAD + CELL_H * double(i);
                svg << format(R"~(<text x="%g" y="%g" text-anchor="end" fill="#444">%s</text>)~", LEFT + 80,
                              y + CELL_H * 0.65, clean(ka.values[i]).c_str())
                    << "\n";
                for (std::size_t j = 0; j < kb.values.size(); ++j) {
                    // Relies on the combinations listing the second key's values fastest. With 3
                    // values in kb, row 1 and column 2 read combination 1 * 3 + 2 = 5.
                    const double m = medians[i * kb.values.size() + j];
                    // If the map has one distinct median, or none, hi is not above lo and t is 0,
                    // which avoids dividing by zero and gives the darkest colour.
                    const double t = !std::isfinite(m) || !(hi > lo) ? 0.0 : (m - lo) / (hi - lo);
                    // t runs from 0 to 1, so the rounded index is 0 to 8 and fits the nine colours
                    // asked for above: lo = 10, hi = 30 and m = 20 give index 4.
                    const std::string fill = std::isfinite(m) ? ramp[std::size_t(std::lround(t * 8.0))] : "#eeeeee";
                    const double x = LEFT + 90 + CELL_W * double(j);
                    // The minute is written in white on the darker colours, up to t of 0.6, and in
                    // dark grey on the lighter ones and on empty cells. The texts made by clean
                    // and format live until the end of this whole statement, so their c_str() may
                    // be used within it.
                    svg << format(R"~(<rect class="cell" x="%g" y="%g" width="%g" height="%g" fill="%s" )~", x, y,
                                  CELL_W - 2, CELL_H - 2, fill.c_str())
                        << "data-minute=\"" << (std::isfinite(m) ? clean(m) : "-") << "\"/>\n"
                        << format(R"~(<text x="%g" y="%g" text-anchor="middle" fill="%s" font-size="12">%s</text>)~",
                                  x + CELL_W / 2 - 1, y + CELL_H * 0.62, t < 0.6 && std::isfinite(m) ? "#ffffff" : "#222222",
                                  std::isfinite(m) ? format("%.1f", m).c_str() : "-")
                        << "\n";
                }
            }
            svg << "</g>\n";
            y0 += map_h;
        }
    return close_svg(svg);
}

}  // namespace

std::string plot_svg(const Results& r) {
    // One key with more combinations than MAX_LINES would crowd the time panels, so its values go
    // on the x axis instead. The two-key map comes next, and what remains is drawn as lines over
    // time.
    if (r.sweep.size() == 1 && r.combinations.size() > MAX_LINES) return milestone_value_svg(r);
    if (r.sweep.size() == 2) return heat_map_svg(r);
    std::vector<std::vector<Band>> bands(r.series.size());
    for (std::size_t i = 0; i < r.series.size(); ++i)
        for (const auto& p : PANELS) bands[i].push_back(band_of(r.series[i], p.field));
    // A panel flat for every line says nothing: it is left out, with a note.
    std::vector<std::size_t> shown;
    std::vector<std::string> notes;
    for (std::size_t p = 0; p < std::size(PANELS); ++p) {
        // Still infinite after the loop if no line has a point in this panel, which tells "nothing
        // to draw" apart from "flat".
        double first = NOT_REACHED;
        bool flat = true;
        for (const auto& b : bands)
            for (std::size_t k = 0; k < b[p].minute.size() && flat; ++k) {
                if (std::isinf(first)) first = b[p].lo[k];
                // Flat means that both edges of the band equal the first figure at each point of
                // each line. A panel where lines are level but at different heights is therefore
                // kept.
                flat = b[p].lo[k] == first && b[p].hi[k] == first;
            }
        if (std::isinf(first)) notes.push_back(std::string(PANELS[p].title) + ": nothing to draw, left out");
        else if (flat) notes.push_back(std::string(PANELS[p].title) + ": " + clean(first) +
                                       " throughout for every line, left out");
        else shown.push_back(p);
    }
    const bool seeds = r.seed_first != r.seed_last;
    // Put in front of the notes about panels left out, which were collected first. The band is
    // mentioned only with several seeds, since one run has no range.
    notes.insert(notes.begin(), seeds ? "line: median of the seeds" : "line: the run");
    if (seeds) notes.insert(notes.begin() + 1, "band: their range");
    // One bot over the values of one key: the values are ordered, and so are their colours.
    const bool ordered = r.sweep.size() == 1 && r.bots.size() == 1;
    const std::vector<std::string> colours = series_colours(r.series.size(), ordered);
    std::vector<LegendEntry> entries;
    for (std::size_t i = 0; i < r.series.size(); ++i) entries.push_back({r.series[i].label, colours[i]});

    // Counted over the panels that are shown, so one left out does not reserve a column for names.
    std::size_t most_lines = 0;
    for (std::size_t p : shown)
        most_lines = std::max(most_lines, std::size_t(std::count_if(bands.begin(), bands.end(), [&](const auto& b) {
                                  return !b[p].minute.empty();
                              })));
    std::ostringstream svg;
    const LabelColumn column = open_line_panels(svg, r, entries, notes, shown.size(), most_lines);

    double x_hi = r.minutes;
    const double x_step = nice_step(x_hi, 10);
    auto x_of = [&](double minute) { return LEFT + PLOT_W * std::clamp(minute / x_hi, 0.0, 1.0); };
    for (std::size_t at = 0; at < shown.size(); ++at) {
        // `at` is the place in the picture and `p` the place in PANELS; they differ once a panel
        // is left out.
        const std::size_t p = shown[at];
        const Panel& panel = PANELS[p];
        double hi = 0;
        // The scale follows the upper edge of the bands, not the medians, so the bands fit under
        // the top.
        for (const auto& b : bands)
            for (double v : b[p].hi) hi = std::max(hi, v);
        double y_step = 1;
        const Axis ax = axis_to(hi, panel.log, TOP + double(at) * column.pitch, y_step);
        svg << format(R"~(<g class="panel" data-field="%s">)~", panel.field) << "\n";
        frame(svg, ax, y_step, 0.0, x_hi, x_step, panel.title, "minutes of play");
        // The series: the band of the seeds' range first, the median line over it.
        std::vector<LineEnd> ends;
        for (std::size_t i = 0; i < r.series.size(); ++i) {
            const Band& b = bands[i][p];
            if (b.minute.empty()) continue;
            std::vector<std::array<double, 4>> pts;
            std::string data;
            for (std::size_t k = 0; k < b.minute.size(); ++k) {
                pts.push_back({b.minute[k], b.lo[k], b.median[k], b.hi[k]});
                if (k) data += ' ';
                data += clean(b.minute[k]);
                data += ':';
                data += clean(b.median[k]);
            }
            if (const auto end = band_and_line(svg, pts, ax, x_of, colours[i], r.series[i].label, data); end[0] >= 0)
                ends.push_back({r.series[i].label, colours[i], end[0], end[1]});
        }
        direct_labels(svg, ends, ax.top, column);
        svg << "</g>\n";
    }
    return close_svg(svg);
}

// --- the page ---

std::string html_page(const Results& r) {
    std::ostringstream h;
    std::string title = "irontap sim:";
    for (std::size_t i = 0; i < r.bots.size(); ++i) title += (i ? ", " : " ") + r.bots[i];
    for (const auto& k : r.sweep) title += ", " + k.key + " swept";
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << escape(title)
      << "</title>\n<style>\n"
         "body{font-family:'DejaVu Sans',sans-serif;margin:24px;color:#222;background:#fff}\n"
         "h1{font-size:20px}h2{font-size:17px;margin-top:28px}\n"
         ".tables{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}\n"
         "table{border-collapse:collapse;font-size:13px}\n"
         "caption{font-weight:bold;text-align:left;padding-bottom:4px}\n"
         "th,td{border:1px solid #ccc;padding:3px "
         "8px}td{text-align:right}td:first-child,th:first-child{text-align:left}\n"
         "th{background:#f2f2f2}.swept{background:#fff3c4}\n"
         "</style>\n</head>\n<body>\n<h1>"
      << escape(title) << "</h1>\n";
    // Inserted unescaped because it is markup; plot_svg escapes the names it contains.
    h << plot_svg(r);

    const bool several = r.seed_first != r.seed_last;
    h << "<h2>Milestones</h2>\n<p>Minutes of play at which each was first reached"
      << (several ? " (the median, and p10 .. p90, of the seeds)" : "")
      << "; - not reached. A column for each combination of the swept values.</p>\n<div class=\"tables\">\n";
    // One table: a row for each bot's milestone, a column for each combination, so they read across.
    std::vector<const Series*> every;
    for (const auto& s : r.series) every.push_back(&s);
    // Taken over all the series at once, so that each bot has the same rows in the one table, with
    // "-" where it never got there.
    const std::vector<MilestonePick> rows = shown_milestones(r, every);
    h << "<table class=\"milestones\">\n<tr><th>bot</th><th>milestone</th>";
    for (const auto& c : r.combinations) {
        const std::string caption = combination_text(c);
        h << "<th>" << escape(caption.empty() ? "the tuning below" : caption) << "</th>";
    }
    h << "</tr>\n";
    for (const auto& bot : r.bots) {
        std::vector<const Series*> cols;
        for (const auto& s : r.series)
            if (s.bot == bot) cols.push_back(&s);
        // Writes one row across this bot's series, which stand in the order of r.combinations and
        // so match the headings. The cell's text goes in unescaped, so a new kind of cell must not
        // return markup characters.
        auto row = [&](const std::string& label, const std::function<std::string(const Series&)>& cell) {
            h << "<tr><td>" << escape(bot) << "</td><td>" << escape(label) << "</td>";
            for (const Series* s : cols) h << "<td>" << cell(*s) << "</td>";
            h << "</tr>\n";
        };
        for (const MilestonePick& id : rows)
            row(milestone_name(id), [&](const Series& s) { return spread_cell(minutes_of(s, id)); });
        row("cash per hour over the last 10 minutes",
            [](const Series& s) { return format("%.0f", median(s.cash_per_hour)); });
        row("cash per hour over the whole run", [](const Series& s) { return format("%.0f", median_average(s)); });
    }
    h << "</table>\n";
    h << "</div>\n";

    h << "<h2>Tuning</h2>\n<p>"
      << (r.tuning_file.empty() ? std::string("The defaults") : "The values of " + escape(r.tuning_file))
      << (r.sweep.empty() ? "" : ", with the swept keys marked") << "; a value that is not the default in bold.</p>\n";
    h << "<table>\n<tr><th>key</th><th>value</th><th>default</th></tr>\n";
    for (const auto& [key, def] : tuning_defaults()) {
        // operator[] on const JSON needs the key to exist, hence contains first; a key without a
        // value of its own shows the default.
        std::string value = r.tuning.contains(key) ? clean(r.tuning[key].get<double>()) : clean(def);
        bool swept = false;
        for (const auto& k : r.sweep)
            if (k.key == key) {
                swept = true;
                value.clear();
                for (double v : k.values) value += (value.empty() ? "" : ", ") + clean(v);
            }
        // Compared as printed, so bold marks the rows whose two cells differ to the reader. A
        // swept row lists several values and is marked by its colour instead.
        const bool changed = !swept && value != clean(def);
        h << "<tr" << (swept ? " class=\"swept\"" : "") << "><td>" << key << "</td><td>" << (changed ? "<b>" : "")
          << value << (changed ? "</b>" : "") << "</td><td>" << clean(def) << "</td></tr>\n";
    }
    h << "</table>\n</body>\n</html>\n";
    return h.str();
}

}  // namespace sim
