/*
 * Reads and writes preferences through their table rows, holding values to the declared range both
 * ways.
 */
#include "services/preferences.h"
#include <algorithm>
#include <string>

namespace services {

// pref_decl indexes the table by enum value, so swapping two rows would hand out the wrong key and
// range; here it stops the build.
static_assert(
    [] {
        for (std::size_t i = 0; i < PREFERENCES.size(); ++i)
            if (std::size_t(PREFERENCES[i].id) != i) return false;
        return true;
    }(),
    "PREFERENCES lists every Pref in the order of the enum");

int read_pref(const engine::Prefs& prefs, Pref p) {
    const PrefDecl& d = pref_decl(p);
    // On or off: anything but 0 is on, as it always read.
    if (d.flags & ON_OFF) return prefs.get_int(d.key, d.default_value) != 0 ? 1 : 0;
    return prefs.get_int_in(d.key, d.min, d.max, d.default_value,
                            d.flags & CHOICE ? engine::Prefs::Outside::fallback : engine::Prefs::Outside::clamp);
}

void write_pref(engine::Prefs& prefs, Pref p, int value) {
    const PrefDecl& d = pref_decl(p);
    // Choices are clamped too: writing 3 to text_size stores 2, while a stored 3 would read as 0.
    prefs.set_int(d.key, std::clamp(value, d.min, d.max));
}

}  // namespace services
