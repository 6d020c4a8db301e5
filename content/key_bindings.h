// The keyboard of the desktop window, as the game defines it: keys that press a button of the
// scene, and what Escape closes. The front-end maps the key names (SDL's names: "U", "Escape")
// to its key codes; the tap keys, the screenshot key and quitting are the window's own, listed
// here only for the keyboard help.
#pragma once
#include <string>
#include <vector>

namespace content {

struct KeyBinding {
    std::string key;   // a key's name, as SDL names it
    std::string path;  // the button it presses, as the driver's click finds it
    std::string what;  // what it does, for the keyboard help
};

struct KeyHelp {
    std::string keys;
    std::string what;
};

struct KeyBindings {
    std::vector<KeyBinding> press;
    // Escape presses the first of these buttons that acts, in this order; when none does, a
    // running challenge asks whether to give it up (settings_manager::ask_give_up), else the
    // window asks before quitting (settings_manager::ask_quit) or quits.
    std::vector<std::string> escape;
    // The keyboard help's lines: the window's own keys, then `press`.
    std::vector<KeyHelp> help() const;
};

const KeyBindings& key_bindings();

}  // namespace content
