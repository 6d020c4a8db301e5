#include "sim/plot.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include "sim/tuning.h"

namespace sim {

namespace {

constexpr double NOT_REACHED = std::numeric_limits<double>::infinity();

// For short pieces only (a tag, a cell): longer text is written straight to its stream.
std::string format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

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

double field_of(const Row& r, const std::string& field) {
    if (field == "level") return double(r.level);
    if (field == "load") return r.load;
    return double(r.earned);
}

// A milestone: its kind (index into milestone_kinds) and number.
struct MilestoneId {
    std::size_t kind;
    int number;
    auto operator<=>(const MilestoneId&) const = default;
};

double median_minute(const Series& s, MilestoneId id) {
    std::vector<double> t;
    for (const auto& m : s.milestones) {
        auto it = m.reached[id.kind].find(id.number);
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
    if (v.empty()) return NOT_REACHED;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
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
    r.seed_first = args.seed_first;
    r.seed_last = args.seed_last;
    if (!args.milestones.empty()) {
        std::string error;
        parse_milestones(args.milestones, r.chosen, error);  // checked when the arguments were read
    }
    for (std::size_t c = 0; c < combinations.size(); ++c)
        for (const auto& bot : args.bots) {
            Series s;
            s.bot = bot;
            s.combination = c;
            const std::string values = combination_text(combinations[c]);
            s.label = values.empty() ? bot : args.bots.size() == 1 ? values : bot + ", " + values;
            r.series.push_back(std::move(s));
        }
    // The entries come combination by combination, then seed by seed, then bot by bot.
    const std::size_t seeds = std::size_t(args.seed_last - args.seed_first + 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t c = i / (seeds * args.bots.size()), b = i % args.bots.size();
        Series& s = r.series[c * args.bots.size() + b];
        const auto& e = entries[i];
        std::vector<Row> rows;
        for (const auto& rj : e["rows"]) rows.push_back(row_from_json(rj));
        s.runs.push_back(std::move(rows));
        s.milestones.push_back(milestones_from_json(e["milestones"]));
        s.cash_per_hour.push_back(e["cash_per_hour"].get<double>());
    }
    return r;
}

Band band_of(const Series& s, const std::string& field) {
    Band b;
    if (s.runs.empty()) return b;
    std::size_t n = s.runs[0].size();
    for (const auto& run : s.runs) n = std::min(n, run.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> v;
        for (const auto& run : s.runs) v.push_back(field_of(run[i], field));
        b.minute.push_back(s.runs[0][i].minute);
        b.median.push_back(median(v));
        b.lo.push_back(*std::min_element(v.begin(), v.end()));
        b.hi.push_back(*std::max_element(v.begin(), v.end()));
    }
    return b;
}

std::vector<MilestonePick> shown_milestones(const Results& r, const std::vector<const Series*>& series) {
    if (!r.chosen.empty()) return r.chosen;
    std::vector<const Milestones*> runs;
    for (const Series* s : series)
        for (const auto& m : s->milestones) runs.push_back(&m);
    return default_milestones(runs);
}

double average_cash_per_hour(const std::vector<Row>& run) {
    if (run.empty() || !(run.back().minute > 0.0)) return 0.0;
    return double(run.back().earned) / run.back().minute * 60.0;
}

namespace {

std::vector<double> minutes_of(const Series& s, const MilestonePick& p) {
    std::vector<double> v;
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
        std::size_t width = several ? 22 : 6;
        for (const Series* s : cols) {
            std::string h = combination_text(r.combinations[s->combination]);
            heads.push_back(h.empty() ? "minute" : h);
            width = std::max(width, heads.back().size());
        }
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
        for (const auto& k : kinds) m[k.name] = nlohmann::json::object();
        for (MilestoneId id : reached_by_any({&s})) {
            const double t = median_minute(s, id);
            if (!std::isinf(t)) m[kinds[id.kind].name][std::to_string(id.number)] = t;
        }
        nlohmann::json e{{"bot", s.bot}, {"milestones", m}, {"cash_per_hour", median(s.cash_per_hour)}};
        if (!r.combinations[s.combination].empty()) {
            e["tuning"] = nlohmann::json::object();
            for (const auto& [k, v] : r.combinations[s.combination]) e["tuning"][k] = v;
        }
        all.push_back(std::move(e));
    }
    return all;
}

// --- the SVG ---

namespace {

const char* const COLOURS[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                               "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};
constexpr double WIDTH = 960, PANEL_H = 230, GAP = 60, LEFT = 80, TOP = 56, PLOT_W = 600;
constexpr double LEGEND_X = LEFT + PLOT_W + 30;

// A tick step of 1, 2 or 5 times a power of ten that gives at most `most` steps over `span`.
double nice_step(double span, int most) {
    if (span <= 0) return 1;
    const double raw = span / most;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

std::string compact(double v) {
    const char* units[] = {"", "k", "M", "B", "T"};
    int u = 0;
    while (std::abs(v) >= 1000 && u < 4) {
        v /= 1000;
        ++u;
    }
    return clean(v) + units[u];
}

struct Panel {
    const char* field;
    const char* title;
    bool log;
};
constexpr Panel PANELS[] = {
    {"level", "player level", false}, {"load", "load", false}, {"earned", "cash earned (log scale)", true}};

struct Axis {
    double lo, hi;
    bool log;
    double top, height;
    double y(double v) const {
        double t;
        if (log) t = (std::log10(std::max(v, 1.0)) - lo) / (hi - lo);
        else t = (v - lo) / (hi - lo);
        return top + height * (1.0 - std::clamp(t, 0.0, 1.0));
    }
};

}  // namespace

std::string plot_svg(const Results& r) {
    const double height = TOP + 3 * PANEL_H + 2 * GAP + 50;
    std::ostringstream svg;
    svg << format(R"~(<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g" )~"
                  R"~(font-family="DejaVu Sans, sans-serif" font-size="13">)~",
                  WIDTH, height, WIDTH, height)
        << "\n";
    svg << format(R"~(<rect width="%g" height="%g" fill="#ffffff"/>)~", WIDTH, height) << "\n";
    std::string title = "irontap sim: " + clean(r.minutes) + " minutes of play, " + seeds_text(r);
    svg << format(R"~(<text x="%g" y="28" font-size="17" font-weight="bold">%s</text>)~", LEFT, escape(title).c_str())
        << "\n";

    std::vector<std::vector<Band>> bands(r.series.size());
    for (std::size_t i = 0; i < r.series.size(); ++i)
        for (const auto& p : PANELS) bands[i].push_back(band_of(r.series[i], p.field));
    double x_hi = r.minutes;
    const double x_step = nice_step(x_hi, 10);
    auto x_of = [&](double minute) { return LEFT + PLOT_W * std::clamp(minute / x_hi, 0.0, 1.0); };

    for (std::size_t p = 0; p < std::size(PANELS); ++p) {
        const Panel& panel = PANELS[p];
        double hi = 0;
        for (const auto& b : bands)
            for (double v : b[p].hi) hi = std::max(hi, v);
        Axis ax{0, 1, panel.log, TOP + double(p) * (PANEL_H + GAP), PANEL_H};
        double y_step;
        if (panel.log) {
            ax.hi = std::max(1.0, std::ceil(std::log10(std::max(hi, 10.0))));
            y_step = 1;
        } else {
            y_step = std::max(1.0, nice_step(std::max(hi, 1.0), 6));
            ax.hi = std::max(y_step, std::ceil(hi / y_step) * y_step);
        }
        svg << format(R"~(<g class="panel" data-field="%s">)~", panel.field) << "\n";
        // Grid and ticks.
        for (double v = ax.lo; v <= ax.hi + 1e-9; v += y_step) {
            const double y = panel.log ? ax.top + ax.height * (1 - (v - ax.lo) / (ax.hi - ax.lo)) : ax.y(v);
            const std::string label = panel.log ? compact(std::pow(10.0, v)) : clean(v);
            svg << format(R"~(<line x1="%g" y1="%.1f" x2="%g" y2="%.1f" stroke="#e4e4e4"/>)~", LEFT, y, LEFT + PLOT_W,
                          y)
                << format(R"~(<text x="%g" y="%.1f" text-anchor="end" fill="#444">%s</text>)~", LEFT - 8, y + 4,
                          label.c_str())
                << "\n";
        }
        for (double m = 0; m <= x_hi + 1e-9; m += x_step) {
            const double x = x_of(m);
            svg << format(R"~(<line x1="%.1f" y1="%g" x2="%.1f" y2="%g" stroke="#e4e4e4"/>)~", x, ax.top, x,
                          ax.top + ax.height)
                << format(R"~(<text x="%.1f" y="%g" text-anchor="middle" fill="#444">%s</text>)~", x,
                          ax.top + ax.height + 18, clean(m).c_str())
                << "\n";
        }
        // The series: the band of the seeds' range first, the median line over it.
        for (std::size_t i = 0; i < r.series.size(); ++i) {
            const Band& b = bands[i][p];
            const char* colour = COLOURS[i % std::size(COLOURS)];
            if (b.minute.empty()) continue;
            std::string area, line, data;
            for (std::size_t k = 0; k < b.minute.size(); ++k)
                area += format("%.1f,%.1f ", x_of(b.minute[k]), ax.y(b.hi[k]));
            for (std::size_t k = b.minute.size(); k-- > 0;)
                area += format("%.1f,%.1f ", x_of(b.minute[k]), ax.y(b.lo[k]));
            for (std::size_t k = 0; k < b.minute.size(); ++k) {
                line += format("%.1f,%.1f ", x_of(b.minute[k]), ax.y(b.median[k]));
                if (k) data += ' ';
                data += clean(b.minute[k]);
                data += ':';
                data += clean(b.median[k]);
            }
            svg << "<polygon class=\"range\" points=\"" << area << "\" fill=\"" << colour
                << "\" fill-opacity=\"0.18\" stroke=\"none\"/>\n";
            svg << "<polyline class=\"median\" data-series=\"" << escape(r.series[i].label) << "\" data-points=\""
                << data << "\" points=\"" << line << "\" fill=\"none\" stroke=\"" << colour
                << "\" stroke-width=\"2.2\" stroke-linejoin=\"round\"/>\n";
        }
        // Frame and labels.
        svg << format(R"~(<rect x="%g" y="%g" width="%g" height="%g" fill="none" stroke="#888"/>)~", LEFT, ax.top,
                      PLOT_W, ax.height)
            << "\n";
        svg << format(R"~(<text transform="translate(%g,%g) rotate(-90)" text-anchor="middle" fill="#222">%s</text>)~",
                      LEFT - 52, ax.top + ax.height / 2, panel.title)
            << "\n";
        svg << format(R"~(<text x="%g" y="%g" text-anchor="middle" fill="#222">minutes of play</text>)~",
                      LEFT + PLOT_W / 2, ax.top + ax.height + 38)
            << "\n</g>\n";
    }

    // Legend.
    double y = TOP + 8;
    svg << "<g class=\"legend\">\n";
    for (std::size_t i = 0; i < r.series.size(); ++i, y += 22) {
        const char* colour = COLOURS[i % std::size(COLOURS)];
        svg << format(R"~(<rect x="%g" y="%g" width="26" height="12" fill="%s" fill-opacity="0.18"/>)~", LEGEND_X,
                      y - 10, colour)
            << format(R"~(<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="2.2"/>)~", LEGEND_X, y - 4,
                      LEGEND_X + 26, y - 4, colour)
            << "<text x=\"" << LEGEND_X + 34 << "\" y=\"" << y << "\">" << escape(r.series[i].label) << "</text>\n";
    }
    y += 10;
    const bool seeds = r.seed_first != r.seed_last;
    for (const char* note : {seeds ? "line: median of the seeds" : "line: the run", seeds ? "band: their range" : ""}) {
        if (!*note) continue;
        svg << format(R"~(<text x="%g" y="%g" fill="#555" font-size="12">%s</text>)~", LEGEND_X, y, note) << "\n";
        y += 18;
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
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
    h << plot_svg(r);

    const bool several = r.seed_first != r.seed_last;
    h << "<h2>Milestones</h2>\n<p>Minutes of play at which each was first reached"
      << (several ? " (the median, and p10 .. p90, of the seeds)" : "") << "; - not reached.</p>\n<div class=\"tables\">\n";
    // The same rows in every table, so that they read across.
    std::vector<const Series*> every;
    for (const auto& s : r.series) every.push_back(&s);
    const std::vector<MilestonePick> rows = shown_milestones(r, every);
    for (std::size_t c = 0; c < r.combinations.size(); ++c) {
        std::vector<const Series*> cols;
        for (const auto& s : r.series)
            if (s.combination == c) cols.push_back(&s);
        const std::string caption = combination_text(r.combinations[c]);
        h << "<table>\n<caption>" << escape(caption.empty() ? "the tuning below" : caption)
          << "</caption>\n<tr><th>milestone</th>";
        for (const Series* s : cols) h << "<th>" << escape(s->bot) << "</th>";
        h << "</tr>\n";
        for (const MilestonePick& id : rows) {
            h << "<tr><td>" << escape(milestone_name(id)) << "</td>";
            for (const Series* s : cols) h << "<td>" << spread_cell(minutes_of(*s, id)) << "</td>";
            h << "</tr>\n";
        }
        h << "<tr><td>cash per hour over the last 10 minutes</td>";
        for (const Series* s : cols) h << "<td>" << format("%.0f", median(s->cash_per_hour)) << "</td>";
        h << "</tr>\n<tr><td>cash per hour over the whole run</td>";
        for (const Series* s : cols) h << "<td>" << format("%.0f", median_average(*s)) << "</td>";
        h << "</tr>\n</table>\n";
    }
    h << "</div>\n";

    h << "<h2>Tuning</h2>\n<p>"
      << (r.tuning_file.empty() ? std::string("The defaults") : "The values of " + escape(r.tuning_file))
      << (r.sweep.empty() ? "" : ", with the swept keys marked") << "; a value that is not the default in bold.</p>\n";
    h << "<table>\n<tr><th>key</th><th>value</th><th>default</th></tr>\n";
    for (const auto& [key, def] : tuning_defaults()) {
        std::string value = r.tuning.contains(key) ? clean(r.tuning[key].get<double>()) : clean(def);
        bool swept = false;
        for (const auto& k : r.sweep)
            if (k.key == key) {
                swept = true;
                value.clear();
                for (double v : k.values) value += (value.empty() ? "" : ", ") + clean(v);
            }
        const bool changed = !swept && value != clean(def);
        h << "<tr" << (swept ? " class=\"swept\"" : "") << "><td>" << key << "</td><td>" << (changed ? "<b>" : "")
          << value << (changed ? "</b>" : "") << "</td><td>" << clean(def) << "</td></tr>\n";
    }
    h << "</table>\n</body>\n</html>\n";
    return h.str();
}

}  // namespace sim
