// The loads the character lifts, lightest first: a load level (incremental_logic's
// current_load_level) indexes these names, the load pictures and, from level 1, the models under
// "load.stack" (level 0 lifts no model). Content, the HUD, the saved game and the bots read it here.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

namespace core {

inline constexpr std::array<const char*, 12> load_stack_desc = {
    "zero Kg",     "10Kg plates",   "30Kg plates",   "tv",
    "tree stump",  "hay stack",     "washer",        "washer + sister noi",
    "win-a-prize", "ton of bricks", "wodden buddha", "bronze buddha"};
inline constexpr std::int32_t LOAD_COUNT = std::int32_t(load_stack_desc.size());
inline constexpr std::int32_t LAST_LOAD = LOAD_COUNT - 1;

// The name of a load level; a level outside 0 to LAST_LOAD names the nearest load.
inline const char* load_name(int level) { return load_stack_desc[std::size_t(std::clamp(level, 0, LAST_LOAD))]; }

}  // namespace core
