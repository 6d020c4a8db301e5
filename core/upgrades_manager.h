// upgrades_manager: maps an upgrade row and a level to the price and value the upgrade menu shows,
// from the formulas of incremental_logic. The five rows are one table, UPGRADE_ROWS, that the
// menu, the purchase, the prices and the bots read.
#pragma once
#include <array>
#include <limits>
#include <cstdint>
#include <string>
#include "core/incremental_logic.h"
#include "engine/component.h"

namespace core {

// How a row shows its value now and after the purchase.
enum class UpgradeFormat {
    whole,       // rounded to whole numbers: "100 -> 348"
    multiplier,  // two decimals and "x": "1.55x -> 1.60x"
    percent,     // times 100, whole, and "%": "10% -> 20%"
};

// Player level from which the gated rows are on the menu.
inline constexpr float UPGRADE_GATE_LEVEL = 4.f;

struct UpgradeRow {
    int row;            // 1 to 5: getCostValue's row and the row's child index under "upgrades.list"
    const char* title;  // followed by the level a purchase reaches
    const char* name;   // the title without " LV.", as the goal line and the hints name the row
    const char* what;   // one line on what it does, under the title
    std::int32_t incremental_logic::*level;        // 1 and up
    float (incremental_logic::*cost)(int) const;   // the price at a level, before rounding down
    float (incremental_logic::*value)(int) const;  // what the row gives at a level
    UpgradeFormat format;
    bool gated;  // on the menu only from UPGRADE_GATE_LEVEL
    std::int32_t max_level = 0;  // the last level worth buying (the row then says "max"); 0: none

    bool shown_at(double player_level) const { return !(gated && player_level < UPGRADE_GATE_LEVEL); }
    bool at_max(std::int32_t level) const { return max_level > 0 && level >= max_level; }
};

// Row, title, name, what it does, level field, price, value, value form, gated, last level.
inline constexpr std::array<UpgradeRow, 5> UPGRADE_ROWS = {{
    {1, "POWER LV.", "POWER", "lifts faster", &incremental_logic::lvl_power, &incremental_logic::get_up_pow_cost,
     &incremental_logic::get_p_value, UpgradeFormat::whole, false},
    {2, "STAMINA LV.", "STAMINA", "tap longer before tiring", &incremental_logic::lvl_stamina, &incremental_logic::get_stamina_cost,
     &incremental_logic::get_stamina_max, UpgradeFormat::whole, false},
    {3, "STAMINA RECOVERY LV.", "STAMINA RECOVERY", "stamina comes back faster", &incremental_logic::lvl_stamina_reg, &incremental_logic::get_stamina_reg_cost,
     &incremental_logic::get_stamina_regen, UpgradeFormat::whole, false},
    {4, "LOCK IN MULTIPLIER LV.", "LOCK IN MULTIPLIER", "faster while locked in", &incremental_logic::lvl_boost_mult, &incremental_logic::get_boost_mult_cost,
     &incremental_logic::get_boost_mult, UpgradeFormat::multiplier, true},
    {5, "LOCK IN PROBABILITY LV.", "LOCK IN PROBABILITY", "locks in more often", &incremental_logic::lvl_boost_prob, &incremental_logic::get_boost_prob_cost,
     &incremental_logic::get_boost_prob, UpgradeFormat::percent, true, incremental_logic::BOOST_PROB_MAX_LEVEL},
}};

// The row numbered `row`; nullptr outside 1 to 5.
const UpgradeRow* upgrade_row(int row);

struct CostValue {
    float cost;   // price, rounded down to a whole number
    float value;  // the row's value at that level
};

// The level after `l`, which no + 1 may carry past INT_MAX (a restored level is far below it).
constexpr int next_level(int l) { return l < std::numeric_limits<int>::max() ? l + 1 : l; }

class upgrades_manager : public engine::Component, public engine::Singleton<upgrades_manager> {
public:
    // Any row outside 1 to 5 gives (positive infinity, 0). Uses the registered incremental_logic.
    CostValue getCostValue(int row, int level) const;
    static CostValue getCostValue(const incremental_logic& logic, int row, int level);

    // A purchase of row `row` (1 to 5): its price is spent (spend_cash takes only what is there)
    // and the level rises only if it was paid, so two presses in one frame, before the button is
    // refreshed, never give the second level for free. A row at its last useful level, or no such
    // row, buys nothing.
    enum class Purchase { paid, not_paid, nothing_to_buy };
    Purchase buy(int row);

    void on_created() override { register_instance(this); }
    const char* kind() const override { return "upgrades_manager"; }
};

}  // namespace core
