// The player's preferences, each declared once: its key in prefs.json, default, range, the label
// the settings panel shows, a line of help and its flags. The settings panel, the checks of
// prefs.json and the presentation's reads all come from this table: a new setting is a row here.
#pragma once
#include <array>
#include <cstddef>
#include "engine/prefs.h"

namespace services {

enum class Pref : int {
    sound,
    volume,
    reduce_flashing,
    number_format,
    quit_asks_first,
    auto_tap,
    auto_tap_rate,
    reduce_motion,
    text_size,
};

enum PrefFlags : unsigned {
    ON_OFF = 1,        // 0 or 1, shown "on" / "off"; a stored value other than 0 reads on
    CHOICE = 2,        // one of min..max: a value outside is no choice, and reads the default
    DESKTOP_ONLY = 4,  // a page cannot offer it (it never quits)
};

struct PrefDecl {
    Pref id;
    const char* key;
    int default_value, min, max;
    const char* label;  // the settings panel's row
    const char* help;
    unsigned flags;
};

inline constexpr std::array<PrefDecl, 9> PREFERENCES{{
    {Pref::sound, "sound", 1, 0, 1, "sound", "sound effects and the quiet loop of a rage or a gold rush", ON_OFF},
    {Pref::volume, "volume", 80, 0, 100, "volume", "the loudness of every sound, in percent", 0},
    {Pref::reduce_flashing, "reduce_flashing", 0, 0, 1, "reduce flashing",
     "the \"locked in\" notice stays steady, the rage tint eases in, lightning rises and falls softly", ON_OFF},
    {Pref::number_format, "number_format", 0, 0, 2, "numbers",
     "how amounts are written: the game's letters, words (1.05K) or scientific (1.05e3)", CHOICE},
    {Pref::quit_asks_first, "quit_asks_first", 1, 0, 1, "quit asks first",
     "Escape and closing the window ask before the game quits", ON_OFF | DESKTOP_ONLY},
    {Pref::auto_tap, "auto_tap", 0, 0, 2, "auto-tap",
     "the game taps for you: off, while the tap area is held (mouse, touch, Space or Enter), or on/off "
     "(one press starts it, the next stops it); it waits while a card, an ad or a panel is open",
     CHOICE},
    {Pref::auto_tap_rate, "auto_tap_rate", 4, 2, 6, "taps a second",
     "how fast auto-tap taps: at most half the fastest rate the workout counts, so that it helps a player "
     "who cannot tap fast without playing the game for everyone",
     0},
    {Pref::reduce_motion, "reduce_motion", 0, 0, 1, "reduce motion",
     "the notices drop in without a bounce, the level-up words stand still, coins fade where they are "
     "instead of flying to the counter",
     ON_OFF},
    {Pref::text_size, "text_size", 0, 0, 2, "text size",
     "the size of every text of the HUD, the panels and the cards: 100 %, 125 % or 150 %", CHOICE},
}};

// The text size setting's choices, as stored, in percent.
inline constexpr std::array<int, 3> TEXT_SIZES{100, 125, 150};

// The auto-tap setting's choices, as stored.
enum class AutoTapMode : int { off = 0, while_held = 1, on_off = 2 };

constexpr const PrefDecl& pref_decl(Pref p) { return PREFERENCES[std::size_t(p)]; }
constexpr const char* pref_key(Pref p) { return pref_decl(p).key; }

// The stored value of `p` within its declaration (its default when nothing is stored): a stored
// number outside is brought within (a choice: its default) and named once in the log; on-or-off
// is on for anything but 0.
int read_pref(const engine::Prefs& prefs, Pref p);
void write_pref(engine::Prefs& prefs, Pref p, int value);

// The player's choices as the settings panel holds them, for the presentation beneath the panel
// (the scene) to read; each game keeps its own (GameServices).
struct PlayerChoices {
    bool reduce_flashing = false;
    bool reduce_motion = false;
};

}  // namespace services
