// The save package: writes chosen fields of scene components into one document, save.json in the
// data directory, and reads them back into the same components on the next run.
//
// Per component kind a handler holds the ordered member list; each member carries its key and how
// that key is written and read, side by side. The document keeps keys in written order:
//
//   { "format": 2,
//     "components": { "<kind>": { "<key>": value, ... }, ... },
//     "checksum": "<CRC-32 of the document as written without this key, 8 hex digits>" }
//
// The checksum is the last key and the writer keeps key order, so a reader rebuilds the bytes it
// covers by writing the document back without it: a bit flipped anywhere, the key's own name
// included, shows as damage. Format 1 (older versions) has no checksum and still reads.
//
// Values: int32, float and double as JSON numbers (each reads back as the same value), bool, text, a
// date-time as "2026-06-01T12:00:00.000" (null for never), and a component reference as
// {"object": "<full path>", "kind": "<kind>"} (null for none), resolved through SaveRefs.
// A number that is not finite is never written: its key keeps what the saved game holds, or the
// field's initial value, with a warning.
//
// Moments: SaveSystem restores every scene the engine creates, after its components are created and
// before their start hooks. save_point (save_point.h) saves on pause, on quit and every 30 s of play;
// request_save() saves at the end of the current frame. Files are replaced atomically; the previous
// good document is kept as save.json.bak, and a document that cannot be read is moved aside.
//
// A component kind's handler comes from its field table (services/fields.h), registered once before
// the game scene loads: save.register_fields<weather_manager>() keeps the table's saved fields in
// table order and clamps the bounded ones after every read. A handler can also be written out by
// hand from members (save_field, save_value, save_reference):
//
//   save.register_handler<test_stats>("test_stats", {
//       save_field("reps", &test_stats::reps),
//       save_field("when", &test_stats::when),
//   }).after_read([](test_stats& s) { s.reps = clamp_restored(s.reps, 0, 99, "test_stats.reps"); });
#pragma once
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>
#include "engine/datetime.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/fields.h"

namespace services {

using SaveDoc = nlohmann::ordered_json;

class SaveSystem;

// The registry of scene objects through which component references are written and resolved.
// An object is named by its full path from the scene root: names joined by '/', with "#k" after
// the name of the k-th later sibling of the same name ("ring.pool/ring#1"). Valid for one pass.
class SaveRefs {
public:
    SaveRefs(const engine::Scene& scene, const SaveSystem* system) : scene_(&scene), system_(system) {}

    // {"object": path, "kind": kind}, or null for no component.
    SaveDoc write(const engine::Component* c) const;
    // The live component of kind T that the reference names; nullptr for null, a malformed
    // reference, a path that finds nothing, or an object without a T.
    template <typename T>
    T* resolve(const SaveDoc& ref) const {
        engine::GameObject* o = object_of(ref);
        if (!o) return nullptr;
        for (auto& c : o->components())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

private:
    engine::GameObject* object_of(const SaveDoc& ref) const;
    const engine::Scene* scene_;
    const SaveSystem* system_;
};

// --- values -------------------------------------------------------------------------------------

// How one value type is stored. read() returns false, leaving `out` as it was, when the stored
// value is not of this type.
template <typename V>
struct SaveValue;

template <>
struct SaveValue<std::int32_t> {
    static constexpr const char* name = "an integer";
    static SaveDoc write(std::int32_t v) { return v; }
    static bool read(const SaveDoc& j, std::int32_t& out);
};
template <>
struct SaveValue<float> {
    static constexpr const char* name = "a number";
    static SaveDoc write(float v);
    static bool read(const SaveDoc& j, float& out);
};
template <>
struct SaveValue<double> {
    static constexpr const char* name = "a number";
    static SaveDoc write(double v);
    static bool read(const SaveDoc& j, double& out);
};
template <>
struct SaveValue<bool> {
    static constexpr const char* name = "true or false";
    static SaveDoc write(bool v) { return v; }
    static bool read(const SaveDoc& j, bool& out);
};
template <>
struct SaveValue<std::string> {
    static constexpr const char* name = "a text";
    static SaveDoc write(const std::string& v) { return v; }
    static bool read(const SaveDoc& j, std::string& out);
};
template <>
struct SaveValue<engine::DateTime> {
    static constexpr const char* name = "a date-time (YYYY-MM-DDTHH:MM:SS.mmm) or null";
    static SaveDoc write(engine::DateTime v);
    static bool read(const SaveDoc& j, engine::DateTime& out);
};

// --- members ------------------------------------------------------------------------------------

// A value that no document may hold, a float that is not finite, as text for the log; nullopt for
// any other.
template <typename V>
std::optional<std::string> unstorable(const V& v) {
    if constexpr (std::is_floating_point_v<V>)
        if (!std::isfinite(v)) return std::to_string(v);
    return std::nullopt;
}

// One saved key of a component kind: how it is written and how it is read back.
template <typename T>
struct SaveMember {
    std::string key;
    const char* type_name;  // for the warning about a stored value of the wrong type
    std::function<SaveDoc(const T&, const SaveRefs&)> write;
    // False when the stored value has the wrong type; the field is then left as it was.
    std::function<bool(const SaveDoc&, T&, const SaveRefs&)> read;
    // For a value that a document cannot hold (unstorable): its text. Such a value is never
    // written; the save keeps what the saved game holds for the key if read would take it, else
    // `initial`. Empty for members whose values can always be written.
    std::function<std::optional<std::string>(const T&)> refuse = {};
    std::function<bool(const SaveDoc&)> accepts = {};  // whether read would take a stored value
    SaveDoc initial = nullptr;                         // the field's initial value, as written
    // For a stored value that read would take: why it is outside the field's bounds ("" if within).
    // Empty for members without fixed bounds.
    std::function<std::string(const SaveDoc&)> bounds = {};
};

// The initial value of a field, as written: what a fresh component holds.
template <typename T, typename V>
SaveDoc initial_value(V T::*field) {
    if constexpr (std::is_default_constructible_v<T>) {
        const T fresh{};
        if (!unstorable(fresh.*field)) return SaveValue<V>::write(fresh.*field);
    }
    return nullptr;
}

// Whether read would take a stored value of type V.
template <typename V>
bool accepts_stored(const SaveDoc& j) {
    V v{};
    return SaveValue<V>::read(j, v);
}

// A field written and read directly. Private fields work from code the component befriends.
template <typename T, typename V>
SaveMember<T> save_field(std::string key, V T::*field) {
    return {std::move(key),
            SaveValue<V>::name,
            [field](const T& c, const SaveRefs&) { return SaveValue<V>::write(c.*field); },
            [field](const SaveDoc& j, T& c, const SaveRefs&) { return SaveValue<V>::read(j, c.*field); },
            [field](const T& c) { return unstorable(c.*field); },
            accepts_stored<V>,
            initial_value(field)};
}

// A value reached through a getter and a setter (a property, or a class-wide value).
template <typename T, typename V>
SaveMember<T> save_value(std::string key, std::function<V(const T&)> get, std::function<void(T&, V)> set) {
    return {std::move(key),
            SaveValue<V>::name,
            [get](const T& c, const SaveRefs&) { return SaveValue<V>::write(get(c)); },
            [set](const SaveDoc& j, T& c, const SaveRefs&) {
                V v{};
                if (!SaveValue<V>::read(j, v)) return false;
                set(c, v);
                return true;
            },
            [get](const T& c) { return unstorable(get(c)); },
            accepts_stored<V>};
}

// A reference to a component of kind U. `set` receives the component the stored reference
// resolves to, or nullptr when it resolves to no live component (the handler decides what then).
template <typename T, typename U>
SaveMember<T> save_reference(std::string key, std::function<U*(const T&)> get, std::function<void(T&, U*)> set) {
    return {std::move(key),
            "a component reference or null",
            [get](const T& c, const SaveRefs& refs) { return refs.write(get(c)); },
            [set](const SaveDoc& j, T& c, const SaveRefs& refs) {
                if (!j.is_null() && !j.is_object()) return false;
                set(c, refs.resolve<U>(j));
                return true;
            },
            {},
            [](const SaveDoc& j) { return j.is_null() || j.is_object(); }};
}

namespace detail {
// How many restored values clamp_restored has had to bring into range, so a restore can tell that
// it met values out of bounds (those whose bounds depend on the component are only known then).
// Per thread: a restore runs on its game's thread, and another game's restore must not count.
inline thread_local int clamped_values = 0;
inline thread_local int mistyped_values = 0;  // the same for stored values of the wrong type
}  // namespace detail

// A stored value as the log shows it: short, and valid UTF-8 whatever it holds.
std::string shown_value(const SaveDoc& v);

// Brings a restored value into [lo, hi] with a warning when it had to: the game only stores
// values within their ranges, so anything else comes from a damaged or edited document.
// `what` names the field ("incremental_logic.current_load_level").
template <typename V>
V clamp_restored(V value, V lo, V hi, std::string_view what) {
    V c = value < lo ? lo : (hi < value ? hi : value);
    if (c != value) ++detail::clamped_values;
    if (c != value) engine::log_warn("SAVE: {} = {} is outside {} to {}; using {}", what, value, lo, hi, c);
    return c;
}

// The saved fields of a field table, in table order.
template <typename T, typename... F>
std::vector<SaveMember<T>> saved_members(const std::tuple<F...>& table) {
    std::vector<SaveMember<T>> out;
    auto one = [&](const auto& f) {
        if (!f.in_save) return;
        out.push_back(save_field(f.key, f.member));
        using V = std::decay_t<decltype(std::declval<T&>().*f.member)>;
        if constexpr (std::is_arithmetic_v<V>) {
            if (!f.range.on) return;
            // A bound that depends on the component is checked on restore; its lower end here.
            const V lo = f.range.lo, hi = f.range.hi;
            const bool upper = f.range.hi_of == nullptr;
            out.back().bounds = [lo, hi, upper](const SaveDoc& j) -> std::string {
                V v{};
                if (!SaveValue<V>::read(j, v) || (!(v < lo) && (!upper || !(hi < v)))) return "";
                SaveDoc l = SaveValue<V>::write(lo);
                return upper ? "outside " + l.dump() + " to " + SaveValue<V>::write(hi).dump() : "below " + l.dump();
            };
        }
    };
    std::apply([&](const auto&... f) { (one(f), ...); }, table);
    return out;
}

// Brings every bounded field of a restored component into its range; `kind` and the key name the
// field in the warning ("weather_manager.time_of_day").
template <typename T, typename... F>
void clamp_restored_fields(const std::tuple<F...>& table, T& c, std::string_view kind) {
    auto one = [&](const auto& f) {
        using V = std::decay_t<decltype(c.*f.member)>;
        if constexpr (std::is_arithmetic_v<V>) {
            if (f.range.on)
                c.*f.member =
                    clamp_restored<V>(c.*f.member, f.range.lo, f.range.upper(c), std::string(kind) + "." + f.key);
        }
    };
    std::apply([&](const auto&... f) { (one(f), ...); }, table);
}

// --- handlers -----------------------------------------------------------------------------------

class SaveHandlerBase {
public:
    explicit SaveHandlerBase(std::string kind) : kind_(std::move(kind)) {}
    virtual ~SaveHandlerBase() = default;
    const std::string& kind() const { return kind_; }

    virtual bool handles(const engine::Component& c) const = 0;
    // The component of this kind that `scene` saves: the registered `instance` when the kind has
    // one in this scene, else the first of the kind in creation order; nullptr if none.
    virtual engine::Component* locate(const engine::Scene& scene) const = 0;
    // Writes the member keys into `out` (an object), in member order; `stored` is what the saved
    // game holds of this kind (an object, or nullptr). A component of another kind is the caller's
    // error: asserts, logs and returns false.
    virtual bool write_component(const engine::Component& c, SaveDoc& out, const SaveRefs& refs,
                                 const SaveDoc* stored = nullptr) const = 0;
    // Reads a stored object into the component (see SaveHandler::read).
    virtual bool read_component(const SaveDoc& in, engine::Component& c, const SaveRefs& refs) const = 0;
    virtual std::vector<std::string> keys() const = 0;
    // The damage a read of the stored object `in` would meet (not an object, values of the wrong
    // type or outside fixed bounds), as lines for the log; keys it does not know are no damage.
    // Without `values`, only whether `in` is an object (a read reports the rest itself).
    virtual void check(const SaveDoc& in, std::vector<std::string>& out, bool values = true) const = 0;

protected:
    bool wrong_kind(const char* op) const;
    void warn_not_object(const SaveDoc& in) const;
    void warn_wrong_type(const std::string& key, const char* type_name, const SaveDoc& v) const;
    void warn_unstorable(const std::string& key, const std::string& value, bool kept, const SaveDoc& written) const;

private:
    std::string kind_;
};

template <typename T>
class SaveHandler final : public SaveHandlerBase {
public:
    SaveHandler(std::string kind, std::vector<SaveMember<T>> members)
        : SaveHandlerBase(std::move(kind)), members_(std::move(members)) {}

    // Runs after every read of a stored object: the place to clamp restored values.
    SaveHandler& after_read(std::function<void(T&)> fn) {
        after_read_ = std::move(fn);
        return *this;
    }

    // Each member's key once, in member order. A value no document may hold is not written: the
    // key keeps what `stored` (the saved game's object of this kind) holds, or the initial value.
    void write(const T& c, SaveDoc& out, const SaveRefs& refs, const SaveDoc* stored = nullptr) const {
        if (!out.is_object()) out = SaveDoc::object();
        for (auto& m : members_) {
            const auto refused = m.refuse ? m.refuse(c) : std::nullopt;
            if (!refused) {
                out[m.key] = m.write(c, refs);
                continue;
            }
            const SaveDoc* held = nullptr;
            if (stored && stored->is_object())
                if (auto it = stored->find(m.key); it != stored->end() && m.accepts && m.accepts(*it)) held = &*it;
            out[m.key] = held ? *held : m.initial;
            warn_unstorable(m.key, *refused, held != nullptr, out[m.key]);
        }
    }

    // Goes through the stored properties in stored order: a known key is read and assigned at
    // once; any other key is skipped; a value of the wrong type is skipped with a warning. Keys the
    // stored object lacks leave their fields untouched. False if `in` is not an object.
    bool read(const SaveDoc& in, T& c, const SaveRefs& refs) const {
        if (!in.is_object()) {
            warn_not_object(in);
            return false;
        }
        for (auto& [key, value] : in.items()) {
            const SaveMember<T>* m = member(key);
            if (!m) continue;
            if (!m->read(value, c, refs)) warn_wrong_type(m->key, m->type_name, value);
        }
        if (after_read_) after_read_(c);
        return true;
    }

    bool handles(const engine::Component& c) const override { return dynamic_cast<const T*>(&c) != nullptr; }

    engine::Component* locate(const engine::Scene& scene) const override {
        if constexpr (requires {
                          { T::instance() } -> std::convertible_to<T*>;
                      }) {
            T* inst = T::instance();
            if (inst && &static_cast<engine::Component*>(inst)->scene() == &scene) return inst;
        }
        return scene.find_component<T>();
    }

    bool write_component(const engine::Component& c, SaveDoc& out, const SaveRefs& refs,
                         const SaveDoc* stored = nullptr) const override {
        auto* t = dynamic_cast<const T*>(&c);
        if (!t) return wrong_kind("write");
        write(*t, out, refs, stored);
        return true;
    }

    bool read_component(const SaveDoc& in, engine::Component& c, const SaveRefs& refs) const override {
        auto* t = dynamic_cast<T*>(&c);
        if (!t) return wrong_kind("read");
        return read(in, *t, refs);
    }

    std::vector<std::string> keys() const override {
        std::vector<std::string> k;
        for (auto& m : members_) k.push_back(m.key);
        return k;
    }

    void check(const SaveDoc& in, std::vector<std::string>& out, bool values = true) const override {
        if (!in.is_object()) {
            if (values) out.push_back(kind() + " is " + in.type_name() + ", not an object");
            return;
        }
        if (!values) return;
        for (auto& [key, value] : in.items()) {
            const SaveMember<T>* m = member(key);
            if (!m) continue;
            if (m->accepts && !m->accepts(value))
                out.push_back(kind() + "." + key + " holds " + shown_value(value) + ", which is not " + m->type_name);
            else if (m->bounds)
                if (auto why = m->bounds(value); !why.empty())
                    out.push_back(kind() + "." + key + " = " + shown_value(value) + " is " + why);
        }
    }

private:
    const SaveMember<T>* member(const std::string& key) const {
        for (auto& m : members_)
            if (m.key == key) return &m;
        return nullptr;
    }
    std::vector<SaveMember<T>> members_;
    std::function<void(T&)> after_read_;
};

// --- the save system ----------------------------------------------------------------------------

class SaveSystem {
public:
    static constexpr const char* FILE_NAME = "save.json";
    static constexpr int FORMAT = 2;
    static constexpr int OLDEST_FORMAT = 1;  // without a checksum
    // The text of `doc` as save.json holds it: the current format, sealed with its checksum.
    static std::string sealed_text(SaveDoc doc);

    // Hooks into the engine so that every scene it creates is restored; becomes current().
    explicit SaveSystem(engine::Engine& engine);
    ~SaveSystem();
    SaveSystem(const SaveSystem&) = delete;
    SaveSystem& operator=(const SaveSystem&) = delete;

    // The save system of this run (nullptr when none was made).
    static SaveSystem* current();

    // Registers the handler of a component kind (a second one for the same kind replaces it).
    // Register every kind before the first scene that holds one is created.
    template <typename T>
    SaveHandler<T>& register_handler(std::string kind, std::vector<SaveMember<T>> members) {
        auto h = std::make_unique<SaveHandler<T>>(std::move(kind), std::move(members));
        auto& ref = *h;
        add_handler(std::move(h));
        return ref;
    }
    // Registers the handler of kind T from its field table: T::FIELDS under T::KIND, the saved
    // fields in table order after `first` (members a table cannot hold, such as a reference), and
    // the table's bounds checked after every read.
    template <typename T>
    SaveHandler<T>& register_fields(std::vector<SaveMember<T>> first = {}) {
        for (auto& m : saved_members<T>(T::FIELDS)) first.push_back(std::move(m));
        return register_handler<T>(T::KIND, std::move(first)).after_read([](T& c) {
            clamp_restored_fields(T::FIELDS, c, T::KIND);
        });
    }
    const SaveHandlerBase* handler_for(const engine::Component& c) const;
    const std::vector<std::unique_ptr<SaveHandlerBase>>& handlers() const { return handlers_; }

    // Reads the saved game into the scene's components. The engine calls this for every scene
    // after its components are created and before their start hooks; a test scene calls it itself.
    // A damaged save.json is moved aside and the backup read instead; with neither, nothing changes.
    void restore(engine::Scene& scene);

    // Writes the saved components of the engine's current scene now. False if nothing was written
    // (no data directory, a scene that was never restored or holds nothing saved, a failed write).
    bool save_now();
    bool save(const engine::Scene& scene);
    // Saves at the end of the current frame, in the main-loop task phase (several requests in one
    // frame make one write; a request between frames is saved in the next frame).
    void request_save();

    // The document a save of `scene` would write.
    SaveDoc build_document(const engine::Scene& scene) const;

    // The damage a restore of `doc` would meet, as lines for the log, without touching any scene:
    // nested too deep, not a saved game, values of the wrong type or out of their bounds, component
    // kinds no handler knows. Empty for a sound document; missing or extra keys within a known kind
    // are no damage (older documents lack newer keys). Restore checks with this too. Bounds that
    // depend on the component (an index into the scene's own list) show only on restore.
    std::vector<std::string> check_document(const SaveDoc& doc) const;
    // Whether the last restore met damage (check_document, or a value brought into bounds): the
    // document it read was kept aside as "save.json.damaged-<stamp>" and will not become the
    // backup. Rotating copies are never to be taken from such a document.
    bool last_restore_damaged() const { return last_restore_damaged_; }
    // Whether the last attempt to write save.json failed (the error was logged then).
    bool last_write_failed() const { return last_write_failed_; }

    std::filesystem::path file() const;         // <data dir>/save.json
    std::filesystem::path backup_file() const;  // <data dir>/save.json.bak

    // --- for the player's tools (save_tools.h) ---
    // After the restore of each scene, with the text read (empty when none) and whether the
    // restore met damage; after each write of save.json, with the text written.
    std::function<void(const std::string& text, bool damaged)> on_restored_text;
    std::function<void(const std::string& text)> on_written_text;
    // What save.json holds as far as this run knows ("" when nothing was read or written).
    const std::string& saved_text() const { return main_text_; }
    // The damage a restore of this text would meet, one line each; empty when there is none.
    std::vector<std::string> check_text(const std::string& text) const;
    // A file read under the same limits as save.json; nullopt with `why` (for the player).
    std::optional<std::string> read_checked_text(const std::filesystem::path& path, std::string& why) const;
    // Puts a checked document in place of the saved game and reloads the current scene from it at
    // the end of the frame; the scene in play is not saved over it. False if it was not written.
    bool replace_saved_game(const std::string& text);

private:
    void add_handler(std::unique_ptr<SaveHandlerBase> h);
    // The saved document: save.json, else the backup, else nothing (with the damage handled).
    std::optional<SaveDoc> load_document();
    std::optional<SaveDoc> read_document(const std::filesystem::path& path, std::string& text);
    std::string stamp() const;  // for a file kept aside: the clock's time, safe in a file name
    void remove_stale_temp_files() const;
    // Logs the damage a restore met, keeps the document aside and out of the backup's way.
    void met_damage(const std::vector<std::string>& damage);
    void warn_renamed_keys(const SaveDoc& doc) const;
    // check_document; without `values`, leaving out what reads report themselves.
    std::vector<std::string> damage_of(const SaveDoc& doc, bool values) const;
    bool have_data_dir() const;
    bool write_saved_text(std::string text, SaveDoc doc);

    engine::Engine* engine_;
    std::shared_ptr<SaveSystem*> alive_;  // lets the engine hook and posted saves outlive us safely
    std::vector<std::unique_ptr<SaveHandlerBase>> handlers_;
    const engine::Scene* restored_scene_ = nullptr;
    const engine::Scene* replaced_scene_ = nullptr;  // its state is no longer the saved game's
    SaveDoc last_doc_;         // the last good document read or written (kinds absent from a scene keep theirs)
    std::string main_text_;    // what save.json is known to hold ("" when unknown or absent)
    std::string backup_text_;  // what save.json.bak is known to hold
    std::filesystem::path loaded_from_;  // the file the last good document was read from
    bool save_pending_ = false;
    bool warned_no_dir_ = false;
    bool last_restore_damaged_ = false;
    bool last_write_failed_ = false;
    bool main_damaged_ = false;  // save.json holds a damaged document: it must not become the backup
};

// For the game's code: saves at the end of this frame (after a purchase, a challenge result, a load
// change). Skipped with one warning when there is no save system.
void request_save();
// Saves now through the current save system (false, with one warning, when there is none).
bool save_now();

}  // namespace services
