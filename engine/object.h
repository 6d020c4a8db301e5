// Scene objects: name, tag, own active flag, parent and ordered children, a transform and components.
// Objects are owned by their scene; hold an ObjectRef, not a raw pointer, where the target may die.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Scene;
class Component;
class GameObject;

// Ids of one game's live objects and components, held by its engine; a ref to something
// destroyed reads as null. Refs resolve under the current engine (Engine::current).
class Registry {
public:
    std::uint64_t add(void* p);
    void remove(std::uint64_t id);
    void* get(std::uint64_t id) const;
    // Under the current engine; null with none.
    static void* find(std::uint64_t id);

private:
    // Ids only grow: a page holds 256 of them in turn and goes once all of its ids are gone, so a
    // lookup, asked many times a frame, is two reads.
    static constexpr std::uint64_t PAGE = 256;
    struct Page {
        std::array<void*, PAGE> slots{};
        std::size_t live = 0;
    };
    std::vector<std::unique_ptr<Page>> pages_;
    std::unique_ptr<Page> spare_;  // the last page to go, kept for the next: no churn
    std::uint64_t next_ = 0;
};

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* o);  // NOLINT: implicit on purpose
    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_ = 0;
};

// A checked reference to a component of kind T.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* c);  // NOLINT
    T* get() const { return id_ ? static_cast<T*>(static_cast<Component*>(Registry::find(id_))) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::uint64_t id_ = 0;
};

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::uint64_t id() const { return id_; }
    Scene& scene() const { return *scene_; }

    const std::string& name() const { return name_; }
    void set_name(std::string name);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);

    bool active_self() const { return active_; }
    bool active_in_hierarchy() const;
    // Activating or deactivating runs the enable/disable hooks of the subtree's components;
    // deactivating ends their routines.
    void set_active(bool active);
    bool destroyed() const { return destroyed_; }

    // Survives a scene load.
    bool keep_on_load = false;

    // Changes with every change of an active flag, a parent or a destruction, anywhere: what is
    // worked out from the hierarchy holds while it stays the same.
    static std::uint64_t hierarchy_generation() { return hierarchy_generation_; }
    // Moves with any change of what the UI holds or of where its elements stand in the tree (an
    // element created, copied, destroyed, shown, hidden, reparented, reordered or given a
    // component), and with no change elsewhere: what the press path keeps of the UI stays while
    // rings come and go in the scene.
    static std::uint64_t ui_generation() { return ui_generation_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    int child_count() const { return int(children_.size()); }
    GameObject* child(int index) const;
    // First direct child with that name, active or not; nullptr if none.
    GameObject* find_child(std::string_view name) const;
    int sibling_index() const;
    // Reparents (nullptr: to the scene root) keeping the world position when `keep_world` is set.
    void set_parent(GameObject* parent, bool keep_world = true);
    void set_sibling_index(int index);
    bool is_descendant_of(const GameObject* ancestor) const;

    // Transform. Rotation angles are degrees, applied as yaw (y), pitch (x), roll (z). The world
    // transforms are kept once asked and stay until the object or a parent moves: IK and the pose
    // pass ask for the same joints many times, most often with nothing moved between.
    const glm::vec3& local_position() const { return local_position_; }
    const glm::quat& local_rotation() const { return local_rotation_; }
    const glm::vec3& local_scale() const { return local_scale_; }
    // The same value again (the pose pass writes every joint each frame) moves nothing.
    void set_local_position(const glm::vec3& p) { set_part(local_position_, p); }
    void set_local_rotation(const glm::quat& q) { set_part(local_rotation_, q); }
    void set_local_scale(const glm::vec3& s) { set_part(local_scale_, s); }
    glm::mat4 local_matrix() const;
    glm::mat4 world_matrix() const;
    glm::vec3 world_position() const;
    void set_world_position(glm::vec3 p);
    glm::quat world_rotation() const;
    void set_world_rotation(glm::quat q);
    glm::vec3 euler_angles() const;
    void set_euler_angles(glm::vec3 degrees);
    glm::vec3 local_euler_angles() const;
    void set_local_euler_angles(glm::vec3 degrees);

    // Components.
    template <typename T, typename... Args>
    T* add_component(Args&&... args);
    Component* add_component_ptr(std::unique_ptr<Component> c);
    template <typename T>
    T* get_component() const;
    template <typename T>
    std::vector<T*> get_components_in_children(bool include_inactive) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    void set_active_recursive_hooks(bool now_active);
    void detach_from_parent();
    // Any change of an active flag, a parent or a destruction anywhere makes every cached
    // active_in_hierarchy stale: such changes are rare, while the question is asked many times a frame.
    // Per thread: a change in one game only makes another game's caches of the same thread recompute.
    static void hierarchy_changed() { ++hierarchy_generation_; }
    static inline thread_local std::uint64_t hierarchy_generation_ = 1;
    // The same, for this object: a change under a canvas moves the UI's own count too.
    void tree_changed() const;
    static inline thread_local std::uint64_t ui_generation_ = 1;
    mutable std::uint64_t cached_generation_ = 0;
    mutable bool cached_in_hierarchy_ = false;

    // The kept world transforms of this object and its descendants go stale.
    void moved() {
        if (kept_ || kept_below_) forget_world();
    }
    void forget_world();
    template <typename T>
    void set_part(T& part, const T& v) {
        // Bit for bit: -0 is not 0 here, and a NaN is the NaN it was.
        if (std::memcmp(&part, &v, sizeof v) == 0) return;
        part = v;
        moved();
    }
    // Marks the parents as having a kept transform below them, so that a move of theirs reaches it.
    void keep(std::uint8_t what) const;

    glm::vec3 local_position_{0.f};
    glm::quat local_rotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 local_scale_{1.f};
    // Each is computed as it always was (position: each parent's translate-rotate-scale in turn;
    // rotation: the parents' product; matrix: the parent's matrix times the local one), so a kept
    // value is the value asked for, to the last bit.
    mutable glm::vec3 world_position_{0.f};
    mutable glm::quat world_rotation_{1.f, 0.f, 0.f, 0.f};
    mutable glm::mat4 world_matrix_{1.f};
    enum : std::uint8_t { KEPT_POSITION = 1, KEPT_ROTATION = 2, KEPT_MATRIX = 4 };
    mutable std::uint8_t kept_ = 0;
    // Whether some descendant may keep a transform (false: none does).
    mutable bool kept_below_ = false;

    Scene* scene_;
    std::uint64_t id_;
    std::string name_;
    std::string tag_;
    bool active_ = true;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint64_t kinds_ = 0;  // kind_bit of each component held (never cleared: a hint, not a count)
    void hold(std::unique_ptr<Component> c);
};

glm::quat quat_from_euler_degrees(glm::vec3 degrees);
glm::vec3 euler_degrees_from_quat(glm::quat q);

}  // namespace engine

#include "engine/component.h"

namespace engine {

template <typename T>
Ref<T>::Ref(T* c) : id_(c ? static_cast<Component*>(c)->id() : 0) {}

template <typename T, typename... Args>
T* GameObject::add_component(Args&&... args) {
    return static_cast<T*>(add_component_ptr(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <typename T>
T* GameObject::get_component() const {
    if constexpr (std::is_final_v<T>) {
        if (const std::uint64_t bit = kind_bit<T>(); bit && !(kinds_ & bit)) return nullptr;
        for (auto& c : components_)
            if (is_exactly<T>(*c)) return static_cast<T*>(c.get());
    } else {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    std::vector<const GameObject*> stack{this};
    // Depth first, in child order.
    auto visit = [&](auto&& self, const GameObject* o) -> void {
        if (!include_inactive && !o->active_in_hierarchy()) return;
        for (auto& c : o->components_) {
            if constexpr (std::is_final_v<T>) {
                if (is_exactly<T>(*c)) out.push_back(static_cast<T*>(c.get()));
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                out.push_back(t);
            }
        }
        for (auto* ch : o->children_) self(self, ch);
    };
    visit(visit, this);
    return out;
}

}  // namespace engine
