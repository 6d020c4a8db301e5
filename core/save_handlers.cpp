#include "core/save_handlers.h"
#include <algorithm>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/tap_manager.h"
#include "scene/weather_manager.h"
#include "services/save_package.h"
#include "ui/hud_manager.h"

namespace core {

using services::clamp_restored;
using services::save_field;

void register_save_handlers(services::SaveSystem& save) {
    // Not saved, so back at their initial values after a restart: every mode flag and timer (boost,
    // rage, gold rush and challenge modes restart switched off), gold_rep_counter, the challenge
    // counters, resting and critical stamina, and the animation phase.
    save.register_handler<game_manager>("game_manager",
                                        {
                                            save_field("reps_count", &game_manager::reps_count),
                                            save_field("close_time", &game_manager::close_time),
                                            save_field("current_level", &game_manager::current_level),
                                            save_field("current_cash", &game_manager::current_cash),
                                            save_field("current_gems", &game_manager::current_gems),
                                            save_field("current_rage", &game_manager::current_rage),
                                            save_field("gold_counter", &game_manager::gold_counter),
                                            save_field("challenges_completed", &game_manager::challenges_completed),
                                            save_field("current_stamina", &game_manager::current_stamina),
                                        })
        .after_read([](game_manager& g) {
            g.reps_count = clamp_restored(g.reps_count, 0, INT32_MAX, "game_manager.reps_count");
            g.challenges_completed =
                clamp_restored(g.challenges_completed, 0, INT32_MAX, "game_manager.challenges_completed");
        });

    // Not saved: the trailing cash on screen and the resting fade (both start from 0).
    save.register_handler<ui::hud_manager>("hud_manager",
                                           {
                                               save_field("did_tutorial", &ui::hud_manager::did_tutorial),
                                           });

    // Not saved: the 25 tuning parameters and reps_per_set; remote tuning supplies them every run.
    save.register_handler<incremental_logic>(
            "incremental_logic",
            {
                services::save_reference<incremental_logic, incremental_logic>(
                    "instance", [](const incremental_logic&) { return incremental_logic::instance; },
                    [](incremental_logic&, incremental_logic* resolved) {
                        // A reference to no live component keeps the one already registered.
                        if (resolved) incremental_logic::instance = resolved;
                    }),
                save_field("lvl_power", &incremental_logic::lvl_power),
                save_field("lvl_stamina", &incremental_logic::lvl_stamina),
                save_field("lvl_stamina_reg", &incremental_logic::lvl_stamina_reg),
                save_field("lvl_boost_mult", &incremental_logic::lvl_boost_mult),
                save_field("lvl_boost_prob", &incremental_logic::lvl_boost_prob),
                save_field("current_load_level", &incremental_logic::current_load_level),
            })
        .after_read([](incremental_logic& l) {
            for (auto [field, name] : {std::pair{&l.lvl_power, "lvl_power"},
                                       {&l.lvl_stamina, "lvl_stamina"},
                                       {&l.lvl_stamina_reg, "lvl_stamina_reg"},
                                       {&l.lvl_boost_mult, "lvl_boost_mult"},
                                       {&l.lvl_boost_prob, "lvl_boost_prob"}})
                *field = clamp_restored(*field, 1, INT32_MAX, (std::string("incremental_logic.") + name).c_str());
            l.current_load_level = clamp_restored(l.current_load_level, 0, 11, "incremental_logic.current_load_level");
        });

    // Nothing of the click history is kept.
    save.register_handler<tap_manager>("tap_manager", {});

    // Not saved: the daylight level and last frame's (recomputed in the first frame), the clock's
    // speed, and the current day sky, which the scene sets until the first sunset.
    using scene::weather_manager;
    save.register_handler<weather_manager>("weather_manager",
                                           {
                                               save_field("time_of_day", &weather_manager::time_of_day),
                                               save_field("rotation", &weather_manager::rotation),
                                               save_field("skybox_stack_index", &weather_manager::skybox_stack_index),
                                           })
        .after_read([](weather_manager& w) {
            w.time_of_day = clamp_restored(w.time_of_day, 0.f, 1.f, "weather_manager.time_of_day");
            w.rotation = clamp_restored(w.rotation, 0.f, 1.f, "weather_manager.rotation");
            const auto last = std::max<std::int32_t>(std::int32_t(w.skybox_stack.size()) - 1, 0);
            w.skybox_stack_index = clamp_restored(w.skybox_stack_index, 0, last, "weather_manager.skybox_stack_index");
        });
}

}  // namespace core
