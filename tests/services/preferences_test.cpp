// The preferences' one table: every stored value is read within its declaration, and a number
// outside is named once in the log.
#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>
#include "engine/engine.h"
#include "engine/log.h"
#include "services/preferences.h"

using services::Pref;
using services::PREFERENCES;

// Stores raw integers under the preference keys, bypassing read_pref(), and checks what
// read_pref() makes of them and how often the log names the key. Each case uses a fresh Engine on
// a shared directory; a last Engine on an unused subdirectory shows the defaults.
TEST(Preferences, AStoredValueOutsideItsRangeIsBroughtWithin) {
    const auto dir = std::filesystem::temp_directory_path() / ("irontap-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    struct Case {
        Pref pref;
        int stored, read;
    };
    // Out of range does not always mean the nearest bound: volume 900 reads 100, but number_format
    // 7 reads 0 although 2 is accepted. For the on/off preferences here, a non-zero number reads
    // 1.
    const Case cases[] = {
        {Pref::volume, 900, 100},    {Pref::volume, -5, 0},          {Pref::volume, 35, 35},
        {Pref::number_format, 7, 0}, {Pref::number_format, 2, 2},    {Pref::sound, 5, 1},
        {Pref::sound, 0, 0},         {Pref::quit_asks_first, -1, 1}, {Pref::reduce_flashing, 1, 1},
    };
    for (const Case& c : cases) {
        const char* key = services::pref_key(c.pref);
        SCOPED_TRACE(std::string(key) + " = " + std::to_string(c.stored));
        engine::Engine e;
        e.set_data_dir(dir);
        e.prefs().set_int(key, c.stored);
        EXPECT_EQ(services::read_pref(e.prefs(), c.pref), c.read);
        // The repeated read must give the same value without adding a second log entry, which the
        // count below would show.
        EXPECT_EQ(services::read_pref(e.prefs(), c.pref), c.read);
        int named = 0;
        for (const auto& l : engine::captured_log()) named += l.message.find(key) != std::string::npos;
        const bool on_off = services::pref_decl(c.pref).flags & services::ON_OFF;
        EXPECT_EQ(named, c.stored == c.read || on_off ? 0 : 1);
    }
    // Nothing stored reads the default.
    engine::Engine e;
    e.set_data_dir(dir / "empty");
    for (const auto& d : PREFERENCES) EXPECT_EQ(services::read_pref(e.prefs(), d.id), d.default_value) << d.key;
    std::filesystem::remove_all(dir);
}
