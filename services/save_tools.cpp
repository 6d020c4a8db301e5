/*
 * Turns the saved game into a text code and back, and replaces the current game with an imported,
 * restored or empty one. Import, reset and restore all end in replace_with, which stores a backup
 * of the current game before it writes the new document; import and restore first pass their text
 * through refuse. BackupRotation adds backups from hooks in the save system, and these go through
 * the same take as the backups before a change. No index of backups is kept: kind, time and order
 * live in the file names, which take writes and parse_name reads, so the two must agree.
 */
#include "services/save_tools.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"

namespace services {

// --- codes --------------------------------------------------------------------------------------
// By hand: the two dozen lines are smaller than a library the web build would also have to carry.

std::uint32_t crc32(std::string_view bytes) {
    // Built once, on the first call. Entry i is what eight single-bit steps make of the byte i, so
    // the loop below needs one lookup per byte instead of eight steps.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end is the usual CRC-32 convention, and empty
    // input gives 0. Changing either would make every code already handed out fail its checksum.
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {
// Indexed by a 6-bit value; b64_value is the inverse and has to change together with it. The
// alphabet has no '-', which is what lets read_save_code split a code at its dashes.
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view PREFIX = "irontap-";

int b64_value(char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}
}  // namespace

// Each 3 bytes become 4 characters, and a remainder of 1 or 2 bytes is filled up with '='. For
// example "M" (77) gives the 6-bit values 19 and 16, hence "TQ==".
std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than 2 bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t keep a byte above 127 from being sign-extended where char is
        // signed, which would overwrite the higher bits of v.
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                          std::uint8_t(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += B64[(v >> k) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += B64[(v >> 18) & 63];
        out += B64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? B64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: a length that is not a multiple of 4, a character outside the alphabet or a misplaced
// '=' gives nullopt. Empty text is valid and decodes to an empty string.
std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char ch = text[i + k];
            int d = b64_value(ch);
            // Padding counts only in the last group, as its fourth character or as its third and
            // fourth. It adds zero bits, so v is still a full 24 bits; "TQ==" gives 77 << 16, and
            // with pad at 2 only the first byte is written.
            if (ch == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                ++pad;
                d = 0;
            } else if (d < 0 || pad > 0) {
                return std::nullopt;
            }
            v = v << 6 | std::uint32_t(d);
        }
        out += char(v >> 16);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return out;
}

std::string crc32_hex(std::string_view bytes) {
    char crc[9];
    auto r = std::to_chars(crc, crc + 8, crc32(bytes), 16);
    std::string hex(crc, r.ptr);
    // to_chars writes no leading zeros, but read_save_code insists on 8 digits: 0x1a2b comes out
    // as "1a2b" and is filled up to "00001a2b".
    hex.insert(0, 8 - hex.size(), '0');
    return hex;
}

std::string make_save_code(const std::string& document_text) {
    return std::string(PREFIX) + std::to_string(SAVE_CODE_VERSION) + "-" + base64_encode(document_text) + "-" +
           crc32_hex(document_text);
}

// Checks run from cheap to specific, each with its own message: length, prefix, the two dashes,
// version, encoding, checksum. The length is measured before whitespace is dropped, so spaces
// count towards the limit.
std::optional<std::string> read_save_code(std::string_view code, std::string& why) {
    if (code.size() > MAX_SAVE_CODE) {
        why = "That code is far too long to be a saved game.";
        return std::nullopt;
    }
    // A code pasted from a message or a mail may have gained line breaks or spaces.
    std::string compact;
    for (char ch : code)
        if (!std::isspace(static_cast<unsigned char>(ch))) compact += ch;
    // A view into compact, which must therefore outlive c and everything cut from it; the decoded
    // body is a string of its own.
    std::string_view c = compact;
    if (!c.starts_with(PREFIX)) {
        why = "That is not a save code.";
        return std::nullopt;
    }
    c.remove_prefix(PREFIX.size());
    // With the prefix gone, "1-<base64>-<crc>" remains: the first dash ends the version and the
    // last one starts the checksum. If both are the same dash, a part is missing.
    const auto dash = c.find('-');
    const auto last = c.rfind('-');
    int version = 0;
    if (dash == std::string_view::npos || dash == last ||
        std::from_chars(c.data(), c.data() + dash, version).ptr != c.data() + dash) {
        why = "That save code is incomplete.";
        return std::nullopt;
    }
    // An empty version or one too large for an int leaves version at 0, so it is turned away here
    // rather than by the parse above.
    if (version != SAVE_CODE_VERSION) {
        why = version > SAVE_CODE_VERSION ? "That save code comes from a newer version of the game."
                                          : "That save code is not one this game can read.";
        return std::nullopt;
    }
    std::uint32_t crc = 0;
    const std::string_view hex = c.substr(last + 1);
    auto body = base64_decode(c.substr(dash + 1, last - dash - 1));
    // The size is tested first because the parse reads exactly 8 characters from hex.
    if (hex.size() != 8 || std::from_chars(hex.data(), hex.data() + 8, crc, 16).ptr != hex.data() + 8 || !body) {
        why = "That save code is damaged.";
        return std::nullopt;
    }
    if (crc32(*body) != crc) {
        why = "That save code is damaged (its checksum does not match).";
        return std::nullopt;
    }
    return body;
}

// --- the player's tools -------------------------------------------------------------------------

namespace {
constexpr const char* BEFORE_CHANGE = "before a change";

// Borrowed pointers, both non-null whenever tools() returns a value.
struct Tools {
    SaveSystem* save;
    engine::Engine* engine;
};
// The common gate of the player's tools: it needs a save system, an engine and a data folder. On
// failure the player's message is already in r, so callers just return r.
std::optional<Tools> tools(ToolResult& r) {
    auto* s = SaveSystem::current();
    auto* e = engine::Engine::current();
    if (s && e && !e->data_dir().empty()) return Tools{s, e};
    r.message = "The game is not being saved here.";
    return std::nullopt;
}

// The current game kept among the backups, so that any change can be undone.
bool back_up_current(const Tools& t) {
    // Saving first brings the progress since the last save into the backup. An empty text after
    // that means there is no game to keep, which counts as success.
    t.save->save_now();
    const std::string& text = t.save->saved_text();
    return text.empty() || BackupRotation::take(*t.engine, BEFORE_CHANGE, text);
}

// The order matters: a failed backup stops the change before the saved game is touched. Callers
// check the text beforehand, as nothing here looks at its content.
ToolResult replace_with(const Tools& t, const std::string& text, std::string done) {
    ToolResult r;
    if (!back_up_current(t)) {
        r.message = "The current game could not be backed up, so nothing was changed.";
        return r;
    }
    if (!t.save->replace_saved_game(text)) {
        r.message = "The saved game could not be written, so nothing was changed.";
        return r;
    }
    r.ok = true;
    r.message = std::move(done);
    return r;
}

// The damage that keeps a document out, for the player; "" when it can be restored.
std::string refuse(const Tools& t, const std::string& text) {
    auto problems = t.save->check_text(text);
    if (problems.empty()) return "";
    engine::log_warn("SAVE: refused a saved game: {}", problems.front());
    return "That saved game is damaged (" + problems.front() + "), so nothing was changed.";
}
}  // namespace

std::string export_code() {
    ToolResult r;
    auto t = tools(r);
    if (!t) return "";
    t->save->save_now();
    const std::string& text = t->save->saved_text();
    return text.empty() ? "" : make_save_code(text);
}

ToolResult import_code(std::string_view code) {
    ToolResult r;
    auto t = tools(r);
    if (!t) return r;
    auto text = read_save_code(code, r.message);
    if (!text) return r;
    // refuse returns "" for a good document, so the assignment also clears the message, and a
    // non-empty one ends the import with ok still false.
    if (r.message = refuse(*t, *text); !r.message.empty()) return r;
    return replace_with(*t, *text, "Imported the saved game.");
}

ToolResult reset_game() {
    ToolResult r;
    auto t = tools(r);
    if (!t) return r;
    const SaveDoc empty = {{"format", SaveSystem::FORMAT}, {"components", SaveDoc::object()}};
    return replace_with(*t, SaveSystem::sealed_text(empty), "The game starts over; the old one is among the backups.");
}

// Needs no save system, unlike the other tools; without an engine or a data folder the list is
// just empty.
std::vector<BackupInfo> list_backups() {
    auto* e = engine::Engine::current();
    return e && !e->data_dir().empty() ? BackupRotation::list(*e) : std::vector<BackupInfo>{};
}

ToolResult restore_backup(const BackupInfo& backup) {
    ToolResult r;
    auto t = tools(r);
    if (!t) return r;
    // Read into memory before replace_with makes its own backup: that backup rotates out the
    // oldest "before a change" file, which may be the very one being restored.
    auto text = t->save->read_checked_text(backup.file, r.message);
    if (!text) return r;
    if (r.message = refuse(*t, *text); !r.message.empty()) return r;
    return replace_with(*t, *text, "Restored the backup.");
}

// --- rotation -----------------------------------------------------------------------------------

namespace {
struct KindName {
    const char* kind;
    const char* file;  // the file name's first word
};
// The one table of kinds: take refuses a kind that is not here, and parse_name skips files whose
// first word is not here. Renaming a file word hides the existing backups of that kind from the
// list and the rotation.
constexpr KindName KINDS[] = {{"start", "start"}, {"10 minutes", "10min"}, {"hour", "hour"}, {BEFORE_CHANGE, "change"}};

const KindName* kind_named(std::string_view kind) {
    for (auto& k : KINDS)
        if (kind == k.kind) return &k;
    return nullptr;
}

// "start-2026-06-01T12-00-00.000-42.json" back into its kind, moment and sequence number (older
// names lack the number); nullopt for other files.
std::optional<BackupInfo> parse_name(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (!name.ends_with(".json")) return std::nullopt;
    for (auto& k : KINDS) {
        const std::string head = std::string(k.file) + "-";
        if (!name.starts_with(head)) continue;
        std::string stamp = name.substr(head.size(), name.size() - head.size() - 5);
        std::uint64_t sequence = 0;
        // The stamp is 23 characters ("2026-06-01T12-00-00.000"); a number may follow it.
        if (stamp.size() > 24 && stamp[23] == '-') {
            const char* from = stamp.data() + 24;
            const char* to = stamp.data() + stamp.size();
            auto [end, ec] = std::from_chars(from, to, sequence);
            // A number must run to the end of the stamp, and 0 is refused because it stands for an
            // unnumbered backup.
            if (ec != std::errc() || end != to || sequence == 0) return std::nullopt;
            stamp.resize(23);
        }
        // The file name spells the time with '-' for ':' (a ':' is awkward on other systems).
        if (stamp.size() < 19) return std::nullopt;
        stamp[13] = ':';
        stamp[16] = ':';
        auto t = engine::DateTime::parse_iso(stamp);
        if (!t) return std::nullopt;
        return BackupInfo{k.kind, file, *t, sequence};
    }
    return std::nullopt;
}
}  // namespace

// Both hooks capture this, so the rotation must stay alive and at the same address for as long as
// the save system can call them.
BackupRotation::BackupRotation(SaveSystem& save, engine::Engine& engine) : engine_(&engine) {
    save.on_restored_text = [this](const std::string& text, bool damaged) {
        // Only the first restore of a session is a start; later ones are reloads.
        if (started_) return;
        // Set even when the document is damaged or empty, so a later reload in the session is not
        // taken for a start.
        started_ = true;
        if (!damaged && !text.empty()) take(*engine_, "start", text);
    };
    save.on_written_text = [this](const std::string& text) {
        const double played = engine_->time().clock;
        // One save makes at most one backup of this kind, however many marks were passed: with
        // next_ten_ at 600 and a save at 1250, one is taken and the mark moves to 1800. It moves
        // on even if take fails.
        if (played >= next_ten_) {
            take(*engine_, "10 minutes", text);
            while (next_ten_ <= played) next_ten_ += TEN_MINUTES;
        }
        if (played >= next_hour_) {
            take(*engine_, "hour", text);
            while (next_hour_ <= played) next_hour_ += HOUR;
        }
    };
}

std::filesystem::path BackupRotation::folder(const engine::Engine& engine) { return engine.data_dir() / "backups"; }

std::vector<BackupInfo> BackupRotation::list(const engine::Engine& engine) {
    std::vector<BackupInfo> out;
    std::error_code ec;
    // With ec given, a folder that does not exist yet yields an empty list instead of an
    // exception.
    for (auto& entry : std::filesystem::directory_iterator(folder(engine), ec))
        if (entry.is_regular_file(ec))
            if (auto b = parse_name(entry.path())) out.push_back(std::move(*b));
    // In order of making: by number, and the unnumbered (older) ones by their dates.
    std::sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) {
        if (a.sequence != b.sequence) return a.sequence > b.sequence;
        return a.taken != b.taken ? a.taken > b.taken : a.file > b.file;
    });
    return out;
}

bool BackupRotation::take(engine::Engine& engine, const std::string& kind, const std::string& text) {
    const KindName* k = kind_named(kind);
    if (!k || engine.data_dir().empty()) return false;
    std::string stamp = engine.clock().now().iso();
    if (stamp.empty()) return false;
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::vector<BackupInfo> all = list(engine);
    // The list is sorted with the highest number first, so front() holds it. Numbers run across
    // all kinds: after "start" number 42, an "hour" backup gets 43; with none or only unnumbered
    // ones, counting starts at 1.
    const std::uint64_t sequence = (all.empty() ? 0 : all.front().sequence) + 1;
    std::filesystem::path file =
        folder(engine) / (std::string(k->file) + "-" + stamp + "-" + std::to_string(sequence) + ".json");
    // Older ones of the kind go first: the write below is what tells a browser to store the folder.
    std::vector<BackupInfo> same;
    for (auto& b : all)
        if (b.kind == kind && b.file != file) same.push_back(b);
    std::error_code ec;
    // same is newest first, so the first KEEP - 1 = 2 stay and the new file makes the third. A
    // file that cannot be removed does not stop the backup.
    for (std::size_t i = KEEP - 1; i < same.size(); ++i) std::filesystem::remove(same[i].file, ec);
    return engine::write_file_atomic(file, text, "SAVE");
}

}  // namespace services
