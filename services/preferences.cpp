#include "services/preferences.h"
#include <algorithm>
#include <string>
#include "engine/log.h"

namespace services {

static_assert(
    [] {
        for (std::size_t i = 0; i < PREFERENCES.size(); ++i)
            if (std::size_t(PREFERENCES[i].id) != i) return false;
        return true;
    }(),
    "PREFERENCES lists every Pref in the order of the enum");

int read_pref(const engine::Prefs& prefs, Pref p) {
    const PrefDecl& d = pref_decl(p);
    const int v = prefs.get_int(d.key, d.default_value);
    if (v >= d.min && v <= d.max) return v;
    const int used = d.flags & CHOICE ? d.default_value : d.flags & ON_OFF ? 1 : std::clamp(v, d.min, d.max);
    engine::warn_once(std::string("prefs.range.") + d.key, "PREFS: \"{}\" = {} is outside {} to {}; {} is used", d.key,
                      v, d.min, d.max, used);
    return used;
}

void write_pref(engine::Prefs& prefs, Pref p, int value) {
    const PrefDecl& d = pref_decl(p);
    prefs.set_int(d.key, std::clamp(value, d.min, d.max));
}

}  // namespace services
