#include "sim/tuning.h"
#include "engine/files.h"

namespace sim {

std::string tuning_value_error(const std::string&, double) { return ""; }

std::optional<nlohmann::json> read_tuning_file(const std::string& file, std::string& error) {
    auto text = engine::read_file(file);
    if (!text) {
        error = "cannot be read";
        return std::nullopt;
    }
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        error = "is not a JSON object of tuning keys and values";
        return std::nullopt;
    }
    return j;
}

std::string tuning_list_text() { return ""; }
std::vector<std::pair<std::string, double>> tuning_defaults() { return {}; }

}  // namespace sim
