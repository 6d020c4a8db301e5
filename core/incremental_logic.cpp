/*
 * Turns upgrade levels, the load and the tuning parameters into the prices, rewards, stamina
 * figures and lift speed of the game. One static table drives all tuning: the constructor fills
 * the fields from it, InitDefaultValues registers its defaults, and setValuesFromRemoteConfig
 * copies the client's values back through it. That copy runs on the main thread, once after the
 * defaults are set and again after a successful fetch has been activated. The formulas are const,
 * yet they write to a small cache of powers as they go. The lift speed also reads the tap_manager
 * and game_manager singletons.
 */
#include "core/incremental_logic.h"
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>
#include <variant>
#include <nlohmann/json.hpp>
#include "core/game_manager.h"
#include "core/tap_manager.h"
#include "engine/log.h"
#include "engine/object.h"
#include "services/remote_config.h"
#include "services/save_package.h"

namespace core {

// --- the tuning keys ---

bool TuningRange::allows(double v) const {
    // NaN and infinities go first, so that the comparisons below only meet ordinary numbers.
    if (!std::isfinite(v)) return false;
    if (whole) return v <= hi && v >= lo && !(above_lo && v == lo) && v == std::floor(v);
    // The bounds hold for the float the game keeps: 1e-300 is above 0 but its float is 0, and a
    // denormal float is no usable scale either.
    const float f = float(v);
    // A value such as 1e300 is a finite double but no finite float, so the test is repeated after
    // the conversion. Zero passes here and is left to the bounds.
    if (!std::isfinite(f) || (f != 0.f && !std::isnormal(f))) return false;
    // Because the rounded float is compared, 1000000.01 fits a range ending at 1e6: its nearest
    // float is exactly 1000000.
    return !(double(f) > hi || double(f) < lo || (above_lo && double(f) == lo));
}

std::string TuningRange::words() const {
    auto num = [](double d) {
        char buf[32];
        // Ten significant digits print the largest bound, 1e9, as 1000000000; the six of a plain
        // %g would give 1e+09.
        std::snprintf(buf, sizeof buf, "%.10g", d);
        return std::string(buf);
    };
    // With lo itself refused, the first whole number allowed is lo + 1, which holds only while lo
    // is whole.
    if (whole) return "a whole number from " + num(above_lo ? lo + 1 : lo) + " to " + num(hi);
    return (above_lo ? "above " : "from ") + num(lo) + (above_lo ? " and at most " : " to ") + num(hi);
}

namespace {
// The kinds of tuning value, and what they may be. A scale or a divisor at 0 stops the lift, the
// pay or the regeneration, or divides by zero; a base of a power of the load must be above 0
// (a negative one is not a number at a fractional power); a curve's exponent may be 0 (a flat
// curve) but not negative. The upper ends keep every figure of the game well within a float; the
// lower ends of the scales keep the lift, the pay and the bar within it too, and a price below one
// cash is a free upgrade.
constexpr TuningRange EXPONENT{0, 10, false, false};
constexpr TuningRange SCALE{0.001, 1e6, false, false};
constexpr TuningRange PRICE_SCALE{1, 1e9, false, false};
// A base between 0 and 1 is accepted too, and then the figure shrinks with each heavier load
// instead of growing.
constexpr TuningRange LOAD_BASE{0, 100, true, false};
constexpr TuningRange ADDED{0, 10, false, false};
constexpr TuningRange COUNT{0, 1000, true, true};
}  // namespace

std::span<const incremental_logic::TuningKey> incremental_logic::tuning_keys() {
    using L = incremental_logic;
    using I = std::int32_t;
    // Built once and kept for the whole run, so the span and the row pointers handed out stay
    // valid. A row with a null field is taken to be reps_per_set wherever the table is applied, so
    // any further integer parameter would need a case of its own there.
    static const TuningKey keys[] = {
        {"up_p_factor", 2.8, &L::up_p_factor, EXPONENT, "exponent of the power upgrade's price"},
        {"up_p_mult", I(10), &L::up_p_mult, PRICE_SCALE, "price of the power upgrade at level 1"},
        {"stamina_factor", 1.8, &L::stamina_factor, EXPONENT, "exponent of the maximum stamina"},
        {"stamina_mult", I(100), &L::stamina_mult, SCALE, "maximum stamina at level 1 (the bar divides by it)"},
        {"up_stam_factor", 2.9, &L::up_stam_factor, EXPONENT, "exponent of the stamina upgrade's price"},
        {"up_stam_mult", I(40), &L::up_stam_mult, PRICE_SCALE, "price of the stamina upgrade at level 1"},
        {"stamina_regen_factor", 1.8, &L::stamina_regen_factor, EXPONENT, "exponent of the stamina recovery"},
        {"stamina_regen_mult", 2.5, &L::stamina_regen_mult, SCALE, "stamina recovered per second at level 1"},
        {"up_stam_regen_factor", I(3), &L::up_stam_regen_factor, EXPONENT,
         "exponent of the stamina recovery upgrade's price"},
        {"up_stam_regen_mult", I(200), &L::up_stam_regen_mult, PRICE_SCALE,
         "price of the stamina recovery upgrade at level 1"},
        {"boost_mult_base", 1.5, &L::boost_mult_base, SCALE, "lift speed factor while locked in, before upgrades"},
        {"boost_mult_add", 0.05, &L::boost_mult_add, ADDED, "lock-in speed factor added per upgrade level"},
        {"up_boost_mult_factor", 3.3, &L::up_boost_mult_factor, EXPONENT,
         "exponent of the lock-in multiplier upgrade's price"},
        {"up_boost_mult_mult", I(10000), &L::up_boost_mult_mult, PRICE_SCALE,
         "price of the lock-in multiplier upgrade at level 1"},
        {"up_boost_prob_factor", I(4), &L::up_boost_prob_factor, EXPONENT,
         "exponent of the lock-in probability upgrade's price"},
        {"up_boost_prob_mult", I(10000), &L::up_boost_prob_mult, PRICE_SCALE,
         "price of the lock-in probability upgrade at level 1"},
        {"stamina_tap_factor", 1.8, &L::stamina_tap_factor, LOAD_BASE, "stamina per tap grows by this per load"},
        {"stamina_tap_mult", I(1), &L::stamina_tap_mult, SCALE, "stamina per tap at the first load"},
        {"set_cash_factor", I(4), &L::set_cash_factor, LOAD_BASE, "cash per set grows by this per load"},
        {"set_cash_mult", I(5), &L::set_cash_mult, SCALE, "cash per set at the first load"},
        {"click_demult_factor", I(11), &L::click_demult_factor, SCALE, "divides the tap rate in the lift speed"},
        {"p_factor", 1.01, &L::p_factor, EXPONENT, "exponent of the power curve"},
        {"p_mult", I(1), &L::p_mult, SCALE, "power at level 1"},
        {"l_factor", 1.8, &L::l_factor, LOAD_BASE, "heaviness grows by this per load"},
        // Not 5/9 as a double, but the same float.
        {"l_mult", 0.5555555556, &L::l_mult, SCALE, "heaviness of the first load (the lift speed divides by it)"},
        {"reps_per_set", I(10), nullptr, COUNT, "repetitions that make a set"},
    };
    return keys;
}

// A linear scan over the table; the pointer returned is to the static row and must not be freed.
const incremental_logic::TuningKey* incremental_logic::tuning_key(std::string_view key) {
    for (const TuningKey& k : tuning_keys())
        if (key == k.key) return &k;
    return nullptr;
}

// An unknown key also gives "", so an empty answer does not prove that the key exists.
std::string incremental_logic::tuning_check(std::string_view key, double value) {
    const TuningKey* k = tuning_key(key);
    if (!k || k->range.allows(value)) return "";
    return k->range.words();
}

incremental_logic::incremental_logic() {
    // The float parameters have no initialisers in the class, so each one needs its row here or it
    // would start indeterminate. reps_per_set has no field pointer and keeps its 0.
    for (const TuningKey& k : tuning_keys())
        if (k.field) this->*k.field = std::visit([](auto v) { return float(v); }, k.default_value);
}

// --- formulas: single precision throughout, float(level) before use ---

float incremental_logic::kept_pow(float base, float exponent) const {
    // The operands are compared as bit patterns, which makes a hit exact: a NaN matches itself,
    // and 0 and -0 are held as different operands.
    std::uint32_t b, e;
    std::memcpy(&b, &base, sizeof b);
    std::memcpy(&e, &exponent, sizeof e);
    // The shift by 28 leaves the top four bits of the hash, a slot from 0 to 15, which matches the
    // size of kept_pows_. Changing that size means changing the shift.
    KeptPow& k = kept_pows_[((b * 0x9e3779b1u) ^ (e * 0x85ebca6bu)) >> 28];
    // Two pairs that share a slot simply evict each other, which costs time but never gives a
    // wrong result. Since the operands are the key, new tuning values need no clearing of this
    // cache.
    if (!k.held || k.base != b || k.exponent != e) k = {true, b, e, std::pow(base, exponent)};
    return k.result;
}

// Levels start at 1, and 1 to any power is 1, so p_mult alone is the power at level 1. The other
// level curves below work the same way.
float incremental_logic::get_p_value(int level) const { return kept_pow(float(level), p_factor) * p_mult; }
// Here the load is the exponent, not the base, so load 0 weighs l_mult. With the defaults, loads
// 0, 1 and 2 weigh about 0.556, 1 and 1.8.
float incremental_logic::get_l_value(int level) const { return kept_pow(l_factor, float(level)) * l_mult; }
// The exponent is fractional, so the weight climbs smoothly: 7 repetitions weigh as load 1, 14 as
// load 2.
float incremental_logic::get_l_value_gold(float rep_num) const {
    return kept_pow(l_factor, rep_num / GOLD_REPS_PER_LOAD) * l_mult;
}
float incremental_logic::get_stamina_max(int level) const {
    return kept_pow(float(level), stamina_factor) * stamina_mult;
}
float incremental_logic::get_stamina_regen(int level) const {
    return kept_pow(float(level), stamina_regen_factor) * stamina_regen_mult;
}
// With the defaults, level 1 costs 10 and level 2 costs 10 x 2^2.8, about 69.6.
float incremental_logic::get_up_pow_cost(int level) const { return kept_pow(float(level), up_p_factor) * up_p_mult; }
float incremental_logic::get_stamina_cost(int level) const {
    return kept_pow(float(level), up_stam_factor) * up_stam_mult;
}
float incremental_logic::get_stamina_reg_cost(int level) const {
    return kept_pow(float(level), up_stam_regen_factor) * up_stam_regen_mult;
}
float incremental_logic::get_boost_mult_cost(int level) const {
    return kept_pow(float(level), up_boost_mult_factor) * up_boost_mult_mult;
}
float incremental_logic::get_boost_prob_cost(int level) const {
    return kept_pow(float(level), up_boost_prob_factor) * up_boost_prob_mult;
}

// With the defaults this is 5 x 4^load: 5, 20 and 80 for loads 0, 1 and 2.
float incremental_logic::get_set_reward() const {
    return set_cash_mult * kept_pow(set_cash_factor, float(current_load_level));
}
// Takes the load as an argument so that a prize can be worked out for a load other than the
// current one. At load 2 the defaults give 80 x 10 = 800.
float incremental_logic::get_set_reward_challenge(int load_level) const {
    return (set_cash_mult * kept_pow(set_cash_factor, float(load_level))) * CHALLENGE_PRIZE_SETS;
}
float incremental_logic::get_stamina_tap_spend() const {
    return stamina_tap_mult * kept_pow(stamina_tap_factor, float(current_load_level));
}
// The addition counts from level 1, so the defaults give 1.5 + 0.05 = 1.55 there, not 1.5.
float incremental_logic::get_boost_mult(int level) const { return boost_mult_base + (boost_mult_add * float(level)); }
float incremental_logic::get_boost_prob(int level) const { return float(level) * BOOST_PROB_PER_LEVEL; }

// The speed is (taps per second / click_demult_factor) x (power / heaviness). With the defaults,
// power level 1 and load 0, 5.5 taps per second give 0.5 x (1 / 0.556), about 0.9; rage raises
// that to about 3.
float incremental_logic::get_anim_speed() const {
    // A scene built for a test may lack a manager: no taps, no modes.
    const tap_manager* tap = tap_manager::instance();
    const game_manager* gm = game_manager::instance();
    const float c = tap ? tap->get_click_speed() : 0.f;
    const float d = click_demult_factor;
    // In a gold rush the repetitions done replace the chosen load, so with the counter at 0 the
    // lift is as heavy as the first load, whatever load is in use.
    const float e = (gm && gm->gold_mode) ? gm->gold_rep_counter / GOLD_REPS_PER_LOAD : float(current_load_level);
    const float H = kept_pow(l_factor, e) * l_mult;
    const float q = c / d;
    float P = kept_pow(float(lvl_power), p_factor) * p_mult;
    if (gm && gm->rage_mode) P = P * RAGE_POWER_FACTOR;
    return q * (P / H);
}

float incremental_logic::get_rep_reward_gold(float rep_num) const {
    // The loop below runs its body before testing, so without this line a rush of no repetitions
    // would be paid for one.
    if (!(rep_num > 0.f)) return 0.f;  // NaN included
    float sum = 0.f;
    int i = 0;
    do {
        // The integer division makes the steps: repetitions 0 to 4 pay the first load's reward, 5
        // to 9 the second's. With the defaults, 7 repetitions give 5 x 5 + 2 x 20 = 65. A
        // fractional rep_num counts as the next whole number.
        sum += kept_pow(set_cash_factor, float(i / GOLD_REPS_PER_CASH_STEP)) * set_cash_mult;
        ++i;
        // Once the sum is infinite no further term changes it; stop rather than count to rep_num.
    } while (float(i) < rep_num && !std::isinf(sum));
    return sum;
}

// --- remote configuration ---

void incremental_logic::on_created() {
    // Defaults are registered before the fetch is asked for. Code reading reps_per_set must allow
    // for 0 until the first setValuesFromRemoteConfig.
    InitDefaultValues();
    FetchDataAsync();
    register_instance(this);
}

void incremental_logic::on_destroy() {
    // A fetch in flight posts to this engine when it ends; let it end while the engine lives.
    services::RemoteConfig::current().wait_idle();
}

void incremental_logic::InitDefaultValues() {
    std::map<std::string, services::DefaultValue> defaults;
    for (const TuningKey& k : tuning_keys()) defaults.emplace(k.key, k.default_value);
    // tuning_check goes along with the defaults, giving the client the same ranges as the table.
    auto task = services::RemoteConfig::current().set_defaults_async(
        std::move(defaults), [](const std::string& key, double value) { return tuning_check(key, value); });
    // The continuation holds a Ref instead of a bare this and does nothing when get() returns
    // null, so it can outlast the component.
    engine::Ref<incremental_logic> self(this);
    services::continue_with_on_main_thread(task, [self](const services::Task&) {
        if (auto* s = self.get()) s->setValuesFromRemoteConfig();
    });
}

services::Task incremental_logic::FetchDataAsync() {
    auto task = services::RemoteConfig::current().fetch_async();
    engine::Ref<incremental_logic> self(this);
    return services::continue_with_on_main_thread(task, [self](const services::Task& fetchTask) {
        if (auto* s = self.get()) s->FetchComplete(fetchTask);
    });
}

void incremental_logic::FetchComplete(const services::Task& fetchTask) {
    if (!fetchTask.is_completed()) {
        engine::log_error("Retrieval hasn't finished.");
        return;
    }
    auto& client = services::RemoteConfig::current();
    // A completed task only says that the fetch ended; whether it brought values is read from the
    // client's status.
    const auto status = client.last_fetch_status();
    if (status == services::LastFetchStatus::Success) {
        engine::Ref<incremental_logic> self(this);
        // Fetched values take effect only once activated, so the fields are read in the
        // continuation and not straight after the call.
        services::continue_with_on_main_thread(client.activate_async(), [self](const services::Task&) {
            if (auto* s = self.get()) s->setValuesFromRemoteConfig();
        });
        return;
    }
    // On this path no field is touched: the game plays on with the tuning it already has.
    engine::log_error("{0} was unsuccessful\n{1}: {2}", "FetchComplete", "LastFetchStatus",
                      services::status_name(status));
}

void incremental_logic::setValuesFromRemoteConfig() {
    auto& client = services::RemoteConfig::current();
    // The kept costs are keyed by row and level only, so under new tuning they would go on showing
    // the old prices.
    kept_costs_ = {};
    for (const TuningKey& k : tuning_keys()) {
        const auto v = client.get_value(k.key);
        // The narrowing leaves any count within the table's range, 1 to 1000, unchanged.
        if (k.field) this->*k.field = float(v.double_value());
        else reps_per_set = std::int32_t(std::uint32_t(std::uint64_t(v.long_value())));  // low 32 bits
    }
}

// --- the saved game and the headless dump ---

services::SaveMember<incremental_logic> incremental_logic::saved_instance() {
    // What is saved is the registered component, whichever object is being written, hence the
    // ignored argument.
    return services::save_reference<incremental_logic, incremental_logic>(
        "instance", [](const incremental_logic&) { return instance(); },
        [](incremental_logic&, incremental_logic* resolved) {
            // A reference to no live component keeps the one already registered.
            if (resolved) assign_instance(resolved);
        });
}

void incremental_logic::write_fields(nlohmann::json& out) const {
    services::dump_fields(FIELDS, *this, out);
    // The row without a field is skipped: reps_per_set is already written through FIELDS, and its
    // null member pointer must not be dereferenced.
    for (const TuningKey& k : tuning_keys())
        if (k.field) out[k.key] = this->*k.field;
}

}  // namespace core
