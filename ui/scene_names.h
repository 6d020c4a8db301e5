// The names of the scene that buttons are reached by, said once: content builds the objects under
// them, and the HUD, the key bindings, the bots and the tests reach them by these names and paths.
// Paths are the driver's: the first name among the active objects, each further one among the
// children of the one before, a number picking a child by index.
#pragma once
#include <string>

namespace names {

// --- the game scene ---
inline constexpr const char* TAP_AREA = "tap.area";    // the full-screen tap control under the HUD
inline constexpr const char* GOAL_TEXT = "goal.text";  // the next step, under the repetition counter
inline constexpr const char* GAME_MENU = "game.menu";
inline constexpr const char* MENUS = "menus";
inline constexpr const char* UPGRADE_BUTTON = "upgrade.button";
inline constexpr const char* LOAD_BUTTON = "load.button";
inline constexpr const char* CHALLENGE_BUTTON = "challenge.button";
inline constexpr const char* GOLD_BUTTON = "gold.button";
inline constexpr const char* SETTINGS_BUTTON = "settings.button";
inline constexpr const char* HELP_BUTTON = "help.button";  // "?": the keyboard help

// The panels; each menu panel has a CLOSE_BUTTON.
inline constexpr const char* UPGRADES_MENU = "upgrades.menu";
inline constexpr const char* LOAD_MENU = "load.menu";
inline constexpr const char* CHALLENGE_MENU = "challenge.menu";
inline constexpr const char* CHALLENGE_END_SCREEN = "challenge.end.screen";
inline constexpr const char* TOAST_MENU = "toast.menu";
inline constexpr const char* CLOSE_BUTTON = "close.button";
inline constexpr const char* START_BUTTON = "start.button";    // on CHALLENGE_MENU
inline constexpr const char* DOUBLE_BUTTON = "double.btn";     // on CHALLENGE_END_SCREEN
inline constexpr const char* NO_BUTTON = "no.btn";             // on CHALLENGE_END_SCREEN
inline constexpr const char* UPGRADES_LIST = "upgrades.list";  // rows 1 to 5 under it, by index
inline constexpr const char* ROW_BUTTON = "button";            // the buy button of each row of UPGRADES_LIST
// The buy button of upgrade row `row` (1 to 5) as the driver's click takes it:
// "upgrades.menu/upgrades.list/1/button".
inline std::string upgrade_buy_button(int row) {
    return std::string(UPGRADES_MENU) + "/" + UPGRADES_LIST + "/" + std::to_string(row) + "/" + ROW_BUTTON;
}
inline constexpr const char* LOAD_PANEL = "load.panel";      // on LOAD_MENU
inline constexpr const char* MINUS_BUTTON = "button.minus";  // on LOAD_PANEL
inline constexpr const char* PLUS_BUTTON = "button.plus";    // on LOAD_PANEL

// settings_manager's panels (each with a CLOSE_BUTTON) and cards.
inline constexpr const char* SETTINGS_MENU = "settings.menu";
inline constexpr const char* STATS_MENU = "stats.menu";
inline constexpr const char* HELP_MENU = "help.menu";
inline constexpr const char* WELCOME_CARD = "welcome.card";
inline constexpr const char* QUIT_CARD = "quit.card";
inline constexpr const char* GIVE_UP_CARD = "give.up.card";  // Escape during a challenge: give it up?
inline constexpr const char* OK_BUTTON = "ok.button";        // on WELCOME_CARD
inline constexpr const char* QUIT_BUTTON = "quit.button";    // on QUIT_CARD: quits
inline constexpr const char* STAY_BUTTON = "stay.button";    // on QUIT_CARD: plays on
// The rows of SETTINGS_MENU; each has a ROW_BUTTON ("button") but the volume row, which has a
// MINUS_BUTTON and a PLUS_BUTTON; the auto-tap row has its rate's too, beside its button.
inline constexpr const char* SOUND_ROW = "sound.row";
inline constexpr const char* VOLUME_ROW = "volume.row";
inline constexpr const char* FLASHING_ROW = "flashing.row";
inline constexpr const char* MOTION_ROW = "motion.row";
inline constexpr const char* NUMBERS_ROW = "numbers.row";
inline constexpr const char* QUIT_ROW = "quit.row";
inline constexpr const char* AUTO_TAP_ROW = "auto.tap.row";
inline constexpr const char* TEXT_SIZE_ROW = "text.size.row";
inline constexpr const char* STATS_BUTTON = "stats.button";  // on SETTINGS_MENU: opens STATS_MENU
inline constexpr const char* SAVES_BUTTON = "saves.button";  // on SETTINGS_MENU: opens SAVES_MENU
inline constexpr const char* REPORT_ROW = "report.row";      // on SETTINGS_MENU: "report a problem"
// The saved-game panel: export, paste and reset, and under "backups" the rows "backup0" (newest)
// to "backup3", each with a RESTORE_BUTTON; the reset asks with RESET_CARD.
inline constexpr const char* SAVES_MENU = "saves.menu";
inline constexpr const char* EXPORT_BUTTON = "export.button";
inline constexpr const char* PASTE_BUTTON = "paste.button";
inline constexpr const char* RESET_BUTTON = "reset.button";
inline constexpr const char* KEEP_BUTTON = "keep.button";
inline constexpr const char* RESTORE_BUTTON = "restore.button";
inline constexpr const char* RESET_CARD = "reset.card";

// --- the consent gate ---
inline constexpr const char* CONSENT_CANVAS = "consent.canvas";
inline constexpr const char* ACCEPT_BUTTON = "accept.button";
inline constexpr const char* PRIVACY_BUTTON = "privacy.button";
inline constexpr const char* TC_BUTTON = "tc.button";
inline constexpr const char* COOKIES_BUTTON = "cookies.button";

// --- paths, as the driver's click and the key bindings take them ---
namespace path {
inline constexpr const char* UPGRADE_BUTTON = "game.menu/menus/upgrade.button";
inline constexpr const char* LOAD_BUTTON = "game.menu/menus/load.button";
inline constexpr const char* CHALLENGE_BUTTON = "game.menu/menus/challenge.button";
inline constexpr const char* GOLD_BUTTON = "gold.button";
inline constexpr const char* UPGRADES_CLOSE = "upgrades.menu/close.button";
inline constexpr const char* LOAD_CLOSE = "load.menu/close.button";
inline constexpr const char* CHALLENGE_CLOSE = "challenge.menu/close.button";
inline constexpr const char* CHALLENGE_START = "challenge.menu/start.button";
inline constexpr const char* RESULT_DOUBLE = "challenge.end.screen/double.btn";
inline constexpr const char* RESULT_NO = "challenge.end.screen/no.btn";
inline constexpr const char* LOAD_MINUS = "load.menu/load.panel/button.minus";
inline constexpr const char* LOAD_PLUS = "load.menu/load.panel/button.plus";
inline constexpr const char* SETTINGS_BUTTON = "settings.button";
inline constexpr const char* HELP_BUTTON = "help.button";
inline constexpr const char* SETTINGS_CLOSE = "settings.menu/close.button";
inline constexpr const char* STATS_CLOSE = "stats.menu/close.button";
inline constexpr const char* HELP_CLOSE = "help.menu/close.button";
inline constexpr const char* SETTINGS_SOUND = "settings.menu/sound.row/button";
inline constexpr const char* SETTINGS_VOLUME_DOWN = "settings.menu/volume.row/button.minus";
inline constexpr const char* SETTINGS_VOLUME_UP = "settings.menu/volume.row/button.plus";
inline constexpr const char* SETTINGS_FLASHING = "settings.menu/flashing.row/button";
inline constexpr const char* SETTINGS_MOTION = "settings.menu/motion.row/button";
inline constexpr const char* SETTINGS_NUMBERS = "settings.menu/numbers.row/button";
inline constexpr const char* SETTINGS_QUIT_ASKS = "settings.menu/quit.row/button";
inline constexpr const char* SETTINGS_AUTO_TAP = "settings.menu/auto.tap.row/button";
inline constexpr const char* SETTINGS_TEXT_SIZE = "settings.menu/text.size.row/button";
inline constexpr const char* SETTINGS_AUTO_TAP_SLOWER = "settings.menu/auto.tap.row/button.minus";
inline constexpr const char* SETTINGS_AUTO_TAP_FASTER = "settings.menu/auto.tap.row/button.plus";
inline constexpr const char* SETTINGS_STATS = "settings.menu/stats.button";
inline constexpr const char* SETTINGS_SAVES = "settings.menu/saves.button";
inline constexpr const char* SETTINGS_REPORT = "settings.menu/report.row/button";
inline constexpr const char* SAVES_CLOSE = "saves.menu/close.button";
inline constexpr const char* SAVES_EXPORT = "saves.menu/export.button";
inline constexpr const char* SAVES_PASTE = "saves.menu/paste.button";
inline constexpr const char* SAVES_RESET = "saves.menu/reset.button";
inline constexpr const char* SAVES_KEEP = "saves.menu/keep.button";
inline constexpr const char* SAVES_RESTORE_NEWEST = "saves.menu/backups/backup0/restore.button";
inline constexpr const char* RESET_YES = "reset.card/quit.button";  // the card's own buttons, as on QUIT_CARD
inline constexpr const char* RESET_KEEP = "reset.card/stay.button";
inline constexpr const char* WELCOME_OK = "welcome.card/ok.button";
inline constexpr const char* QUIT_YES = "quit.card/quit.button";
inline constexpr const char* QUIT_STAY = "quit.card/stay.button";
inline constexpr const char* GIVE_UP_YES = "give.up.card/quit.button";  // a loss
inline constexpr const char* GIVE_UP_KEEP = "give.up.card/stay.button";
inline constexpr const char* CONSENT_ACCEPT = "consent.canvas/accept.button";
inline constexpr const char* CONSENT_PRIVACY = "consent.canvas/privacy.button";
inline constexpr const char* CONSENT_TC = "consent.canvas/tc.button";
inline constexpr const char* CONSENT_COOKIES = "consent.canvas/cookies.button";
}  // namespace path

}  // namespace names
