// A scene owns its objects, the creation-ordered list of components, the routines, the repeating
// timers, the random generator and (when the scene has one) the physics world.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "engine/object.h"
#include "engine/random.h"
#include "engine/recycled.h"
#include "engine/routine.h"

namespace engine {

class Engine;

// Lists for a loop that collects before it acts, reused so that it allocates nothing once warm:
// one list per level of nesting, since what the loop calls may come back into it.
template <typename T>
class ScratchLists {
public:
    class Lease {
    public:
        Lease(ScratchLists& owner, std::vector<T>& list) : owner_(owner), list(list) {}
        ~Lease() {
            list.clear();
            --owner_.depth_;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        ScratchLists& owner_;

    public:
        std::vector<T>& list;
    };
    Lease take() {
        if (depth_ == lists_.size()) lists_.emplace_back();
        return Lease(*this, lists_[depth_++]);
    }

private:
    std::deque<std::vector<T>> lists_;  // a deque: a new level leaves the leased lists where they are
    std::size_t depth_ = 0;
};

// The physics world of a scene, stepped once a frame after the animation phase.
class ScenePhysics {
public:
    virtual ~ScenePhysics() = default;
    virtual void step(float dt) = 0;
};

struct RoutineState : Recycled {
    std::uint64_t id = 0;
    Scene* scene = nullptr;
    Component* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> current;
    std::int64_t wake_frame = 0;  // resume no earlier than this frame...
    double wake_time = 0.0;       // ...and once the game clock reaches this
    bool done = false;            // finished or ended; destroyed at the next sweep
    bool running = false;
};

class Scene {
public:
    Scene(Engine& engine, int build_index, std::uint64_t seed = 1);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    int build_index() const { return build_index_; }
    Random& random() { return random_; }
    // What only draws (bursts, cups, lightning, bars) draws from its own stream, so the rules'
    // draws do not depend on what is drawn, or whether it is.
    Random& presentation_random() { return presentation_random_; }
    // Whether anyone will see where things are: false in a game played only for its rules (the
    // simulator's lean games), where what moves only for the eye may stand still.
    bool drawn() const { return drawn_; }
    void set_drawn(bool drawn) { drawn_ = drawn; }

    // Objects.
    GameObject* create(std::string name, GameObject* parent = nullptr);
    // Copies `original` and its subtree with their components (placed under `parent`, or at the
    // root; the world position is kept). Created hooks of the copies run at once.
    GameObject* copy(const GameObject* original, GameObject* parent = nullptr);
    // Marks the object and its subtree; they go at the end of the frame.
    void destroy(GameObject* obj);
    // Among active objects only; the earliest created when several match.
    GameObject* find(std::string_view name) const;
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    // Root objects in creation order.
    std::vector<GameObject*> roots() const;
    // Every live object, creation order.
    const std::vector<GameObject*>& objects() const { return objects_; }
    // How many objects were ever created and routines ever started here: a frame that made one
    // of either may allocate.
    std::uint64_t objects_created() const { return objects_created_; }
    // A number no other scene of the process has had: what is kept of one scene is never taken
    // for another's at the same address.
    std::uint64_t serial() const { return serial_; }
    std::uint64_t routines_started() const { return next_routine_id_; }
    // Components in creation order (never holds destroyed ones after a frame ends).
    const std::vector<Component*>& components() const { return components_; }

    // The first registered component of kind T in the scene, if any.
    template <typename T>
    T* find_component() const {
        for (auto* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }

    // Sends a named message to the object's components and those of its active descendants.
    void send_message(GameObject* obj, std::string_view name);

    // Physics: a scene that simulates rigid bodies installs its world here.
    void set_physics(std::unique_ptr<ScenePhysics> p) { physics_ = std::move(p); }
    ScenePhysics* physics() const { return physics_.get(); }

    // Components added while the scene is being built get their created hooks when building ends,
    // in creation order, so that they find everything the builder made.
    void begin_build() { building_ = true; }
    void end_build();

    // --- the frame phases, run by Engine::frame() ---
    void run_start_hooks();
    void run_updates();
    void run_timers();
    void run_animation(float dt);
    void run_physics(float dt);
    void run_routines();
    void run_destroys();
    void broadcast_pause(bool paused);
    void broadcast_quit();

    // Routines and timers (Component forwards here).
    RoutineHandle start_routine(Component* owner, Routine r);
    void stop_routine(RoutineHandle h);
    void end_routines_of(Component* owner);
    void add_timer(Component* owner, double interval, const std::function<void()>& fn);
    std::size_t routine_count() const;

    // Objects kept across a scene load move from the old scene to the new one.
    // release() hands out the root; its subtree waits in take_released_children().
    std::unique_ptr<GameObject> release(GameObject* obj);
    std::vector<std::unique_ptr<GameObject>> take_released_children() { return std::move(released_children_); }
    void adopt(std::unique_ptr<GameObject> obj, std::vector<std::unique_ptr<GameObject>> children);

private:
    friend class GameObject;
    friend class Component;
    void register_component(Component* c);
    void index_add(GameObject* o);
    void index_remove(GameObject* o);
    void rename(GameObject* o, const std::string& old_name);
    void retag(GameObject* o, const std::string& old_tag);
    void destroy_now(GameObject* obj);
    GameObject* copy_rec(const GameObject* original, GameObject* parent, CopyMap& map,
                         std::vector<Component*>& new_components);
    void resume(RoutineState& st);
    void kill(RoutineState& st);

    // The components a frame phase calls, in creation order: those waiting to start, and the
    // started ones with an update or animate hook, all on active objects and enabled. Kept
    // current wherever a component is created, started, enabled, disabled, (de)activated or
    // destroyed, so that a frame looks at nothing else.
    struct HookList {
        std::uint8_t bit;
        std::vector<Component*> items;  // by Component::seq_
        std::uint64_t version = 0;      // changes with every insertion or removal
    };
    void add_in_order(Component* c);  // gives c its place in the creation order
    void refresh_hooks(Component* c);
    static void set_listed(HookList& list, Component* c, bool want);
    template <typename Fn>
    void run_list(HookList& list, Fn&& fn);

    Engine* engine_;
    int build_index_;
    Random random_;
    Random presentation_random_;
    bool drawn_ = true;
    std::vector<std::unique_ptr<GameObject>> owned_;
    std::vector<GameObject*> objects_;
    std::vector<Component*> components_;
    // Looked up by string_view every frame: the transparent hash spares a std::string per lookup.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameIndex = std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>>;
    NameIndex by_name_;
    NameIndex by_tag_;
    std::vector<GameObject*> to_destroy_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::uint64_t next_routine_id_ = 0;
    std::uint64_t objects_created_ = 0;
    struct Timer {
        Component* owner;
        double interval;
        double next;
        std::function<void()> fn;
    };
    std::vector<Timer> timers_;
    std::unique_ptr<ScenePhysics> physics_;
    bool building_ = false;
    std::vector<Component*> pending_created_;
    bool components_dirty_ = false;
    bool destroyed_pending_ = false;  // something was destroyed since the last sweep
    std::uint64_t next_seq_ = 0;
    std::uint64_t serial_;
    static std::uint64_t next_serial();
    HookList to_start_{1, {}, 0};
    HookList to_update_{2, {}, 0};
    HookList to_animate_{4, {}, 0};
    std::vector<std::unique_ptr<GameObject>> released_children_;
};

// Full paths name any object of a scene, active or not: the names from the scene root joined by
// '/', where the k-th later sibling of the same name is written name#k ("ring.pool/ring#1"). The
// headless dump and the saved game's references both speak them.
std::string path_segment(const GameObject& o);  // this object's own part of the path
std::string full_path(const GameObject& o);
// The object a full path names; nullptr when it names none.
GameObject* find_full_path(const Scene& scene, std::string_view path);

}  // namespace engine
