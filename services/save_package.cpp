// The save package: values, the registry of scene objects, and the save system's files.
// Sections: values | references | handlers | the save system (restore, save, files).
#include "services/save_package.h"
#include "services/game_services.h"
#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unistd.h>
#include "engine/component.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "services/save_tools.h"
#include <unordered_map>
#include <unordered_set>

namespace services {

// --- values -------------------------------------------------------------------------------------

bool SaveValue<std::int32_t>::read(const SaveDoc& j, std::int32_t& out) {
    // A non-negative whole number is held unsigned, so it is compared in that form first. Read as
    // a signed number, 18446744073709551615 would turn into -1 and pass the range test below.
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return false;
        out = std::int32_t(v);
        return true;
    }
    // A number held as floating point is refused, even 3.0. On each refusal `out` keeps what the
    // caller put there.
    if (!j.is_number_integer()) return false;
    auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    out = std::int32_t(v);
    return true;
}

// The shortest decimal that reads back as the same float, so the file says 0.1 and not
// 0.10000000149011612; the plain widening is the fallback where a double in between would round.
SaveDoc SaveValue<float>::write(float v) {
    // JSON has no spelling for infinity or NaN, so null stands in. The read refuses null, which
    // leaves the field as it was.
    if (!std::isfinite(v)) return nullptr;
    char buf[32];
    // to_chars writes no terminator, and strtod needs one.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    *r.ptr = '\0';
    // For 0.1f the text is "0.1", and the double 0.1 narrows back to the same float, so it is
    // used. Under a locale with a decimal comma strtod stops at the point and gives 0; the
    // comparison catches that too, and the widened float is written.
    double d = std::strtod(buf, nullptr);
    return float(d) == v ? d : double(v);
}

bool SaveValue<float>::read(const SaveDoc& j, float& out) {
    if (!j.is_number()) return false;
    // The finite test comes after the narrowing, since 1e39 is a finite double but infinite as a
    // float.
    float f = float(j.get<double>());
    if (!std::isfinite(f)) return false;
    out = f;
    return true;
}

// A double is written in its shortest decimal that reads back as the same double.
SaveDoc SaveValue<double>::write(double v) {
    if (!std::isfinite(v)) return nullptr;
    return v;
}

bool SaveValue<double>::read(const SaveDoc& j, double& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

bool SaveValue<bool>::read(const SaveDoc& j, bool& out) {
    // Nothing is converted: 0, 1 and "true" are all refused.
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

bool SaveValue<std::string>::read(const SaveDoc& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

SaveDoc SaveValue<engine::DateTime>::write(engine::DateTime v) {
    // Null is the stored form of "never", and the read takes it back as such, along with an empty
    // string.
    if (v.is_never()) return nullptr;
    return v.iso();
}

bool SaveValue<engine::DateTime>::read(const SaveDoc& j, engine::DateTime& out) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
        out = engine::DateTime::never();
        return true;
    }
    if (!j.is_string()) return false;
    auto t = engine::DateTime::parse_iso(j.get<std::string>());
    if (!t) return false;
    out = *t;
    return true;
}

// --- references ---------------------------------------------------------------------------------

SaveDoc SaveRefs::write(const engine::Component* c) const {
    // A reference to nothing is stored as null, which object_of turns back into a null pointer.
    if (!c) return nullptr;
    SaveDoc ref = SaveDoc::object();
    ref["object"] = engine::full_path(c->game_object());
    // The handler's kind comes first, so a reference uses the same name as the component's own
    // entry in the document. Without a handler, or without a save system, the component's own kind
    // is used, or null if it has none.
    const SaveHandlerBase* h = system_ ? system_->handler_for(*c) : nullptr;
    if (h) ref["kind"] = h->kind();
    else if (c->kind()) ref["kind"] = c->kind();
    else ref["kind"] = nullptr;
    return ref;
}

// Finds the object by its stored path alone; the "kind" in the reference is not looked at. A
// malformed reference and a path that leads nowhere both give null.
engine::GameObject* SaveRefs::object_of(const SaveDoc& ref) const {
    if (!ref.is_object()) return nullptr;
    auto it = ref.find("object");
    if (it == ref.end() || !it->is_string()) return nullptr;
    engine::GameObject* o = engine::find_full_path(*scene_, it->get_ref<const std::string&>());
    // An object already marked destroyed can still be found by path, so it is treated as absent.
    return o && !o->destroyed() ? o : nullptr;
}

// --- handlers -----------------------------------------------------------------------------------

bool SaveHandlerBase::wrong_kind(const char* op) const {
    // With asserts compiled out, the false returned below is what tells the caller that nothing
    // was done.
    engine::log_error("SAVE: the {} handler was asked to {} a component of another kind", kind_, op);
    assert(false && "a save handler was given a component of another kind");
    return false;
}

std::string shown_value(const SaveDoc& v) {
    // Only scalars are written out whole: a nested value is named by its type, as quoting it would
    // walk all of it.
    if (v.is_object()) return "an object";
    if (v.is_array()) return "an array";
    // Bytes that are not valid UTF-8 are replaced; the default error handler would throw while a
    // log line is being built.
    std::string shown = v.dump(-1, ' ', false, SaveDoc::error_handler_t::replace);
    if (shown.size() > 40) {
        // 37 bytes and the three dots make 40. If a two-byte character occupies bytes 36 and 37,
        // byte 37 is a continuation byte, so the cut steps back to 36 and the whole character is
        // dropped.
        std::size_t cut = 37;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // not mid-character
        shown = shown.substr(0, cut) + "...";
    }
    return shown;
}

// Besides logging, this raises the shared counter that SaveSystem::restore compares before and
// after its reads. A warning that did not count would let a damaged file pass as sound and later
// become the backup.
void SaveHandlerBase::warn_not_object(const SaveDoc& in) const {
    ++detail::mistyped_values;
    engine::log_warn("SAVE: the stored {} is {}, not an object; its fields keep their values", kind_, in.type_name());
}

void SaveHandlerBase::warn_wrong_type(const std::string& key, const char* type_name, const SaveDoc& v) const {
    ++detail::mistyped_values;
    engine::log_warn("SAVE: {}.{} holds {}, which is not {}; keeping the current value", kind_, key, shown_value(v),
                     type_name);
}

void SaveHandlerBase::warn_unstorable(const std::string& key, const std::string& value, bool kept,
                                      const SaveDoc& written) const {
    // The warning's name is made of kind and key, so a field that stays unstorable is reported
    // once and not at each save.
    engine::warn_once("save.unstorable." + kind_ + "." + key,
                      "SAVE: {}.{} is {}, which a saved game cannot hold; saving {} instead ({})", kind_, key, value,
                      kept ? "what the saved game holds" : "its initial value", shown_value(written));
}

// --- the save system ----------------------------------------------------------------------------

SaveSystem::SaveSystem(engine::Engine& engine) : engine_(&engine), alive_(std::make_shared<SaveSystem*>(this)) {
    std::weak_ptr<SaveSystem*> w = alive_;
    engine.on_scene_created.push_back([w](engine::Scene& s) {
        if (auto p = w.lock()) (*p)->restore(s);
    });
    game_services(engine).save = this;
}

SaveSystem::~SaveSystem() {
    auto& s = game_services(*engine_);
    if (s.save == this) s.save = nullptr;
}

SaveSystem* SaveSystem::current() { return game_services().save; }

void SaveSystem::add_handler(std::unique_ptr<SaveHandlerBase> h) {
    // A handler of the same kind is replaced in its slot, because the order of handlers_ decides
    // which one handler_for finds first and the order of the saved components. Pointers to the
    // replaced handler that handler_for gave out are dangling afterwards.
    for (auto& old : handlers_)
        if (old->kind() == h->kind()) {
            old = std::move(h);
            return;
        }
    handlers_.push_back(std::move(h));
}

const SaveHandlerBase* SaveSystem::handler_for(const engine::Component& c) const {
    for (auto& h : handlers_)
        if (h->handles(c)) return h.get();
    return nullptr;
}

std::filesystem::path SaveSystem::file() const { return engine_->data_dir() / FILE_NAME; }
std::filesystem::path SaveSystem::backup_file() const {
    return engine_->data_dir() / (std::string(FILE_NAME) + ".bak");
}

// With an empty directory, file() would be a bare relative name and land in the working directory,
// so restoring and saving both ask here first. The warning is given once.
bool SaveSystem::have_data_dir() const {
    if (!engine_->data_dir().empty()) return true;
    if (!warned_no_dir_) {
        const_cast<SaveSystem*>(this)->warned_no_dir_ = true;
        engine::log_warn("SAVE: no data directory is set; the game is not saved");
    }
    return false;
}

void SaveSystem::restore(engine::Scene& scene) {
    restored_scene_ = &scene;
    last_restore_damaged_ = false;
    std::vector<std::pair<const SaveHandlerBase*, engine::Component*>> targets;
    for (auto& h : handlers_)
        if (auto* c = h->locate(scene)) targets.emplace_back(h.get(), c);
    if (targets.empty() || !have_data_dir()) return;

    std::optional<SaveDoc> doc = load_document();
    if (!doc) {
        // A game with nothing saved yet starts all the same: what restores later is a reload.
        if (on_restored_text) on_restored_text("", last_restore_damaged_);
        return;
    }
    // What the reads below report themselves (wrong types, values brought into bounds) they count.
    std::vector<std::string> damage = damage_of(*doc, false);
    const int reported_before = detail::clamped_values + detail::mistyped_values;
    SaveRefs refs(scene, this);
    int restored = 0;
    // In stored order, each stored object into the component of its kind; unknown kinds restore
    // nothing.
    for (auto& [kind, obj] : (*doc)["components"].items())
        for (auto& [h, c] : targets)
            if (h->kind() == kind && h->read_component(obj, *c, refs)) ++restored;
    // A document of no components is a new game (a reset writes one).
    if ((*doc)["components"].empty()) engine::log_info("SAVE: a new game");
    else engine::log_info("SAVE: restored {} of {} saved components", restored, targets.size());
    warn_renamed_keys(*doc);
    const bool reported = detail::clamped_values + detail::mistyped_values != reported_before;
    if (reported || !damage.empty()) met_damage(damage);
    if (on_restored_text) on_restored_text(loaded_from_ == file() ? main_text_ : backup_text_, last_restore_damaged_);
}

// A key the kind does not know beside one it misses is most likely that key, damaged or renamed:
// its field kept its value, so say which.
void SaveSystem::warn_renamed_keys(const SaveDoc& doc) const {
    for (auto& [kind, obj] : doc["components"].items()) {
        if (!obj.is_object()) continue;
        for (auto& h : handlers_) {
            if (h->kind() != kind) continue;
            const auto keys = h->keys();
            std::vector<std::string> unknown, missing;
            for (auto& [key, value] : obj.items())
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) unknown.push_back(key);
            if (unknown.empty()) break;
            for (auto& key : keys)
                if (!obj.contains(key)) missing.push_back(key);
            if (missing.empty()) break;
            auto names = [](const std::vector<std::string>& v) {
                std::string out;
                for (std::size_t i = 0; i < v.size() && i < 3; ++i) out += (i ? ", " : "") + shown_value(SaveDoc(v[i]));
                if (v.size() > 3) out += " and " + std::to_string(v.size() - 3) + " more";
                return out;
            };
            engine::log_warn("SAVE: {} holds the unknown key {} and lacks {}; those fields keep their values", kind,
                             names(unknown), names(missing));
            break;
        }
    }
}

// Works on what load_document left behind: loaded_from_, the text read from it, and last_doc_.
// Damage here means a document that parsed and was restored as far as it could be; one that does
// not parse is dealt with in read_document.
void SaveSystem::met_damage(const std::vector<std::string>& damage) {
    last_restore_damaged_ = true;
    const std::string name = loaded_from_.filename().string();
    for (auto& line : damage) engine::log_warn("SAVE: {} is damaged: {}", name, line);  // the rest is logged
    const std::string& text = loaded_from_ == file() ? main_text_ : backup_text_;
    auto to = engine::keep_aside(loaded_from_, text, stamp());
    if (to.empty()) engine::log_error("SAVE: the damaged {} could not be kept aside", name);
    else
        engine::log_warn("SAVE: the damaged {} is kept as {} and will not become the backup", name,
                         to.filename().string());
    // False when the backup was the damaged one. main_text_ is empty in that case, which by itself
    // keeps the next write from rotating.
    main_damaged_ = loaded_from_ == file();
    // Kinds no handler knows are damage, not data: they stay in the copy kept aside, out of the
    // next save, so that one damaged restore does not make every later one damaged too.
    if (last_doc_.is_object() && last_doc_.contains("components")) {
        // Entries are appended directly, without a lookup for duplicates; the keys come from an
        // existing object and are already distinct.
        SaveDoc kept = SaveDoc::object();
        std::unordered_set<std::string_view> known;
        for (auto& h : handlers_) known.insert(h->kind());
        for (auto& [kind, obj] : last_doc_["components"].items())
            if (known.count(kind)) kept.get_ref<SaveDoc::object_t&>().emplace_back(kind, obj);
        last_doc_["components"] = std::move(kept);
    }
}

std::vector<std::string> SaveSystem::check_document(const SaveDoc& doc) const { return damage_of(doc, true); }

std::vector<std::string> SaveSystem::damage_of(const SaveDoc& doc, bool values) const {
    std::vector<std::string> out;
    if (engine::json_depth(doc) > engine::MAX_JSON_DEPTH) {
        out.push_back("it is nested more than " + std::to_string(engine::MAX_JSON_DEPTH) + " levels deep");
        return out;
    }
    auto comps = doc.is_object() ? doc.find("components") : doc.end();
    if (!doc.is_object() || comps == doc.end() || !comps->is_object()) {
        out.push_back("it holds no \"components\" object");
        return out;
    }
    if (auto f = doc.find("format");
        f != doc.end() &&
        !(f->is_number_integer() && f->get<std::int64_t>() >= OLDEST_FORMAT && f->get<std::int64_t>() <= FORMAT))
        out.push_back("its \"format\" is " + shown_value(*f) + ", not " + std::to_string(OLDEST_FORMAT) + " to " +
                      std::to_string(FORMAT));
    std::unordered_map<std::string_view, const SaveHandlerBase*> by_kind;
    for (auto& h : handlers_) by_kind.emplace(h->kind(), h.get());
    // A few lines say what is wrong; a document damaged all over says how much more there is.
    constexpr std::size_t SHOWN = 20;
    std::size_t unknown = 0;
    std::vector<std::string> lines;
    for (auto& [kind, obj] : comps->items()) {
        auto h = by_kind.find(kind);
        if (h == by_kind.end()) {
            if (++unknown <= 3) lines.push_back("unknown component kind " + shown_value(SaveDoc(kind)));
            continue;
        }
        if (lines.size() < SHOWN) h->second->check(obj, lines, values);
    }
    if (unknown > 3) lines.push_back(std::to_string(unknown - 3) + " more unknown component kinds");
    if (lines.size() > SHOWN) {
        const std::size_t more = lines.size() - SHOWN;
        lines.resize(SHOWN);
        lines.push_back("and " + std::to_string(more) + " more");
    }
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

std::optional<SaveDoc> SaveSystem::load_document() {
    remove_stale_temp_files();
    // Those of every file of the data directory too (prefs, backups), once they are a minute old.
    engine::remove_stale_temporaries(engine_->data_dir());
    engine::remove_stale_temporaries(engine_->data_dir() / "backups");
    last_doc_ = SaveDoc();
    main_text_.clear();
    backup_text_.clear();

    std::error_code ec;
    const bool had_main = std::filesystem::exists(file(), ec);
    main_damaged_ = false;
    std::string text;
    if (auto doc = read_document(file(), text)) {
        main_text_ = text;
        last_doc_ = *doc;
        loaded_from_ = file();
        return doc;
    }
    if (auto doc = read_document(backup_file(), text)) {
        loaded_from_ = backup_file();
        engine::log_warn("SAVE: {} {}; restoring the backup {}", file().filename().string(),
                         had_main ? "could not be used" : "is missing", backup_file().filename().string());
        backup_text_ = text;
        last_doc_ = *doc;
        return doc;
    }
    if (had_main) engine::log_error("SAVE: no usable backup either; starting from the initial values");
    else engine::log_info("SAVE: no saved game; starting from the initial values");
    return std::nullopt;
}

namespace {
// A saved game is a few hundred bytes; a file this size is not one, and is not read whole.
constexpr std::size_t MAX_SAVE_BYTES = 4u << 20;

constexpr const char* CHECKSUM = "checksum";

std::string document_bytes(const SaveDoc& doc) {
    std::string text = doc.dump(2, ' ', false, SaveDoc::error_handler_t::replace);
    text += '\n';
    return text;
}

// Why a format-2 document's checksum does not vouch for it, or "" when it does; the checksum key
// is taken out of `doc` either way.
std::string unseal(SaveDoc& doc) {
    auto& obj = doc.get_ref<SaveDoc::object_t&>();
    const bool sealed = obj.back().first == CHECKSUM;
    const SaveDoc sum = sealed ? obj.back().second : SaveDoc();
    if (sealed) obj.pop_back();
    if (!sealed) return doc.contains(CHECKSUM) ? "its checksum is not its last key" : "it has no checksum";
    if (!sum.is_string()) return "its checksum is " + shown_value(sum) + ", not 8 hex digits";
    if (sum.get_ref<const std::string&>() != crc32_hex(document_bytes(doc)))
        return "its checksum does not match its content";
    return "";
}

// Why the text is not a saved game, or "" when `doc` now holds it (without its checksum).
std::string parse_save_text(const std::string& content, SaveDoc& doc) {
    std::string why = engine::parse_json_limited(content, doc);
    if (!why.empty()) return why;  // the log keeps it valid UTF-8
    auto comps = doc.is_object() ? doc.find("components") : doc.end();
    if (!doc.is_object() || comps == doc.end() || !comps->is_object()) return "it holds no \"components\" object";
    auto f = doc.find("format");
    if (f != doc.end() && f->is_number_integer() && f->get<std::int64_t>() == SaveSystem::FORMAT) return unseal(doc);
    return "";
}

// Why the file is not a saved game, or "" when `doc` and `text` now hold it.
std::string parse_save_file(const std::filesystem::path& path, SaveDoc& doc, std::string& text) {
    std::string why;
    auto content = engine::read_file(path, MAX_SAVE_BYTES, &why);
    if (!content) return why.empty() ? "it cannot be read" : why;
    why = parse_save_text(*content, doc);
    // Moved only once the parse has succeeded, so after a failure the caller's `text` is as it
    // was.
    if (why.empty()) text = std::move(*content);
    return why;
}
}  // namespace

std::string SaveSystem::stamp() const {
    std::string stamp = engine_->clock().now().iso();
    // Colons are not allowed in file names on some systems: a time such as 12:30:05 becomes
    // 12-30-05.
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    return stamp.empty() ? "unknown" : stamp;
}

std::optional<SaveDoc> SaveSystem::read_document(const std::filesystem::path& path, std::string& text) {
    std::error_code ec;
    // exists() follows links, so a link to a missing target counts as absent. The second test lets
    // such a link through to the read, which fails and has it moved aside. A path with nothing at
    // it is no error and is not logged.
    if (!std::filesystem::exists(path, ec) && !std::filesystem::is_symlink(path, ec)) return std::nullopt;
    SaveDoc doc;
    std::string why = parse_save_file(path, doc, text);
    if (why.empty()) return doc;
    // Kept for a look later, under a name no save will ever write.
    auto to = engine::move_aside(path, stamp());
    if (to.empty())
        engine::log_error("SAVE: {} is damaged ({}) and could not be moved aside", path.filename().string(), why);
    else
        engine::log_error("SAVE: {} is damaged ({}); moved aside as {}", path.filename().string(), why,
                          to.filename().string());
    return std::nullopt;
}

// A write killed half-way leaves its temporary file behind; the old file is intact beside it.
void SaveSystem::remove_stale_temp_files() const {
    std::error_code ec;
    // Files of this process are left alone, as one may belong to a write in progress. The closing
    // dash keeps process 81 from taking the files of process 812 for its own.
    const std::string own = ".tmp-" + std::to_string(::getpid()) + "-";
    // With the error code given, a directory that cannot be opened yields no entries instead of
    // throwing.
    for (auto& entry : std::filesystem::directory_iterator(engine_->data_dir(), ec)) {
        std::string name = entry.path().filename().string();
        bool ours = name.rfind(std::string(FILE_NAME) + ".tmp-", 0) == 0 ||
                    name.rfind(std::string(FILE_NAME) + ".bak.tmp-", 0) == 0;
        if (ours && name.find(own) == std::string::npos) std::filesystem::remove(entry.path(), ec);
    }
}

std::string SaveSystem::sealed_text(SaveDoc doc) {
    doc["format"] = FORMAT;
    doc.erase(CHECKSUM);
    const std::string covered = document_bytes(doc);
    doc[CHECKSUM] = crc32_hex(covered);
    return document_bytes(doc);
}

// Lists handled kinds in the order of the handlers, then unknown kinds in stored order. The order
// must be stable, since save() compares whole texts to see whether anything changed.
SaveDoc SaveSystem::build_document(const engine::Scene& scene) const {
    SaveDoc out = SaveDoc::object();
    out["format"] = FORMAT;
    out["components"] = SaveDoc::object();
    // Taken after the last key is added to `out`: this object keeps its entries in a vector, and
    // another insertion could move them and leave the reference dangling.
    SaveDoc& comps = out["components"];
    const SaveDoc* stored = nullptr;
    if (last_doc_.is_object() && last_doc_.contains("components") && last_doc_["components"].is_object())
        stored = &last_doc_["components"];

    SaveRefs refs(scene, this);
    for (auto& h : handlers_) {
        if (auto* c = h->locate(scene)) {
            SaveDoc obj = SaveDoc::object();
            // What the saved game already holds for this kind is passed along, so a value that
            // cannot be stored can fall back to it.
            const SaveDoc* held = stored && stored->contains(h->kind()) ? &(*stored)[h->kind()] : nullptr;
            h->write_component(*c, obj, refs, held);
            comps[h->kind()] = std::move(obj);
        } else if (stored && stored->contains(h->kind())) {
            // Not in this scene: what was saved of it stays saved.
            comps[h->kind()] = (*stored)[h->kind()];
        }
    }
    if (stored) {
        // Through a set: the ordered map's own lookup is a scan, and a document may hold many kinds.
        std::unordered_set<std::string_view> written;
        for (auto& h : handlers_) written.insert(h->kind());
        // emplace_back does not look for an existing key; the set above is what rules out
        // duplicates.
        auto& obj_of = comps.get_ref<SaveDoc::object_t&>();
        for (auto& [kind, obj] : stored->items())
            if (!written.count(kind)) obj_of.emplace_back(kind, obj);
    }
    return out;
}

bool SaveSystem::save(const engine::Scene& scene) {
    if (!have_data_dir()) return false;
    if (&scene == replaced_scene_) return false;  // a newer saved game replaced what it shows
    if (&scene != restored_scene_) {
        // Saving a scene whose fields were never restored would put initial values over progress.
        engine::log_error("SAVE: the scene was not restored from the saved game; not saving over it");
        return false;
    }
    bool any = std::any_of(handlers_.begin(), handlers_.end(), [&](auto& h) { return h->locate(scene); });
    if (!any) return false;

    SaveDoc doc = build_document(scene);
    std::string text = sealed_text(doc);
    if (text == main_text_) return true;
    return write_saved_text(std::move(text), std::move(doc));
}

bool SaveSystem::write_saved_text(std::string text, SaveDoc doc) {
    // save.json.bak only ever receives a document known to be whole and sound: the one save.json
    // holds now, unless its restore met damage. It is kept by a link, not copied.
    bool rotate = !main_text_.empty() && main_text_ != backup_text_ && !main_damaged_;
    const std::filesystem::path bak = backup_file();
    // The link takes the file as it is on disk: only when that is the document known to be sound
    // (reading a few hundred bytes costs far less than a sync); else the known text is written.
    bool link = false;
    if (rotate) {
        auto on_disk = engine::read_file(file(), MAX_SAVE_BYTES);
        link = on_disk && *on_disk == main_text_;
        if (!link) rotate = engine::write_file_atomic(bak, main_text_, "SAVE");
    }
    last_write_failed_ = !engine::write_file_atomic(file(), text, "SAVE", link ? &bak : nullptr);
    if (last_write_failed_) return false;
    if (rotate) backup_text_ = main_text_;
    main_text_ = std::move(text);
    main_damaged_ = false;
    last_doc_ = std::move(doc);
    if (on_written_text) on_written_text(main_text_);
    return true;
}

// Changes nothing in the save system. A text that does not parse gives that one reason; otherwise
// the stored values are checked as well.
std::vector<std::string> SaveSystem::check_text(const std::string& text) const {
    SaveDoc doc;
    std::string why = parse_save_text(text, doc);
    if (!why.empty()) return {why};
    return check_document(doc);
}

// Unlike read_document, this leaves an unusable file where it is and hands the reason back as a
// sentence instead of logging it.
std::optional<std::string> SaveSystem::read_checked_text(const std::filesystem::path& path, std::string& why) const {
    SaveDoc doc;
    std::string text;
    why = parse_save_file(path, doc, text);
    if (why.empty()) return text;
    why = "That backup cannot be used (" + why + ").";
    return std::nullopt;
}

bool SaveSystem::replace_saved_game(const std::string& text) {
    if (!have_data_dir()) return false;
    SaveDoc doc;
    // Parsed before anything is written, so a text that is not a saved game leaves the current one
    // untouched.
    if (!parse_save_text(text, doc).empty()) return false;
    if (!write_saved_text(text, std::move(doc))) return false;
    if (engine::Scene* s = engine_->scene()) {
        // The old scene goes on running until the requested load takes place. The mark makes
        // save() refuse it, or its state would overwrite the game just put in place; the scene
        // created next restores from the new file.
        replaced_scene_ = s;
        engine_->request_load_scene(s->build_index());
    }
    return true;
}

bool SaveSystem::save_now() {
    engine::Scene* s = engine_->scene();
    return s && save(*s);
}

// Requests made before the posted task runs are merged into one save. The task clears the flag
// before it saves, so a request made during that save is queued again and not lost.
void SaveSystem::request_save() {
    if (save_pending_) return;
    save_pending_ = true;
    // The posted task may run after the save system is gone; it then does nothing.
    std::weak_ptr<SaveSystem*> w = alive_;
    engine_->post([w] {
        if (auto p = w.lock()) {
            (*p)->save_pending_ = false;
            (*p)->save_now();
        }
    });
}

namespace {
SaveSystem* current_or_warn() {
    SaveSystem* s = SaveSystem::current();
    if (!s) engine::warn_once("save.none", "SAVE: no save system was set up; the game is not saved");
    return s;
}
}  // namespace

void request_save() {
    if (auto* s = current_or_warn()) s->request_save();
}

// False also when no save system exists or no scene is loaded.
bool save_now() {
    auto* s = current_or_warn();
    return s && s->save_now();
}

}  // namespace services
