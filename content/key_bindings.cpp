#include "content/key_bindings.h"
#include "ui/scene_names.h"

namespace content {

const KeyBindings& key_bindings() {
    namespace path = names::path;
    static const KeyBindings bindings{
        .press = {{"U", path::UPGRADE_BUTTON},
                  {"L", path::LOAD_BUTTON},
                  {"C", path::CHALLENGE_BUTTON},
                  {"G", path::GOLD_BUTTON}},
        // The result screen first (it stands over the menus), then the menus.
        .escape = {path::RESULT_NO, path::RESULT_DOUBLE, path::CHALLENGE_CLOSE, path::UPGRADES_CLOSE, path::LOAD_CLOSE},
    };
    return bindings;
}

}  // namespace content
