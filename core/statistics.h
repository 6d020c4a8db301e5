// statistics: what the player has done over the whole saved game (time played, taps, repetitions,
// sets, cash earned, highest level, challenges won and lost, gold rushes), for the statistics
// panel. game_manager and tap_manager report into it; a document from before it existed has none
// of its keys, and every figure then starts at 0.
#pragma once
#include <cfloat>
#include <cstdint>
#include "engine/component.h"
#include "services/fields.h"

namespace core {

class statistics : public engine::Component, public engine::Singleton<statistics> {
public:
    // Counts are doubles: they read back exactly up to 2^53 and never wrap.
    double time_played = 0.0;  // seconds of play (frames run), not time away
    double taps = 0.0;
    double repetitions = 0.0;
    double sets = 0.0;
    double cash_earned = 0.0;  // every payment added to the cash, before anything is spent
    std::int32_t highest_level = 0;
    double challenges_won = 0.0;
    double challenges_lost = 0.0;
    double gold_rushes = 0.0;

    // Called by game_manager and tap_manager as things happen.
    static void count(double statistics::*figure, double by = 1.0) {
        if (auto* s = instance()) s->*figure += by;
    }

    void on_created() override { register_instance(this); }
    void on_update() override;
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

    static constexpr const char* KIND = "statistics";
    // All saved; nothing left out.
    static constexpr std::tuple FIELDS{
        services::saved("time_played", &statistics::time_played, 0.0, DBL_MAX),
        services::saved("taps", &statistics::taps, 0.0, DBL_MAX),
        services::saved("repetitions", &statistics::repetitions, 0.0, DBL_MAX),
        services::saved("sets", &statistics::sets, 0.0, DBL_MAX),
        services::saved("cash_earned", &statistics::cash_earned, 0.0, DBL_MAX),
        services::saved("highest_level", &statistics::highest_level, 0, INT32_MAX),
        services::saved("challenges_won", &statistics::challenges_won, 0.0, DBL_MAX),
        services::saved("challenges_lost", &statistics::challenges_lost, 0.0, DBL_MAX),
        services::saved("gold_rushes", &statistics::gold_rushes, 0.0, DBL_MAX),
    };
};

}  // namespace core
