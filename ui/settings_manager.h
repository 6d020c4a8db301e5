// settings_manager: the player's own panels and the settings they change. The settings panel
// (sound, volume, reduce flashing and motion, number format, quit asks first, auto-tap and its rate), the statistics panel, the
// keyboard help, the welcome-back card and the quit confirmation. Settings live in the key-value
// store (engine/prefs), read when the scene is created and written at each change; sound settings
// go to the engine's audio at once. The saved-game panel holds the save tools (services/save_tools.h):
// export to the clipboard, paste a code, reset behind a card, and the backups with a restore each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/component.h"
#include "services/preferences.h"
#include "engine/object.h"
#include "services/fields.h"
#include "services/save_tools.h"

namespace ui {

enum class NumberFormat : std::int32_t {
    letters = 0,     // the game's own: "1A5", "12AA3"
    words = 1,       // "1.05K", "1.50M"
    scientific = 2,  // "1.05e3"
};

class settings_manager : public engine::Component, public engine::Singleton<settings_manager> {
public:
    // Lays out the keys panel's lines at the text size (after the help's lines change too).
    void layout_keys_rows();
    // The store's keys (services/preferences.h declares each setting).
    static constexpr const char* SOUND_KEY = services::pref_key(services::Pref::sound);
    static constexpr const char* VOLUME_KEY = services::pref_key(services::Pref::volume);  // percent
    static constexpr const char* REDUCE_FLASHING_KEY = services::pref_key(services::Pref::reduce_flashing);
    static constexpr const char* NUMBER_FORMAT_KEY = services::pref_key(services::Pref::number_format);
    static constexpr const char* QUIT_ASKS_KEY = services::pref_key(services::Pref::quit_asks_first);
    static constexpr int VOLUME_STEP = 10;
    static constexpr double WELCOME_AFTER = 600.0;  // seconds away that earn the welcome-back card

    // --- the settings ---
    bool sound = services::pref_decl(services::Pref::sound).default_value != 0;
    std::int32_t volume = services::pref_decl(services::Pref::volume).default_value;
    bool reduce_flashing = services::pref_decl(services::Pref::reduce_flashing).default_value != 0;
    bool reduce_motion = services::pref_decl(services::Pref::reduce_motion).default_value != 0;
    NumberFormat number_format = NumberFormat(services::pref_decl(services::Pref::number_format).default_value);
    bool quit_asks_first = services::pref_decl(services::Pref::quit_asks_first).default_value != 0;
    services::AutoTapMode auto_tap = services::AutoTapMode(services::pref_decl(services::Pref::auto_tap).default_value);
    std::int32_t auto_tap_rate = services::pref_decl(services::Pref::auto_tap_rate).default_value;  // taps a second
    std::int32_t text_size = services::TEXT_SIZES[std::size_t(services::pref_decl(services::Pref::text_size).default_value)];  // percent
    bool can_quit = true;  // false on a web page, which cannot close itself: no quit row, no card

    // --- the panels, set by content ---
    engine::ObjectRef settings_menu;
    engine::ObjectRef stats_menu;
    engine::ObjectRef help_menu;
    engine::ObjectRef welcome_card;
    engine::ObjectRef quit_card;
    engine::ObjectRef give_up_card;
    engine::ObjectRef saves_menu;
    engine::ObjectRef reset_card;
    static constexpr int BACKUP_ROWS = 4;  // the newest backups the panel lists

    // The saved-game panel's last word: the code exported, or what a tool answered.
    std::string saves_message;

    // The current format, wherever a number is shown; the game's letters without this component.
    static NumberFormat format() {
        auto* s = instance();
        return s ? s->number_format : NumberFormat::letters;
    }
    static bool flashing_reduced() {
        auto* s = instance();
        return s && s->reduce_flashing;
    }
    static bool motion_reduced() {
        auto* s = instance();
        return s && s->reduce_motion;
    }

    // --- presses ---
    void toggle_sound();
    void change_volume(int steps);
    void toggle_reduce_flashing();
    void toggle_reduce_motion();
    void next_number_format();
    void toggle_quit_asks_first();
    void next_auto_tap();
    void change_auto_tap_rate(int steps);
    void next_text_size();
    void show_settings(bool show);
    void show_stats(bool show);
    void show_help(bool show);
    void close_welcome();
    // Escape with nothing left to close: asks with the quit card when the player wants to be asked
    // (true), or says the game may quit at once (false).
    bool ask_quit();
    void answer_quit(bool quit);
    // Escape during a challenge: asks with the give-up card whether to give it up, whatever
    // "quit asks first" says and on a page too; false when no challenge runs. Yes is a loss.
    bool ask_give_up();
    void answer_give_up(bool give_up);
    // The saved-game panel.
    void show_saves(bool show);
    void press_export();
    // "report a problem": the session so far into reports/ of the data directory, said in a toast.
    void press_report();
    void press_paste();
    void press_reset();  // asks with the reset card
    void answer_reset(bool reset);
    void press_restore(int row);  // row 0 is the newest backup listed
    // "keep for good": asks the browser to keep the saved game's storage (a page's own button);
    // its answer comes back here and says so in the panel.
    void press_keep_storage();
    void storage_answer(bool kept);
    // A clipboard that took the code and then turned it down (a browser's late refusal).
    void copy_refused();
    // A backup's age as the panel says it: "just now", "12 min ago", "3 h ago", "2 d ago".
    static std::string age_text(double seconds);

    // Texts of the welcome-back card, from the time away and the meter's gain.
    static std::string away_text(double seconds);

    void on_created() override;
    void on_start() override;
    void on_update() override;
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

private:
    void load();
    void store(services::Pref p, int value);
    // The choices the scene reads, handed to this game's services.
    void publish() const;
    void apply_sound();
    // Every text of the game's canvas at the text size: its own size as built, times the setting.
    void apply_text_size();
    // The settings rows made tall enough for their names at the text size, scrolling if need be.
    void layout_settings_rows();
    // The welcome card's lines given two lines each at a larger text size, the card as tall as that.
    void layout_welcome_card();
    // The upgrade rows' title and what it does given two lines each at a larger text size.
    void layout_upgrade_rows();
    // The keys panel's lines and the statistics' time played given two lines at a larger size.
    void layout_stats_rows();
    std::vector<std::pair<engine::ObjectRef, float>> text_bases_;  // each text and its size as built
    bool refresh_settings();
    bool refresh_stats();
    void open_card_if_away();
    bool refresh_saves();
    // Opens or closes a panel reached from the settings panel; closing it returns there.
    void open_from_settings(const engine::ObjectRef& panel, bool show);
    bool back_to_settings_ = false;
    void tool_done(const services::ToolResult& r);
    std::int32_t welcome_checked_ = 0;           // game_manager's away_count when last looked at
    std::vector<services::BackupInfo> backups_;  // as listed on the panel, newest first
    // What a tool that reloads the game said, for the scene it reloads into (taken up there when
    // it is created, so that the scene the tool ran in never shows it).
    std::string notice_;

public:
    static constexpr const char* KIND = "settings_manager";
    // Only dumped: the settings live in the key-value store, not in the saved game.
    static constexpr std::tuple FIELDS{
        services::dumped("sound", &settings_manager::sound),
        services::dumped("volume", &settings_manager::volume),
        services::dumped("reduce_flashing", &settings_manager::reduce_flashing),
        services::dumped("reduce_motion", &settings_manager::reduce_motion),
        services::dumped("quit_asks_first", &settings_manager::quit_asks_first),
        services::dumped("auto_tap_rate", &settings_manager::auto_tap_rate),
        services::dumped("text_size", &settings_manager::text_size),
        services::dumped("can_quit", &settings_manager::can_quit),
        services::dumped("saves_message", &settings_manager::saves_message),
    };
};

}  // namespace ui
