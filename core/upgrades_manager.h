// upgrades_manager: maps an upgrade row (1 power, 2 stamina, 3 stamina recovery, 4 lock-in
// multiplier, 5 lock-in probability) and a level to the price and value the upgrade menu shows,
// from the formulas of incremental_logic.
#pragma once
#include "engine/component.h"

namespace core {

class incremental_logic;

struct CostValue {
    float cost;   // price, rounded down to a whole number
    float value;  // the row's value at that level
};

class upgrades_manager : public engine::Component, public engine::Singleton<upgrades_manager> {
public:
    // Any row outside 1 to 5 gives (positive infinity, 0). Uses the registered incremental_logic.
    CostValue getCostValue(int row, int level) const;
    static CostValue getCostValue(const incremental_logic& logic, int row, int level);

    void on_created() override { register_instance(this); }
    const char* kind() const override { return "upgrades_manager"; }
};

}  // namespace core
