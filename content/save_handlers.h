// The saved game: which component kinds survive a restart. What each kind saves, and what it
// leaves out, is its field table (FIELDS) beside its class.
#pragma once

namespace services {
class SaveSystem;
}  // namespace services

namespace content {

// Registers the handlers of game_manager, hud_manager, incremental_logic, tap_manager,
// weather_manager and statistics. Call once, before the game scene loads.
void register_save_handlers(services::SaveSystem& save);

}  // namespace content
