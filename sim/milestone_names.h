// Milestones as a designer names them in tables and plots: "first purchase" (the first upgrade
// bought, of any row), "level 10", "POWER 2" (an upgrade row as the menu names it, at the level a
// purchase reached), "load 30Kg plates" (a load as the game shows it), "challenge 3" (the third
// won) and "first gold rush". The JSON report keeps its own keys (milestone_kinds); these names
// are read from them, so older reports read the same way.
#pragma once
#include <cstddef>
#include <limits>
#include <string>
#include <vector>
#include "sim/simulator.h"

namespace sim {

struct MilestonePick {
    // `kind` for "first purchase": read from every upgrade row's first purchase.
    static constexpr std::size_t FIRST_PURCHASE = std::numeric_limits<std::size_t>::max();
    std::size_t kind = 0;  // index into milestone_kinds(), or FIRST_PURCHASE
    int number = 0;
    auto operator<=>(const MilestonePick&) const = default;
};

std::string milestone_name(const MilestonePick& p);
// The minute of play at which the run first reached it; NaN if it never did.
double minute_of(const Milestones& m, const MilestonePick& p);
// A report entry's "milestones" object, as the run kept it.
Milestones milestones_from_json(const nlohmann::json& j);

// "first purchase,level 10,challenge 3,load 30Kg plates": names separated by commas, in the order
// given, letters' case aside. On failure, `error` says which name is not one and what names are.
bool parse_milestones(const std::string& text, std::vector<MilestonePick>& out, std::string& error);

// The short set shown when none is chosen: the first purchase, levels 5, 10 and 20, each challenge
// won and the first gold rush, those that any of the runs reached.
std::vector<MilestonePick> default_milestones(const std::vector<const Milestones*>& runs);

// A table's cell for the minutes of several runs: "12.34" for one run, "12.34 (10.10 .. 15.00)",
// the median with p10 .. p90 (linear interpolation), for several; a run that never got there counts
// as later than any, and a figure among those reads "-" ("not reached (k of n)" for the median);
// "-" when none got there.
std::string spread_cell(const std::vector<double>& minutes);

}  // namespace sim
