/*
 * Implements the id registry and the scene object: its place in the tree, effective active state,
 * transforms and components. Objects and components enter the registry on creation, and an
 * ObjectRef turns its id back into a pointer at each use. Two kinds of answer are cached. The
 * effective active flag is valid for one value of a per-thread generation counter, so tree edits
 * must go through tree_changed. World transforms are kept per object and dropped downwards by
 * forget_world when a local part or a parent changes. Enable and disable hooks run only after
 * flags, links and counters are updated.
 */
#include "engine/object.h"
#include <algorithm>
#include <cassert>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace engine {

// Ids start at 1, which leaves 0 free to mean "no object" in the refs. Id 255 is the last of page
// 0, and id 256 takes slot 0 of page 1.
std::uint64_t Registry::add(void* p) {
    const std::uint64_t id = ++next_;
    const std::size_t page = std::size_t(id / PAGE);
    if (pages_.size() <= page) pages_.resize(page + 1);
    auto& at = pages_[page];
    // A spare page can be reused without wiping, as it retired with every slot already null.
    if (!at) at = spare_ ? std::move(spare_) : std::make_unique<Page>();
    at->slots[id % PAGE] = p;
    ++at->live;
    return id;
}
void Registry::remove(std::uint64_t id) {
    const std::size_t page = std::size_t(id / PAGE);
    if (page >= pages_.size() || !pages_[page]) return;
    auto& at = pages_[page];
    void*& slot = at->slots[id % PAGE];
    // An empty slot returns here, so removing an id twice cannot lower the live count twice.
    if (!slot) return;
    // The next id is next_ + 1, so page 0 may go only once 255 has been handed out: with next_ at
    // 255 the test below reads 256 <= 256. A retired page leaves a null entry, which get() reads
    // as "gone".
    slot = nullptr;
    // A page whose ids are still to be handed out stays.
    if (--at->live == 0 && (page + 1) * PAGE <= next_ + 1) spare_ = std::move(at);
}
void* Registry::get(std::uint64_t id) const {
    const std::size_t page = std::size_t(id / PAGE);
    if (page >= pages_.size() || !pages_[page]) return nullptr;
    return pages_[page]->slots[id % PAGE];
}
void* Registry::find(std::uint64_t id) {
    Engine* e = Engine::current();
    return e ? e->registry().get(id) : nullptr;
}

ObjectRef::ObjectRef(GameObject* o) : id_(o ? o->id() : 0) {}
// An object marked destroyed stays registered until its destructor runs, so the flag is tested as
// well as the lookup.
GameObject* ObjectRef::get() const {
    if (!id_) return nullptr;
    auto* o = static_cast<GameObject*>(Registry::find(id_));
    return (o && !o->destroyed()) ? o : nullptr;
}

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
    id_ = scene.engine().registry().add(this);
}

// Reaches the registry through the scene, so scene and engine must both outlive the object.
GameObject::~GameObject() { scene_->engine().registry().remove(id_); }

// The new name is in place before the scene is told, and the old one is passed along because the
// object no longer holds it.
void GameObject::set_name(std::string name) {
    std::string old = std::move(name_);
    name_ = std::move(name);
    scene_->rename(this, old);
}

void GameObject::set_tag(std::string tag) {
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    scene_->retag(this, old);
}

bool GameObject::active_in_hierarchy() const {
    // The counter starts at 1 and the cached value at 0, so the first call computes. The recursion
    // upwards ends at the first ancestor already asked in this generation.
    if (cached_generation_ != hierarchy_generation_) {
        cached_in_hierarchy_ = active_ && !destroyed_ && (!parent_ || parent_->active_in_hierarchy());
        cached_generation_ = hierarchy_generation_;
    }
    return cached_in_hierarchy_;
}

void GameObject::set_active(bool active) {
    if (active_ == active) return;
    // Under an inactive parent the flag still changes, but the effective state does not, so no
    // hooks run.
    bool parent_active = !parent_ || parent_->active_in_hierarchy();
    active_ = active;
    tree_changed();
    if (parent_active) set_active_recursive_hooks(active);
}

// The subtree's effective state changed to `now_active`; objects switched off on their own are unaffected.
void GameObject::set_active_recursive_hooks(bool now_active) {
    for (auto& c : components_) {
        if (!c->enabled()) continue;
        scene_->refresh_hooks(c.get());
        if (now_active) {
            c->on_enable();
        } else {
            // Routines end before on_disable runs.
            scene_->end_routines_of(c.get());
            c->on_disable();
        }
    }
    // The children as they were: a hook may reparent them. One list per level, kept for its storage.
    thread_local ScratchLists<GameObject*> scratch;
    const auto lease = scratch.take();
    lease.list.assign(children_.begin(), children_.end());
    for (auto* ch : lease.list)
        if (ch->active_) ch->set_active_recursive_hooks(now_active);
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[std::size_t(index)];
}

GameObject* GameObject::find_child(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

int GameObject::sibling_index() const {
    if (!parent_) {
        auto roots = scene_->roots();
        auto it = std::find(roots.begin(), roots.end(), this);
        return it == roots.end() ? 0 : int(it - roots.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return int(it - parent_->children_.begin());
}

// The walk starts at the object itself, so an object counts as its own descendant; the assert in
// set_parent relies on this to reject self-parenting.
bool GameObject::is_descendant_of(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

void GameObject::detach_from_parent() {
    if (!parent_) return;
    tree_changed();  // while it is still where it was
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
    forget_world();
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
    if (parent == parent_) return;
    assert(!parent || !parent->is_descendant_of(this));  // a cycle is a programming error
    bool was_active = active_in_hierarchy();
    // World values are read before the links change, since afterwards they would be computed
    // through the new parent.
    glm::vec3 wp = world_position();
    glm::quat wr = world_rotation();
    glm::vec3 ws = local_scale_;
    if (keep_world) {
        // Keep world scale approximately: divide out the scale of each parent chain (uniform-ish).
        for (auto* p = parent_; p; p = p->parent_) ws *= p->local_scale_;
    }
    detach_from_parent();
    parent_ = parent;
    // detach_from_parent returns early for a root, so this call is what drops a former root's kept
    // transforms.
    forget_world();  // another parent, another world
    // With an old parent this is the second call for the move: the first was made at the old
    // place, so leaving the UI and entering it both count.
    tree_changed();
    if (parent) parent->children_.push_back(this);
    if (keep_world) {
        // Local scale 2 under a parent of scale 3 gives 6; under a new parent of scale 4 it
        // becomes 1.5. An axis whose parent scale is 0 takes the undivided value.
        glm::vec3 ps{1.f};
        for (auto* p = parent_; p; p = p->parent_) ps *= p->local_scale_;
        set_local_scale(
            glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
        set_world_position(wp);
        set_world_rotation(wr);
    }
    // Hooks come last, so they see the final parent and transform, and they run only if the move
    // flipped the effective state.
    bool now_active = active_in_hierarchy();
    if (was_active != now_active && active_) set_active_recursive_hooks(now_active);
}

void GameObject::set_sibling_index(int index) {
    auto& sib = parent_ ? parent_->children_ : children_;
    if (!parent_) return;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index counts positions after removal: in A, B, C, moving A to 1 gives B, A, C. Too large
    // an index means last; a root has returned above unchanged.
    index = std::clamp(index, 0, int(sib.size()));
    sib.insert(sib.begin() + index, this);
    tree_changed();  // another order of drawing
}

// A point is scaled first, then rotated, then translated.
glm::mat4 GameObject::local_matrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.f), local_position_);
    m *= glm::toMat4(local_rotation_);
    m = glm::scale(m, local_scale_);
    return m;
}

void GameObject::forget_world() {
    kept_ = 0;
    // Relies on keep(): a kept transform has kept_below_ set on all its ancestors, so a clear mark
    // means the subtree can be skipped.
    if (!kept_below_) return;
    kept_below_ = false;
    for (GameObject* c : children_)
        if (c->kept_ || c->kept_below_) c->forget_world();
}

void GameObject::keep(std::uint8_t what) const {
    kept_ |= what;
    // A parent marked already has its own parents marked.
    for (const GameObject* o = parent_; o && !o->kept_below_; o = o->parent_) o->kept_below_ = true;
}

glm::mat4 GameObject::world_matrix() const {
    if (!(kept_ & KEPT_MATRIX)) {
        // Asking the parent keeps its matrix too, so siblings share that work. Position and
        // rotation below walk up without keeping anything in the ancestors.
        world_matrix_ = parent_ ? parent_->world_matrix() * local_matrix() : local_matrix();
        keep(KEPT_MATRIX);
    }
    return world_matrix_;
}

glm::vec3 GameObject::world_position() const {
    if (!(kept_ & KEPT_POSITION)) {
        // The parents' translate-rotate-scale applied in turn: the same point as the world matrix
        // gives, without building a matrix per level.
        glm::vec3 p = local_position_;
        for (const GameObject* o = parent_; o; o = o->parent_)
            p = o->local_position_ + o->local_rotation_ * (o->local_scale_ * p);
        world_position_ = p;
        keep(KEPT_POSITION);
    }
    return world_position_;
}

void GameObject::set_world_position(glm::vec3 p) {
    set_local_position(parent_ ? glm::vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(p, 1.f)) : p);
}

glm::quat GameObject::world_rotation() const {
    if (!(kept_ & KEPT_ROTATION)) {
        glm::quat q = local_rotation_;
        for (const GameObject* o = parent_; o; o = o->parent_) q = o->local_rotation_ * q;
        world_rotation_ = q;
        keep(KEPT_ROTATION);
    }
    return world_rotation_;
}

void GameObject::set_world_rotation(glm::quat q) {
    // World rotation is the parent's times the local one, so the parent's inverse goes on the
    // left.
    set_local_rotation(parent_ ? glm::inverse(parent_->world_rotation()) * q : q);
}

glm::quat quat_from_euler_degrees(glm::vec3 d) {
    glm::vec3 r = glm::radians(d);
    // yaw about y, then pitch about x, then roll about z
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 euler_degrees_from_quat(glm::quat q) {
    // Inverse of quat_from_euler_degrees (Y * X * Z order); angles in [0, 360).
    glm::mat3 m = glm::toMat3(q);
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin would give NaN.
    sx = std::clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    // Within about 0.8 degrees of straight up or down, yaw and roll turn about the same axis and
    // cannot be told apart. Roll is then set to 0 and yaw takes the whole turn: yaw 30, pitch 90,
    // roll 10 reads back as yaw 20, pitch 90, roll 0.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    // Wraps negatives, so -30 reads as 330. Pitch comes from asin, so angles may not return as
    // they were set: pitch 100 alone reads back as pitch 80, yaw 180, roll 180.
    for (int i = 0; i < 3; ++i) {
        d[i] = std::fmod(d[i], 360.f);
        if (d[i] < 0) d[i] += 360.f;
    }
    return d;
}

glm::vec3 GameObject::euler_angles() const { return euler_degrees_from_quat(world_rotation()); }
void GameObject::set_euler_angles(glm::vec3 d) { set_world_rotation(quat_from_euler_degrees(d)); }
glm::vec3 GameObject::local_euler_angles() const { return euler_degrees_from_quat(local_rotation_); }
void GameObject::set_local_euler_angles(glm::vec3 d) { set_local_rotation(quat_from_euler_degrees(d)); }

Component* GameObject::add_component_ptr(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    // Registered as a Component pointer, the type Ref<T>::get casts back to before going on to T.
    raw->id_ = scene_->engine().registry().add(raw);
    hold(std::move(c));
    // Called last, when the component already has its owner, its id and its place in the list.
    scene_->register_component(raw);
    return raw;
}

void GameObject::hold(std::unique_ptr<Component> c) {
    // typeid on a reference gives the component's dynamic type; its bit lets get_component reject
    // a final type without scanning the list.
    const Component& held = *c;
    kinds_ |= kind_bit_of(typeid(held));
    components_.push_back(std::move(c));
    if (is_ui_element(this)) ++ui_generation_;
}

void GameObject::tree_changed() const {
    hierarchy_changed();
    if (is_ui_element(this)) ++ui_generation_;
}

}  // namespace engine
