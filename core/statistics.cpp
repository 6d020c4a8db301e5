/*
 * Adds each frame's time to the play time and raises the highest level when the player passes it.
 */
#include "core/statistics.h"
#include <cmath>
#include <nlohmann/json.hpp>
#include "core/game_manager.h"

namespace core {

void statistics::on_update() {
    time_played += delta_time();
    if (auto* gm = game_manager::instance()) {
        // Level 7.9 counts as 7; a NaN fails both comparisons and changes nothing.
        const double level = std::floor(gm->current_level);
        if (level > double(highest_level) && level < double(INT32_MAX)) highest_level = std::int32_t(level);
    }
}

void statistics::write_fields(nlohmann::json& out) const { services::dump_fields(FIELDS, *this, out); }

}  // namespace core
