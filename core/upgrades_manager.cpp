/*
 * Prices the upgrade rows and carries out purchases. A row number picks an entry of the table,
 * whose member pointers lead to the level field and the formulas in incremental_logic. Prices go
 * through a kept result there, so the menu and a purchase asking for the same row and level get
 * the same figure.
 */
#include "core/upgrades_manager.h"
#include <cmath>
#include <limits>
#include "core/game_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/save_package.h"

namespace core {

static_assert(
    [] {
        for (std::size_t i = 0; i < UPGRADE_ROWS.size(); ++i)
            if (UPGRADE_ROWS[i].row != int(i) + 1) return false;
        return true;
    }(),
    "UPGRADE_ROWS lists rows 1 to 5 in order");

const UpgradeRow* upgrade_row(int row) {
    if (row < 1 || row > int(UPGRADE_ROWS.size())) return nullptr;
    // Row 1 is index 0; the static_assert above keeps this lookup right when rows are edited.
    return &UPGRADE_ROWS[std::size_t(row - 1)];
}

CostValue upgrades_manager::getCostValue(const incremental_logic& l, int row, int level) {
    const UpgradeRow* u = upgrade_row(row);
    if (!u) return {std::numeric_limits<float>::infinity(), 0.f};
    incremental_logic::KeptCost& kept = l.kept_cost(row, level);
    // The level is compared as well, since a slot may hold the result for another level.
    if (!kept.held || kept.level != level) {
        // The price is computed before the value.
        kept.cost = std::floor((l.*u->cost)(level));
        kept.value = (l.*u->value)(level);
        kept.level = level;
        kept.held = true;
    }
    return {kept.cost, kept.value};
}

upgrades_manager::Purchase upgrades_manager::buy(int row) {
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    const UpgradeRow* u = upgrade_row(row);
    if (!u || !gm || !il) return Purchase::nothing_to_buy;
    std::int32_t* level = &(il->*u->level);
    if (u->at_max(*level)) return Purchase::nothing_to_buy;
    const float price = getCostValue(row, next_level(*level)).cost;
    // Decided before spending, which changes the cash it compares with; a price equal to the cash
    // is paid.
    const bool paid = price <= gm->current_cash;
    gm->spend_cash(price);
    if (!paid) return Purchase::not_paid;
    engine().audio().play(engine::Sound::purchase);
    *level = next_level(*level);
    services::request_save();
    return Purchase::paid;
}

CostValue upgrades_manager::getCostValue(int row, int level) const {
    // An infinite price is more than any finite cash, so nothing looks affordable.
    if (!incremental_logic::instance()) {
        engine::log_error("UPGRADES: no incremental_logic in the scene; nothing is for sale");
        return {std::numeric_limits<float>::infinity(), 0.f};
    }
    return getCostValue(*incremental_logic::instance(), row, level);
}

}  // namespace core
