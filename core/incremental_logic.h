// incremental_logic: the game's economy. Five upgrade levels, the current load, the repetitions per
// set and 25 tuning parameters, from which every reward, price, stamina figure and lift speed is
// computed in single precision. The 26 tuning values come from the remote-configuration client
// (defaults registered at creation, remote values after a fetch and activation).
#pragma once
#include <cstdint>
#include "engine/component.h"
#include "services/task.h"

namespace core {

class incremental_logic : public engine::Component, public engine::Singleton<incremental_logic> {
public:
    // Upgrade levels (1 and up; only the menus and the saved game change them) and the load index.
    std::int32_t lvl_power = 1;
    std::int32_t lvl_stamina = 1;
    std::int32_t lvl_stamina_reg = 1;
    std::int32_t lvl_boost_mult = 1;
    std::int32_t lvl_boost_prob = 1;
    std::int32_t current_load_level = 0;  // 0 = the lightest load
    // 0 until the tuning values are first applied (default 10).
    std::int32_t reps_per_set = 0;

    float get_p_value(int level) const;
    float get_l_value_gold(float rep_num) const;
    // Playback speed factor of the lift: taps per second against power and heaviness.
    float get_anim_speed() const;
    float get_set_reward() const;
    float get_set_reward_challenge() const;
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

    // Asks the client for remote values; FetchComplete runs on the main loop when they arrive.
    // Returns the task of that continuation.
    services::Task FetchDataAsync();
    // Copies the client's current value of every tuning key into its field.
    void setValuesFromRemoteConfig();

    void on_created() override;
    void on_destroy() override;
    const char* kind() const override { return "incremental_logic"; }
    void write_fields(nlohmann::json& out) const override;

private:
    struct TuningKey;
    static const TuningKey* tuning_keys(std::size_t& count);

    float get_l_value(int level) const;
    void InitDefaultValues();
    void FetchComplete(const services::Task& fetchTask);

    float boost_mult_add = 0.05f;
    float boost_mult_base = 1.5f;
    float click_demult_factor = 11.f;
    float l_factor = 1.8f;
    float l_mult = 0.5555556f;
    float p_factor = 1.01f;
    float p_mult = 1.f;
    float set_cash_factor = 4.f;
    float set_cash_mult = 5.f;
    float stamina_factor = 1.8f;
    float stamina_mult = 100.f;
    float stamina_regen_factor = 1.8f;
    float stamina_regen_mult = 2.5f;
    float stamina_tap_factor = 1.8f;
    float stamina_tap_mult = 1.f;
    float up_boost_mult_factor = 3.3f;
    float up_boost_mult_mult = 10000.f;
    float up_boost_prob_factor = 4.f;
    float up_boost_prob_mult = 10000.f;
    float up_p_factor = 2.8f;
    float up_p_mult = 10.f;
    float up_stam_factor = 2.9f;
    float up_stam_mult = 40.f;
    float up_stam_regen_factor = 3.f;
    float up_stam_regen_mult = 200.f;
};

}  // namespace core
