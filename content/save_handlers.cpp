/*
 * Gives the save system one registration per component type, chosen by template argument, so a
 * type not listed here gets no handler from this function.
 */
#include "content/save_handlers.h"
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/statistics.h"
#include "core/tap_manager.h"
#include "scene/weather_manager.h"
#include "services/save_package.h"
#include "ui/hud_manager.h"

namespace content {

// Only incremental_logic also passes a list, which holds its saved_instance().
void register_save_handlers(services::SaveSystem& save) {
    save.register_fields<core::game_manager>();
    save.register_fields<ui::hud_manager>();
    save.register_fields<core::incremental_logic>({core::incremental_logic::saved_instance()});
    save.register_fields<core::tap_manager>();
    save.register_fields<scene::weather_manager>();
    save.register_fields<core::statistics>();
}

}  // namespace content
