// Components: behaviour attached to one object. Every hook is optional.
// Order within a frame: start hooks (once, creation order) -> frame steps -> repeating timers
// -> animation and IK -> physics -> routines -> posted tasks -> deferred destroys -> scene load.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>
#include "engine/routine.h"

namespace engine {

class GameObject;
class Scene;
class Engine;

// Old object -> its copy, handed to components of a copied subtree so that references
// into the template's own subtree can follow the copy.
using CopyMap = std::unordered_map<const GameObject*, GameObject*>;

class Component {
public:
    Component() = default;
    // A copy belongs to no object yet and has no id, routines or cleanups of its own.
    Component(const Component& o) : enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& game_object() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;
    std::uint64_t id() const { return id_; }

    // --- hooks ---
    virtual void on_created() {}
    virtual void on_start() {}
    // The frame's updates and animation call only the components that have these hooks: the
    // engine's own empty hook, once called, takes the component off that list.
    virtual void on_update() { lacks_update_ = true; }
    // The animation phase of the frame (animators advance here and run the IK pass).
    virtual void on_animate(float /*dt*/) { lacks_animate_ = true; }
    // Called by an animator on the components of its object during its IK pass.
    virtual void on_ik_pass(int /*layer*/) {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_pause(bool /*paused*/) {}
    virtual void on_quit() {}
    virtual void on_destroy() {}
    // Named messages: return true if this component answers `name`.
    virtual bool on_message(std::string_view /*name*/) { return false; }

    // Copying objects copies their components; a component that can be copied says how.
    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    virtual void remap_after_copy(const CopyMap&) {}

    // Game components name their kind and write their data-model fields for the headless dump.
    virtual const char* kind() const { return nullptr; }
    virtual void write_fields(nlohmann::json& /*out*/) const {}

    bool enabled() const { return enabled_; }
    void set_enabled(bool e);
    bool started() const { return started_; }
    bool active_and_enabled() const;

    // --- routines, timers, time ---
    RoutineHandle start_routine(Routine r);
    void stop_routine(RoutineHandle h);
    void stop_all_routines();
    // Calls fn every `interval` seconds of game time, the first call at once; for the life of the
    // component (at most once a frame).
    void repeat_every(double interval, const std::function<void()>& fn);
    float delta_time() const;  // this frame's duration in seconds (<= 0.05)
    double game_time() const;  // seconds of game time since start

    // Run when the component is destroyed (singletons clear themselves this way).
    void add_cleanup(std::function<void()> fn) { cleanups_.push_back(std::move(fn)); }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    std::uint64_t id_ = 0;
    bool enabled_ = true;
    bool started_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    // The scene's bookkeeping for its start, update and animate lists.
    bool lacks_update_ = false;
    bool lacks_animate_ = false;
    std::uint8_t listed_ = 0;  // which of the scene's hook lists hold it
    std::uint64_t seq_ = 0;    // its place in the scene's creation order
    std::vector<std::function<void()>> cleanups_;
};

// Whether `c` is of kind T and no other. In one program each type has one type_info, so the
// address says it: dynamic_cast, which compares the types' names on every miss, was a tenth of a
// simulated hour (asked for each drawn element at each press).
template <typename T>
bool is_exactly(const Component& c) {
    return &typeid(c) == &typeid(T);
}

// A bit for each kind of component (the first 64 kinds asked of it; 0 after them), the same in
// every game of the process: an object keeps the bits of what it holds, so that asking it for a
// kind it lacks, the most common question of the press path and the layout, reads one word.
std::uint64_t kind_bit_of(const std::type_info& kind);
template <typename T>
std::uint64_t kind_bit() {
    static const std::uint64_t bit = kind_bit_of(typeid(T));
    return bit;
}

// Gives a component a copy that follows its copy constructor.
template <typename Derived, typename Base = Component>
class Copyable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// A number for each singleton kind, the same in every game of the process.
std::size_t next_singleton_kind();
// The current engine's slot for a singleton kind, and its value (null with no engine).
void*& singleton_slot_of(Engine& engine, std::size_t kind);
void* current_singleton(std::size_t kind);
Engine* current_engine();

// The `instance()` of a manager in the current game: set at creation if empty, cleared when that
// component dies. Each game (engine) has its own, so games in one process never meet.
template <typename T>
class Singleton {
public:
    static T* instance() { return static_cast<T*>(current_singleton(kind())); }
    // Makes `t` the current game's instance (a saved reference restored onto another component).
    static void assign_instance(T* t) {
        if (Engine* e = current_engine()) singleton_slot_of(*e, kind()) = t;
    }

protected:
    void register_instance(T* self) {
        Engine& e = static_cast<Component*>(self)->engine();
        void*& slot = singleton_slot_of(e, kind());
        if (slot) return;
        slot = self;
        static_cast<Component*>(self)->add_cleanup([self, &e] {
            void*& s = singleton_slot_of(e, kind());
            if (s == self) s = nullptr;
        });
    }

private:
    static std::size_t kind() {
        static const std::size_t k = next_singleton_kind();
        return k;
    }
};

// One warning in the log, the first time a call finds `singleton_name` missing from the scene (a
// presentation call is then skipped: a scene built for a test runs its rules all the same).
void warn_missing_once(std::string_view singleton_name);

}  // namespace engine
