// What a player does with the saved game by hand: export it as a text code and import one, reset
// it, and go back to one of the backups that rotate beside it (<data dir>/backups/).
//
// A code is "irontap-<version>-<base64 of the document>-<CRC-32 of the document, 8 hex digits>".
// An imported code, like a restored backup, goes through the same checks as save.json; what fails
// them changes nothing. Every change backs up the current game first and then reloads the game
// scene from the new document, so the scene is restored exactly as at a start.
//
// Backups are taken at each start (from the document read, unless it was damaged), after each
// 10 minutes and each hour of play in a session, and before a change; the last 3 of each kind stay.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "engine/datetime.h"
#include "services/save_package.h"

namespace services {

struct ToolResult {
    bool ok = false;
    std::string message;  // for the player, one line
};

struct BackupInfo {
    std::string kind;  // "start", "10 minutes", "hour", "before a change"
    std::filesystem::path file;
    engine::DateTime taken;
    // Its place in the order of making, from 1; 0 for a backup of the versions before the number,
    // which counts as older than every numbered one. The clock may have run ahead or back.
    std::uint64_t sequence = 0;
};

// --- codes --------------------------------------------------------------------------------------

inline constexpr int SAVE_CODE_VERSION = 1;
// A saved game is a few hundred bytes; a code far larger is not one, and is not decoded.
inline constexpr std::size_t MAX_SAVE_CODE = 64 * 1024;

std::string make_save_code(const std::string& document_text);
// The document text a code holds, or nullopt with `why` set (for the player).
std::optional<std::string> read_save_code(std::string_view code, std::string& why);

std::uint32_t crc32(std::string_view bytes);
// The CRC-32 in 8 lower-case hex digits, as codes and saved games carry it.
std::string crc32_hex(std::string_view bytes);
std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

// --- the player's tools (on the current save system; each fails with a message without one) -----

// The current game as a code (saved first, so the code holds this moment). "" without a game.
std::string export_code();
ToolResult import_code(std::string_view code);
// Backs up, then clears the saved game (statistics included); consent, settings and backups stay.
ToolResult reset_game();
std::vector<BackupInfo> list_backups();  // newest first
ToolResult restore_backup(const BackupInfo& backup);

// --- rotation -----------------------------------------------------------------------------------

class BackupRotation {
public:
    static constexpr int KEEP = 3;
    static constexpr double TEN_MINUTES = 600.0;
    static constexpr double HOUR = 3600.0;

    // Hooks into the save system: a backup after each good start and after each save that crosses
    // 10 minutes or an hour of this session's play.
    explicit BackupRotation(SaveSystem& save, engine::Engine& engine);

    static std::filesystem::path folder(const engine::Engine& engine);  // <data dir>/backups
    // Writes `text` as a backup of `kind` and drops the oldest of that kind beyond KEEP.
    static bool take(engine::Engine& engine, const std::string& kind, const std::string& text);
    static std::vector<BackupInfo> list(const engine::Engine& engine);  // newest (in order of making) first

private:
    engine::Engine* engine_;
    double next_ten_ = TEN_MINUTES;
    double next_hour_ = HOUR;
    bool started_ = false;
};

}  // namespace services
