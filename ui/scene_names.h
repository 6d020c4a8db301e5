// The names of the scene that buttons are reached by, said once: content builds the objects under
// them, and the HUD, the key bindings, the bots and the tests reach them by these names and paths.
// Paths are the driver's: the first name among the active objects, each further one among the
// children of the one before, a number picking a child by index.
#pragma once

namespace names {

// --- the game scene ---
inline constexpr const char* TAP_AREA = "tap.area";  // the full-screen tap control under the HUD
inline constexpr const char* GAME_MENU = "game.menu";
inline constexpr const char* MENUS = "menus";
inline constexpr const char* UPGRADE_BUTTON = "upgrade.button";
inline constexpr const char* LOAD_BUTTON = "load.button";
inline constexpr const char* CHALLENGE_BUTTON = "challenge.button";
inline constexpr const char* GOLD_BUTTON = "gold.button";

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
inline constexpr const char* LOAD_PANEL = "load.panel";        // on LOAD_MENU
inline constexpr const char* MINUS_BUTTON = "button.minus";    // on LOAD_PANEL
inline constexpr const char* PLUS_BUTTON = "button.plus";      // on LOAD_PANEL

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
inline constexpr const char* CONSENT_ACCEPT = "consent.canvas/accept.button";
inline constexpr const char* CONSENT_PRIVACY = "consent.canvas/privacy.button";
inline constexpr const char* CONSENT_TC = "consent.canvas/tc.button";
inline constexpr const char* CONSENT_COOKIES = "consent.canvas/cookies.button";
}  // namespace path

}  // namespace names
