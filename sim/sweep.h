// Many simulations at once: the combinations of a sweep, the parsing of --sweep and --seeds, and a
// runner that plays the simulations on threads of this process (each game owns all of its state),
// a given number at a time, with a progress bar on standard error. What comes back is handed on in
// the order of the simulations, whatever the number at once.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "sim/simulator.h"

namespace sim {

// A directory that only this run uses: made with mkdtemp (under TMPDIR if set, else in memory under
// /dev/shm where there is one), removed with everything in it at the end.
struct ScratchDir {
    std::filesystem::path path;  // empty if it could not be made
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// One value for each swept key.
using Combination = std::vector<std::pair<std::string, double>>;
// Every combination of the swept values, the first key's values outermost; one empty combination
// when nothing is swept.
std::vector<Combination> combinations(const std::vector<SweepKey>& sweep);
// "set_cash_mult=6" or "set_cash_mult=6, l_mult=0.5"; "" for none.
std::string combination_text(const Combination& c);

// "KEY=V1,V2,...": the values are numbers, at least one. On failure, `error` says why.
bool parse_sweep(const std::string& text, SweepKey& out, std::string& error);
// "A..B" with A <= B, or one seed "A".
bool parse_seeds(const std::string& text, std::uint64_t& first, std::uint64_t& last, std::string& error);

// Runs work(0) .. work(count - 1) on `at_once` threads (1 or more). A result is handed to `ready`
// on the calling thread in index order, each as soon as it and all before it are done; a
// simulation that failed (or threw) is handed on as nothing, and the others go on. A crash ends
// the process, its message naming the simulation in play (`name`). `progress`: a bar on stderr.
void run_in_threads(std::size_t count, unsigned at_once, const std::function<std::string(std::size_t)>& name,
                    const std::function<std::optional<nlohmann::json>(std::size_t)>& work,
                    const std::function<void(std::size_t, std::optional<nlohmann::json>)>& ready, bool progress);

}  // namespace sim
