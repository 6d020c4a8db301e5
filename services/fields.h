// A component kind's data-model fields, said once: each entry gives a field's key and member,
// whether the saved game keeps it and, for a saved one, the range a restored value is brought into.
// One table feeds the headless dump (dump_fields, from write_fields), the save handler's member list
// and the checks on restore (SaveSystem::register_fields in services/save_package.h).
//
//   static constexpr const char* KIND = "game_manager";
//   // Not saved: the mode flags and timers (they restart switched off), ...
//   static constexpr std::tuple FIELDS{
//       services::saved("reps_count", &game_manager::reps_count, 0, INT32_MAX),
//       services::saved("current_cash", &game_manager::current_cash),
//       services::dumped("boost_mode", &game_manager::boost_mode),
//   };
//
// Saved entries stand in the saved document's order. The table sits at the end of its class, so that
// it can name the private fields too.
#pragma once
#include <tuple>
#include <type_traits>
#include "engine/datetime.h"

namespace services {

// The top of a saved count or level: far below INT32_MAX, so that no amount of play after a restore
// can carry a `+ 1` over it.
inline constexpr int MAX_SAVED_COUNT = 1'000'000'000;

// The range a restored number is kept within; texts and dates carry none.
template <typename T, typename V, bool = std::is_arithmetic_v<V>>
struct Range {};
template <typename T, typename V>
struct Range<T, V, true> {
    bool on = false;
    V lo{};
    V hi{};
    V (*hi_of)(const T&) = nullptr;  // an upper bound that depends on the component, in place of hi

    V upper(const T& c) const { return hi_of ? hi_of(c) : hi; }
};

template <typename T, typename V>
struct Field {
    const char* key;  // the field's own name, in the dump and in the saved document
    V T::*member;
    bool in_save = false;
    Range<T, V> range{};  // only for a saved number: a restored value outside it is clamped, with a warning
};

// A field that only the dump shows.
template <typename T, typename V>
constexpr Field<T, V> dumped(const char* key, V T::*member) {
    return {key, member, false, {}};
}
// A field that the dump shows and the saved game keeps.
template <typename T, typename V>
constexpr Field<T, V> saved(const char* key, V T::*member) {
    return {key, member, true, {}};
}
// A saved field whose restored value is kept within [lo, hi].
template <typename T, typename V>
constexpr Field<T, V> saved(const char* key, V T::*member, std::type_identity_t<V> lo, std::type_identity_t<V> hi) {
    return {key, member, true, {true, lo, hi}};
}
template <typename T, typename V>
constexpr Field<T, V> saved(const char* key, V T::*member, std::type_identity_t<V> lo, V (*hi_of)(const T&)) {
    return {key, member, true, {true, lo, V{}, hi_of}};
}

// Writes every field of `table` into `out` under its key, in the dump's form: numbers, flags and
// texts as they are, a date-time as ISO text or null for never.
template <typename Json, typename T, typename... F>
void dump_fields(const std::tuple<F...>& table, const T& c, Json& out) {
    auto one = [&](const auto& f) {
        const auto& v = c.*f.member;
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, engine::DateTime>)
            out[f.key] = v.is_never() ? Json(nullptr) : Json(v.iso());
        else out[f.key] = v;
    };
    std::apply([&](const auto&... f) { (one(f), ...); }, table);
}

}  // namespace services
