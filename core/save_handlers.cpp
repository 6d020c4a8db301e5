/*
 * Tells a new save system which component kinds to store; GameApp's constructor runs it before
 * loading the first scene.
 */
#include "core/save_handlers.h"
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/statistics.h"
#include "core/tap_manager.h"
#include "scene/weather_manager.h"
#include "services/save_package.h"
#include "ui/hud_manager.h"

namespace core {

void register_save_handlers(services::SaveSystem& save) {
    save.register_fields<game_manager>();
    save.register_fields<ui::hud_manager>();
    // The only kind here with a member beyond its field table.
    save.register_fields<incremental_logic>({incremental_logic::saved_instance()});
    save.register_fields<tap_manager>();
    save.register_fields<scene::weather_manager>();
    save.register_fields<statistics>();
}

}  // namespace core
