// Two tunings side by side: `sim diff REPORT_A REPORT_B` pairs the simulations of two reports (the
// same bot and seed, in the order they ran) and gives, per bot and milestone, the minute under A,
// under B, and B - A taken seed by seed (median and p10–p90, in minutes and in percent of A).
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include "sim/milestone_names.h"

namespace sim {

// The p-th quantile (0 to 1) of the values, by linear interpolation between neighbours; NaN for none.
double quantile(std::vector<double> values, double p);

// The comparison as a table for the terminal (csv false) or as CSV, over the milestones `chosen`
// (none: the first purchase and every milestone either report reached). `error` says why when the
// reports cannot be paired (then "" is returned).
std::string compare_reports(const nlohmann::json& a, const nlohmann::json& b, bool csv, std::string& error,
                            const std::vector<MilestonePick>& chosen = {});

// The `sim diff` command: arguments after "diff".
int diff_command(const std::vector<std::string>& args);

}  // namespace sim
