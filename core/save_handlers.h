// The saved game: which fields of which components survive a restart, one handler per kind.
#pragma once

namespace services {
class SaveSystem;
}  // namespace services

namespace core {

// Registers the handlers of game_manager, hud_manager, incremental_logic, tap_manager and
// weather_manager. Call once, before the game scene loads.
void register_save_handlers(services::SaveSystem& save);

}  // namespace core
