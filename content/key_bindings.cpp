/*
 * Keeps the button keys and Escape's targets in one shared table and builds the keyboard help from
 * its press list, so a key added there appears in the help by itself.
 */
#include "content/key_bindings.h"
#include "ui/scene_names.h"

namespace content {

const KeyBindings& key_bindings() {
    namespace path = names::path;
    // Built on the first call and then shared, so the returned reference stays valid between
    // calls. The initializers must follow the order of the struct's fields.
    static const KeyBindings bindings{
        .press = {{"U", path::UPGRADE_BUTTON, "upgrades"},
                  {"L", path::LOAD_BUTTON, "loads"},
                  {"C", path::CHALLENGE_BUTTON, "challenge"},
                  {"G", path::GOLD_BUTTON, "gold rush"},
                  {"S", path::SETTINGS_BUTTON, "settings"},
                  {"H", path::HELP_BUTTON, "these keys"}},
        // The cards first (they stand over everything), then the result screen, then the panels.
        .escape = {path::GIVE_UP_KEEP, path::QUIT_STAY, path::RESET_KEEP, path::WELCOME_OK, path::RESULT_NO, path::RESULT_DOUBLE,
                   path::CHALLENGE_CLOSE, path::UPGRADES_CLOSE, path::LOAD_CLOSE, path::STATS_CLOSE, path::HELP_CLOSE,
                   path::SAVES_CLOSE, path::SETTINGS_CLOSE},
    };
    return bindings;
}

std::vector<KeyHelp> KeyBindings::help() const {
    std::vector<KeyHelp> lines{{"Tab, Shift+Tab", "move between the buttons"},
                               {"Space, Enter", "press that button, or tap"}};
    for (const auto& b : press) lines.push_back({b.key, b.what});
#ifdef __EMSCRIPTEN__
    lines.push_back({"Escape", "drop focus, close a panel"});
#else
    lines.push_back({"Escape", "drop focus, close, quit"});
#endif
    lines.push_back({"F12", "save a picture"});
    return lines;
}

}  // namespace content
