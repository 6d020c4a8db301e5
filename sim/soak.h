// The soak: one data directory played for many hours of game time by the challenger bot (taps,
// purchases, challenges, gold rushes), with pauses, quits, restarts and clock jumps both ways at
// random moments. It checks what must hold however long the game runs: each restart restores what
// the last quit saved, no error is logged, no number is NaN or infinite, the soak's own rules hold
// (soak_rules_broken) and every bounded field is within its bounds. Memory is measured, not judged.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace engine {
class Scene;
}  // namespace engine

namespace sim {

struct SoakArgs {
    double hours = 24.0;  // of game time
    std::uint64_t seed = 1;
    std::string data_dir;  // "" for a fresh temporary one, removed at the end
};

struct SoakResult {
    long frames = 0;
    int starts = 0;
    int pauses = 0;
    int jumps_forward = 0;
    int jumps_back = 0;
    int restores_checked = 0;
    long taps = 0, purchases = 0, challenges = 0, gold_rushes = 0;
    long warnings = 0;
    std::vector<std::string> problems;  // each broken rule, with where and when
    long rss_after_hour_kb = -1;        // resident memory after the first hour of game time
    long rss_end_kb = -1;
    double wall_seconds = 0.0;
    bool ok() const { return problems.empty(); }
};

SoakResult run_soak(const SoakArgs& args, std::ostream* progress = nullptr);

// The soak's own rules of a game in play, kept apart from the game's field table so that a bound
// loosened there does not loosen the soak: cash not below 0, stamina from 0 to its maximum, the
// gold meter from 0 to 1, upgrade levels and the load whole and in range, no number NaN. One line
// per rule broken (naming the field and its value); none for a sound game.
std::vector<std::string> soak_rules_broken(const engine::Scene& scene);
// What a restart restored otherwise than the last quit saved: documents as the save system writes
// them; one line per kind or key that differs.
std::vector<std::string> restore_differences(const nlohmann::ordered_json& saved,
                                             const nlohmann::ordered_json& restored);

// `irontap_soak [--hours H] [--seed S] [--data-dir DIR]`: prints the result; 0 when it held.
int soak_main(int argc, const char* const* argv);

}  // namespace sim
