// incremental_logic: the game's economy. Five upgrade levels, the current load, the repetitions per
// set and 25 tuning parameters, from which every reward, price, stamina figure and lift speed is
// computed in single precision. The 26 tuning values come from the remote-configuration client
// (defaults registered at creation, remote values after a fetch and activation); their keys,
// defaults, allowed ranges and meanings are one table, tuning_keys() in incremental_logic.cpp.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include "core/loads.h"
#include "engine/component.h"
#include "services/fields.h"
#include "services/remote_config.h"
#include "services/task.h"

namespace services {
template <typename T>
struct SaveMember;
}  // namespace services

namespace core {

// The values a tuning key allows: finite, from `lo` to `hi`, and whole numbers only where `whole`.
// `above_lo` refuses lo itself, for what the formulas divide by, count to or scale with.
struct TuningRange {
    double lo, hi;
    bool above_lo;
    bool whole;

    bool allows(double v) const;
    std::string words() const;  // "above 0 and at most 1000000", "a whole number from 1 to 1000"
};

class incremental_logic : public engine::Component, public engine::Singleton<incremental_logic> {
public:
    static constexpr float RAGE_POWER_FACTOR = 3.33f;    // rage multiplies the power by this
    static constexpr float GOLD_REPS_PER_LOAD = 7.f;     // repetitions of a gold rush that weigh as one load
    static constexpr int GOLD_REPS_PER_CASH_STEP = 5;    // each 5 repetitions of a rush pay one load's factor more
    static constexpr float CHALLENGE_PRIZE_SETS = 10.f;  // a challenge's prize, in set rewards
    static constexpr float BOOST_PROB_PER_LEVEL = 0.1f;  // chance of a boost draw per level
    // The level at which every draw locks in: a level past it would add nothing.
    static constexpr std::int32_t BOOST_PROB_MAX_LEVEL = 10;
    static_assert(float(BOOST_PROB_MAX_LEVEL) * BOOST_PROB_PER_LEVEL >= 1.f &&
                  float(BOOST_PROB_MAX_LEVEL - 1) * BOOST_PROB_PER_LEVEL < 1.f);

    incremental_logic();  // the tuning parameters at their defaults

    // Upgrade levels (1 and up; only the menus and the saved game change them) and the load index.
    std::int32_t lvl_power = 1;
    std::int32_t lvl_stamina = 1;
    std::int32_t lvl_stamina_reg = 1;
    std::int32_t lvl_boost_mult = 1;
    std::int32_t lvl_boost_prob = 1;
    std::int32_t current_load_level = 0;  // 0 = the lightest load, to LAST_LOAD (core/loads.h)
    // 0 until the tuning values are first applied (default 10).
    std::int32_t reps_per_set = 0;

    float get_p_value(int level) const;
    float get_l_value_gold(float rep_num) const;
    // Playback speed factor of the lift: taps per second against power and heaviness.
    float get_anim_speed() const;
    float get_set_reward() const;
    float get_set_reward_challenge() const { return get_set_reward_challenge(current_load_level); }
    float get_set_reward_challenge(int load_level) const;  // the prize of the challenge of that load
    // Cash for a gold rush of rep_num repetitions.
    float get_rep_reward_gold(float rep_num) const;
    float get_stamina_max(int level) const;
    float get_stamina_regen(int level) const;  // stamina per second
    float get_stamina_tap_spend() const;
    float get_boost_mult(int level) const;
    float get_boost_prob(int level) const;  // chance per roll; above 1 from level 11
    float get_up_pow_cost(int level) const;
    float get_stamina_cost(int level) const;
    float get_stamina_reg_cost(int level) const;
    float get_boost_mult_cost(int level) const;
    float get_boost_prob_cost(int level) const;

    // One row per tuning key, in registration order (which is also the order of reading back): the
    // default registered with the remote-configuration client, which is also the field's value
    // until tuning is first applied, the values a remote value may take, and what the key does.
    struct TuningKey {
        const char* key;
        services::DefaultValue default_value;
        float incremental_logic::*field;  // null for reps_per_set, the one integer (0 until applied)
        TuningRange range;
        const char* what;
    };
    static std::span<const TuningKey> tuning_keys();
    static const TuningKey* tuning_key(std::string_view key);  // nullptr for no such key
    // "" when `value` may be used for `key`, else the rule it breaks, in words.
    static std::string tuning_check(std::string_view key, double value);

    // Asks the client for remote values; FetchComplete runs on the main loop when they arrive.
    // Returns the task of that continuation.
    services::Task FetchDataAsync();
    // Copies the client's current value of every tuning key into its field.
    void setValuesFromRemoteConfig();

    void on_created() override;
    void on_destroy() override;
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

    // A row's price and value at a level, as upgrades_manager::getCostValue last computed them: the
    // HUD and the bots ask for each row's level and the next every frame. The slot for that row (1
    // to 5) and level; `held` and its `level` say whether it holds them. Forgotten when the tuning changes.
    struct KeptCost {
        bool held = false;
        std::int32_t level = 0;
        float cost = 0.f, value = 0.f;
    };
    KeptCost& kept_cost(int row, int level) const { return kept_costs_[std::size_t(row - 1)][std::size_t(level & 1)]; }

private:
    mutable std::array<std::array<KeptCost, 2>, 5> kept_costs_{};
    // std::pow of the formulas, kept by its two operands' bits: the stamina, the lift's speed and
    // the HUD ask for the same few powers every frame.
    struct KeptPow {
        bool held = false;
        std::uint32_t base = 0, exponent = 0;
        float result = 0.f;
    };
    mutable std::array<KeptPow, 16> kept_pows_{};
    float kept_pow(float base, float exponent) const;
    float get_l_value(int level) const;
    void InitDefaultValues();
    void FetchComplete(const services::Task& fetchTask);

    // The tuning parameters, named as their keys; the constructor sets them from the table.
    float click_demult_factor, p_factor, p_mult, l_factor, l_mult;  // the lift's speed
    float set_cash_factor, set_cash_mult;                           // a set's cash
    float stamina_factor, stamina_mult, stamina_regen_factor, stamina_regen_mult, stamina_tap_factor, stamina_tap_mult;
    float boost_mult_base, boost_mult_add;
    // Upgrade prices.
    float up_p_factor, up_p_mult, up_stam_factor, up_stam_mult, up_stam_regen_factor, up_stam_regen_mult,
        up_boost_mult_factor, up_boost_mult_mult, up_boost_prob_factor, up_boost_prob_mult;

public:
    static constexpr const char* KIND = "incremental_logic";
    // Saved after "instance" (saved_instance), then only dumped beside the tuning parameters. Not
    // saved: the 25 tuning parameters and reps_per_set; remote tuning supplies them every run.
    static constexpr std::tuple FIELDS{
        services::saved("lvl_power", &incremental_logic::lvl_power, 1, services::MAX_SAVED_COUNT),
        services::saved("lvl_stamina", &incremental_logic::lvl_stamina, 1, services::MAX_SAVED_COUNT),
        services::saved("lvl_stamina_reg", &incremental_logic::lvl_stamina_reg, 1, services::MAX_SAVED_COUNT),
        services::saved("lvl_boost_mult", &incremental_logic::lvl_boost_mult, 1, services::MAX_SAVED_COUNT),
        services::saved("lvl_boost_prob", &incremental_logic::lvl_boost_prob, 1, services::MAX_SAVED_COUNT),
        services::saved("current_load_level", &incremental_logic::current_load_level, 0, LAST_LOAD),
        services::dumped("reps_per_set", &incremental_logic::reps_per_set),
    };
    // "instance", saved first: a reference to the registered component, which a stored reference
    // to a live incremental_logic replaces.
    static services::SaveMember<incremental_logic> saved_instance();
};

}  // namespace core
