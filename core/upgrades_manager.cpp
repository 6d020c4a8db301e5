#include "core/upgrades_manager.h"
#include <cmath>
#include <limits>
#include "core/incremental_logic.h"
#include "engine/log.h"

namespace core {

CostValue upgrades_manager::getCostValue(const incremental_logic& l, int row, int level) {
    // The price is computed before the value.
    switch (row) {
        case 1: {
            float c = std::floor(l.get_up_pow_cost(level));
            return {c, l.get_p_value(level)};
        }
        case 2: {
            float c = std::floor(l.get_stamina_cost(level));
            return {c, l.get_stamina_max(level)};
        }
        case 3: {
            float c = std::floor(l.get_stamina_reg_cost(level));
            return {c, l.get_stamina_regen(level)};
        }
        case 4: {
            float c = std::floor(l.get_boost_mult_cost(level));
            return {c, l.get_boost_mult(level)};
        }
        case 5: {
            float c = std::floor(l.get_boost_prob_cost(level));
            return {c, l.get_boost_prob(level)};
        }
        default: return {std::numeric_limits<float>::infinity(), 0.f};
    }
}

CostValue upgrades_manager::getCostValue(int row, int level) const {
    if (!incremental_logic::instance) {
        engine::log_error("UPGRADES: no incremental_logic in the scene; nothing is for sale");
        return {std::numeric_limits<float>::infinity(), 0.f};
    }
    return getCostValue(*incremental_logic::instance, row, level);
}

}  // namespace core
