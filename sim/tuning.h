// Tuning files and values as the simulator takes them: every key, value and range checked against
// the game's own tuning table (core/incremental_logic) before any run, and that table printed for
// the people who write the files.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// A tuning file holds a few dozen keys; one far larger is not one.
inline constexpr std::size_t MAX_TUNING_BYTES = 1u << 20;

// "" when `value` may be given for `key`, else why not, naming the key.
std::string tuning_value_error(const std::string& key, double value);
// The file's values (a JSON object of tuning keys and numbers), or nothing with `error` naming the
// key at fault (or saying the file is not JSON).
std::optional<nlohmann::json> read_tuning_file(const std::string& file, std::string& error);
// The tuning keys with their defaults, allowed values and what each does, one a line.
std::string tuning_list_text();
// Every tuning key with its default, in the table's order.
std::vector<std::pair<std::string, double>> tuning_defaults();

}  // namespace sim
