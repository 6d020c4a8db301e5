/*
 * Owns the objects of one scene and drives their components: it indexes objects by name and tag,
 * keeps components in creation order, and runs the start, update, animation, timer and routine
 * passes. A component's state flags decide through refresh_hooks() which pass lists hold it, and
 * run_list() walks those lists while hooks change them. destroy() only queues and destroy_now()
 * only marks, so pointers stay readable until run_destroys() frees the memory. release() and
 * adopt() hand a subtree from one scene to another, and the path functions turn an object into
 * text and back.
 */
#include "engine/scene.h"
#include <atomic>
#include <algorithm>
#include <cassert>
#include <charconv>
#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

// Both generators derive from the one seed, so a seeded run repeats both, yet draws from one do
// not shift the sequence of the other.
Scene::Scene(Engine& engine, int build_index, std::uint64_t seed)
    : engine_(&engine),
      build_index_(build_index),
      random_(seed),
      presentation_random_(seed ^ 0x9e3779b97f4a7c15ull),
      serial_(next_serial()) {}

std::uint64_t Scene::next_serial() {
    static std::atomic<std::uint64_t> serials{0};
    return ++serials;
}

Scene::~Scene() {
    // Routines first: their frames may hold refs to components.
    for (auto& r : routines_) kill(*r);
    routines_.clear();
    timers_.clear();
    // Marked before the hook runs, so a component destroyed earlier, or by another's on_destroy(),
    // gets the call once. No on_disable() is sent at teardown.
    for (auto* c : components_)
        if (!c->destroyed_) {
            c->destroyed_ = true;
            c->on_destroy();
        }
    components_.clear();
    physics_.reset();  // before the objects whose bodies it holds go
    objects_.clear();
    owned_.clear();
}

GameObject* Scene::create(std::string name, GameObject* parent) {
    ++objects_created_;
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    owned_.push_back(std::move(obj));
    objects_.push_back(raw);
    index_add(raw);
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
        raw->tree_changed();
    }
    return raw;
}

// seq_ only rises, so appending keeps components_ sorted by it. The pass lists are sorted by the
// same number.
void Scene::add_in_order(Component* c) {
    c->seq_ = ++next_seq_;
    components_.push_back(c);
}

// The component's bit in listed_ mirrors its membership, which makes repeated calls harmless. The
// search finds an entry by seq_, so seq_ must not change while the component is on a list. The new
// version tells a running run_list() that its index may be stale.
void Scene::set_listed(HookList& list, Component* c, bool want) {
    if (bool(c->listed_ & list.bit) == want) return;
    auto& v = list.items;
    auto pos = std::lower_bound(v.begin(), v.end(), c->seq_, [](Component* a, std::uint64_t s) { return a->seq_ < s; });
    if (want) v.insert(pos, c);
    else v.erase(pos);
    c->listed_ ^= list.bit;
    ++list.version;
}

// Whether the component belongs on each list, from its state now.
void Scene::refresh_hooks(Component* c) {
    // Call this after any change to the flags read here, or the lists go stale. A component is on
    // to_start_ or on the two others, never on both sides, since started_ decides.
    const bool live = c->created_ && !c->destroyed_ && c->active_and_enabled();
    set_listed(to_start_, c, live && !c->started_);
    set_listed(to_update_, c, live && c->started_ && !c->lacks_update_);
    set_listed(to_animate_, c, live && c->started_ && !c->lacks_animate_);
}

// Calls fn on the list's components in creation order as the list stands at each step: one that
// leaves the list before its turn is not called, one that joins it after the pass has gone by
// waits for the next frame, and so do the components made during the pass.
template <typename Fn>
void Scene::run_list(HookList& list, Fn&& fn) {
    // Components made during the pass get a higher seq_ than this, and the walk stops at the first
    // of them.
    const std::uint64_t limit = next_seq_;
    std::uint64_t last = 0;
    std::uint64_t seen = list.version;
    std::size_t i = 0;
    for (;;) {
        auto& v = list.items;
        // The place is found again from the last seq_ called. With 3, 5, 8 listed and 3 leaving
        // during the call of 5, the old index 2 would be past the end of 5, 8 and skip 8; the
        // search gives index 1.
        if (list.version != seen) {
            seen = list.version;
            i = std::size_t(std::upper_bound(v.begin(), v.end(), last,
                                             [](std::uint64_t s, Component* a) { return s < a->seq_; }) -
                            v.begin());
        }
        if (i >= v.size()) return;
        Component* c = v[i++];
        if (c->seq_ > limit) return;
        last = c->seq_;
        fn(c);
    }
}

void Scene::register_component(Component* c) {
    add_in_order(c);
    // While the scene is being built the hooks wait for end_build(), so on_created() can rely on
    // the other objects of the build being there.
    if (building_) {
        pending_created_.push_back(c);
        return;
    }
    c->created_ = true;
    refresh_hooks(c);
    c->on_created();
    if (c->active_and_enabled()) c->on_enable();
}

void Scene::end_build() {
    building_ = false;
    // The list is taken out first: building_ is already false, so components added by these hooks
    // register at once and do not touch the vector being walked.
    auto pending = std::move(pending_created_);
    pending_created_.clear();
    for (auto* c : pending) {
        if (c->destroyed_) continue;
        c->created_ = true;
        refresh_hooks(c);
        c->on_created();
    }
    // A second pass, so that every on_created() of the build has run before the first on_enable().
    for (auto* c : pending)
        if (c->active_and_enabled()) c->on_enable();
}

void Scene::index_add(GameObject* o) {
    by_name_[o->name_].push_back(o);  // ids rise with creation, so appending keeps the order
    if (!o->tag_.empty()) by_tag_[o->tag_].push_back(o);
}

template <typename Index>
static void erase_from(Index& idx, const std::string& key, GameObject* o) {
    auto it = idx.find(key);
    if (it == idx.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
    // An empty bucket is dropped, or the index would grow with every name ever used.
    if (v.empty()) idx.erase(it);
}

// Keeps creation order inside each bucket, so that "the earliest created" wins.
static void insert_ordered(std::vector<GameObject*>& v, GameObject* o) {
    auto pos = std::lower_bound(v.begin(), v.end(), o, [](GameObject* a, GameObject* b) { return a->id() < b->id(); });
    v.insert(pos, o);
}

void Scene::index_remove(GameObject* o) {
    erase_from(by_name_, o->name_, o);
    if (!o->tag_.empty()) erase_from(by_tag_, o->tag_, o);
}

// Runs after name_ has changed, hence the old name as a parameter. The object may be older than
// others in its new bucket: id 6 joining 4 and 9 goes between them, where appending would break
// find()'s order.
void Scene::rename(GameObject* o, const std::string& old_name) {
    erase_from(by_name_, old_name, o);
    insert_ordered(by_name_[o->name_], o);
}

void Scene::retag(GameObject* o, const std::string& old_tag) {
    if (!old_tag.empty()) erase_from(by_tag_, old_tag, o);
    if (!o->tag_.empty()) insert_ordered(by_tag_[o->tag_], o);
}

GameObject* Scene::find(std::string_view name) const {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return nullptr;
    for (auto* o : it->second)
        if (o->active_in_hierarchy()) return o;
    return nullptr;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
    auto it = by_tag_.find(tag);
    if (it == by_tag_.end()) return nullptr;
    for (auto* o : it->second)
        if (o->active_in_hierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Scene::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = by_tag_.find(tag);
    if (it == by_tag_.end()) return out;
    for (auto* o : it->second)
        if (o->active_in_hierarchy()) out.push_back(o);
    return out;
}

std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (auto* o : objects_)
        if (!o->parent_) out.push_back(o);
    return out;
}

GameObject* Scene::copy_rec(const GameObject* original, GameObject* parent, CopyMap& map,
                            std::vector<Component*>& new_components) {
    GameObject* o = create(original->name_, parent);
    map[original] = o;
    o->tag_ = original->tag_;
    // create() indexed the object while its tag was still empty, so the tag index is filled here.
    if (!o->tag_.empty()) insert_ordered(by_tag_[o->tag_], o);
    o->active_ = original->active_;
    o->tree_changed();
    o->set_local_position(original->local_position());
    o->set_local_rotation(original->local_rotation());
    o->set_local_scale(original->local_scale());
    for (auto& c : original->components_) {
        auto cl = c->clone();
        if (!cl) continue;
        Component* raw = cl.get();
        raw->object_ = o;
        // The clone bypasses register_component(): its hooks wait in new_components until copy()
        // has the whole subtree and its references in place.
        raw->id_ = engine().registry().add(raw);
        o->hold(std::move(cl));
        add_in_order(raw);
        new_components.push_back(raw);
    }
    for (auto* ch : original->children_) copy_rec(ch, o, map, new_components);
    return o;
}

GameObject* Scene::copy(const GameObject* original, GameObject* parent) {
    CopyMap map;
    std::vector<Component*> fresh;
    // The local values copied by copy_rec() mean another place under another parent. An original
    // at height 2 under a parent at height 1 has local height 1; copied to the root it would sit
    // at 1, so the world pose is put back on the top object. Its scale stays the local one.
    glm::vec3 wp = original->world_position();
    glm::quat wr = original->world_rotation();
    GameObject* o = copy_rec(original, parent, map, fresh);
    o->set_world_position(wp);
    o->set_world_rotation(wr);
    // All references are remapped before any hook runs, so no on_created() reaches through a
    // copied reference into the original's subtree.
    for (auto* c : fresh) c->remap_after_copy(map);
    for (auto* c : fresh) {
        c->created_ = true;
        refresh_hooks(c);
        c->on_created();
    }
    for (auto* c : fresh)
        if (c->active_and_enabled()) c->on_enable();
    return o;
}

// The object stays active and can be found until run_destroys(). Queuing it twice is harmless, as
// the second entry is skipped there.
void Scene::destroy(GameObject* obj) {
    if (!obj || obj->destroyed_) return;
    to_destroy_.push_back(obj);
}

void Scene::destroy_now(GameObject* obj) {
    if (obj->destroyed_) return;
    // Read before anything is marked: it decides whether the components get on_disable() ahead of
    // on_destroy(). Children go first, so they still see their parent as it was.
    bool was_active = obj->active_in_hierarchy();
    {
        thread_local ScratchLists<GameObject*> scratch;  // the children as they were
        const auto lease = scratch.take();
        lease.list.assign(obj->children_.begin(), obj->children_.end());
        for (auto* ch : lease.list) destroy_now(ch);
    }
    for (auto& c : obj->components_) {
        end_routines_of(c.get());
        if (c->destroyed_) continue;
        if (was_active && c->enabled_) c->on_disable();
        c->destroyed_ = true;
        // With destroyed_ set this takes the component off all pass lists, so a pass under way
        // does not call it any more.
        refresh_hooks(c.get());
        c->on_destroy();
    }
    obj->destroyed_ = true;
    destroyed_pending_ = true;
    obj->tree_changed();
    index_remove(obj);
}

void Scene::run_destroys() {
    // Hooks may queue further objects, which land in the emptied to_destroy_ and are handled by
    // the next turn of the loop, in the same call.
    while (!to_destroy_.empty()) {
        auto batch = std::move(to_destroy_);
        to_destroy_.clear();
        for (auto* o : batch) {
            if (o->destroyed_) continue;
            destroy_now(o);
            o->detach_from_parent();
        }
    }
    // Free what was destroyed (also objects destroyed as part of a subtree).
    if (!destroyed_pending_ && !components_dirty_) return;
    // The lists of plain pointers are swept before owned_, because their tests read destroyed_
    // through pointers that the last sweep frees.
    std::erase_if(timers_, [](const Timer& t) { return t.owner->destroyed_; });
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    std::erase_if(objects_, [](GameObject* o) { return o->destroyed_; });
    // Children of a destroyed object are destroyed too, so nothing left points into freed objects.
    std::erase_if(owned_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
    components_dirty_ = false;
    destroyed_pending_ = false;
}

void Scene::send_message(GameObject* obj, std::string_view name) {
    if (!obj || obj->destroyed_) return;
    // Collect first: answering may reparent or destroy objects.
    thread_local ScratchLists<Ref<Component>> scratch;
    const auto lease = scratch.take();
    auto& targets = lease.list;
    auto visit = [&](auto&& self, GameObject* o) -> void {
        for (auto& c : o->components_) targets.emplace_back(c.get());
        for (auto* ch : o->children_)
            if (ch->active_) self(self, ch);
    };
    // The starting object is visited even when it is inactive itself; below it, an inactive child
    // cuts off its whole branch.
    visit(visit, obj);
    for (auto& r : targets)
        if (auto* c = r.get(); c && !c->destroyed_ && c->enabled_) c->on_message(name);
}

void Scene::run_start_hooks() {
    run_list(to_start_, [&](Component* c) {
        // Set before the hook, so the refresh moves the component from the start list to the
        // others and on_start() cannot come twice.
        c->started_ = true;
        refresh_hooks(c);
        c->on_start();
    });
}

void Scene::run_updates() {
    run_list(to_update_, [&](Component* c) {
        c->on_update();
        // The flag is read after the call, which may have set it. refresh_hooks() then keeps the
        // component off the list for as long as the flag holds.
        if (c->lacks_update_) set_listed(to_update_, c, false);
    });
}

void Scene::run_animation(float dt) {
    run_list(to_animate_, [&](Component* c) {
        c->on_animate(dt);
        if (c->lacks_animate_) set_listed(to_animate_, c, false);
    });
}

void Scene::run_physics(float dt) {
    if (physics_) physics_->step(dt);
}

void Scene::add_timer(Component* owner, double interval, const std::function<void()>& fn) {
    const Time& t = engine_->time();
    timers_.push_back({owner, interval, t.clock + interval, fn});
    fn();  // the first call at once
}

// With interval 1 and next at 5, a call at 5.02 sets next to 6, which keeps the rhythm; a call at
// 9.3 sets it to 9.8, with no catching up. A timer whose owner is inactive stays due and fires
// once when the owner is active again.
void Scene::run_timers() {
    const double now = engine_->time().clock;
    // Timers added by a callback lie beyond n and wait for the next run; they had their first call
    // in add_timer().
    const std::size_t n = timers_.size();
    for (std::size_t i = 0; i < n && i < timers_.size(); ++i) {
        Timer& t = timers_[i];
        if (t.owner->destroyed_ || !t.owner->active_and_enabled()) continue;
        if (now + 1e-6 < t.next) continue;
        // At most once a frame; a long frame does not queue up calls.
        t.next = std::max(t.next + t.interval, now + t.interval * 0.5);
        // Copied because the callback may add timers, and a growing timers_ would invalidate t and
        // the function being run.
        auto fn = t.fn;
        fn();
    }
}

RoutineHandle Scene::start_routine(Component* owner, Routine r) {
    // Takes the frame over from `r`, whose destructor would otherwise destroy it on return.
    auto h = r.release();
    if (!h) return {};
    if (!owner->active_and_enabled()) {
        // As a hidden object's component cannot start one; the body never runs.
        h.destroy();
        log_warn("ENGINE: a routine was started on an inactive object and did not run");
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    st->id = ++next_routine_id_;
    st->scene = this;
    st->owner = owner;
    st->root = h;
    st->current = h;
    h.promise().state = st.get();
    RoutineState* raw = st.get();
    // Listed before the body runs, so that the body can already be ended through its owner. The
    // state is held by pointer and stays put when the body starts routines and the vector grows.
    routines_.push_back(std::move(st));
    resume(*raw);  // runs at once, up to its first wait
    return RoutineHandle{raw->id};
}

// `current` is resumed, but kill() destroys `root`. `done` may have been set by the end of the
// body or by a kill() that came while it ran; either way the frame can go now that it is
// suspended.
void Scene::resume(RoutineState& st) {
    st.running = true;
    st.current.resume();
    st.running = false;
    if (st.done) kill(st);
}

void Scene::kill(RoutineState& st) {
    st.done = true;
    if (st.running) return;  // ended from inside its own body: destroyed once it suspends
    if (st.root) {
        // A routine being awaited is held by a Routine inside its parent's frame, so destroying
        // the root destroys the nested frames with it.
        st.root.destroy();
        st.root = {};
    }
}

// The entry stays in routines_ until run_routines() sweeps it: a routine may call this from inside
// that loop, and erasing here would shift the entries under it.
void Scene::stop_routine(RoutineHandle h) {
    for (auto& r : routines_)
        if (r->id == h.id) kill(*r);
}

void Scene::end_routines_of(Component* owner) {
    for (auto& r : routines_)
        if (r->owner == owner) kill(*r);
}

std::size_t Scene::routine_count() const {
    std::size_t n = 0;
    for (auto& r : routines_) n += r->done ? 0 : 1;
    return n;
}

void Scene::run_routines() {
    const Time& t = engine_->time();
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineState& st = *routines_[i];
        // This test must come before the owner is looked at: the owner of a done routine may
        // already have been freed by run_destroys().
        if (st.done) continue;
        // An inactive owner ends the routine for good; it does not resume when the object is shown
        // again.
        if (st.owner->destroyed_ || !st.owner->active_and_enabled()) {
            kill(st);
            continue;
        }
        if (t.frame < st.wake_frame || t.clock + 1e-6 < st.wake_time) continue;
        resume(st);
    }
    for (auto& r : routines_)
        if (r->done && !r->running && r->root) kill(*r);
    std::erase_if(routines_, [](const std::unique_ptr<RoutineState>& r) { return r->done && !r->running; });
}

void Scene::broadcast_pause(bool paused) {
    // Walks a copy, since a hook may create components and so grow components_. Components made
    // meanwhile are not told.
    for (auto* c : std::vector<Component*>(components_))
        if (!c->destroyed_ && c->active_and_enabled()) c->on_pause(paused);
}

void Scene::broadcast_quit() {
    for (auto* c : std::vector<Component*>(components_))
        if (!c->destroyed_ && c->active_and_enabled()) c->on_quit();
}

// Detaches a root and its subtree without calling on_disable() or on_destroy(). Routines and
// timers do not travel: they are killed or dropped here.
std::unique_ptr<GameObject> Scene::release(GameObject* obj) {
    assert(!obj->parent_ && "only a root object can move to another scene");
    auto it = std::find_if(owned_.begin(), owned_.end(), [&](auto& p) { return p.get() == obj; });
    if (it == owned_.end()) return nullptr;
    std::unique_ptr<GameObject> out = std::move(*it);
    owned_.erase(it);
    std::vector<GameObject*> sub;
    auto collect = [&](auto&& self, GameObject* o) -> void {
        sub.push_back(o);
        for (auto* c : o->children_) self(self, c);
    };
    collect(collect, obj);
    for (auto* o : sub) {
        index_remove(o);
        std::erase(objects_, o);
        for (auto& c : o->components_) {
            std::erase(components_, c.get());
            // Must happen while seq_ is still this scene's number, because set_listed() searches
            // by it.
            for (HookList* l : {&to_start_, &to_update_, &to_animate_}) set_listed(*l, c.get(), false);
            for (auto& r : routines_)
                if (r->owner == c.get()) kill(*r);
            std::erase_if(timers_, [&](const Timer& t) { return t.owner == c.get(); });
        }
    }
    // Children are owned in owned_ too; move them along.
    std::vector<std::unique_ptr<GameObject>> kids;
    for (auto& p : owned_)
        if (p && std::find(sub.begin(), sub.end(), p.get()) != sub.end()) kids.push_back(std::move(p));
    std::erase_if(owned_, [](auto& p) { return !p; });
    // Kept for the caller to pass to adopt() along with the root. The next release() overwrites
    // it.
    released_children_ = std::move(kids);
    return out;
}

void Scene::adopt(std::unique_ptr<GameObject> obj, std::vector<std::unique_ptr<GameObject>> children) {
    std::vector<std::unique_ptr<GameObject>> all;
    all.push_back(std::move(obj));
    for (auto& c : children) all.push_back(std::move(c));
    for (auto& p : all) {
        GameObject* o = p.get();
        o->scene_ = this;
        objects_.push_back(o);
        // Inserted by id, as an arriving object may be older than those already in the bucket.
        insert_ordered(by_name_[o->name_], o);
        if (!o->tag_.empty()) insert_ordered(by_tag_[o->tag_], o);
        // New numbers place the arrivals after all components already here; the old ones could
        // break the sorting of the lists.
        for (auto& c : o->components_) add_in_order(c.get());
        owned_.push_back(std::move(p));
    }
    // created_ and started_ came along, so a started component goes straight to the update lists
    // without a second on_start(). For components already listed correctly this changes nothing.
    for (auto& p : owned_)
        for (auto& c : p->components_) refresh_hooks(c.get());
}

// Three siblings named lamp give "lamp", "lamp#1" and "lamp#2" in sibling order. The text
// therefore holds only while earlier siblings of that name stay.
std::string path_segment(const GameObject& o) {
    int before = 0;
    const std::vector<GameObject*> top = o.parent() ? std::vector<GameObject*>{} : o.scene().roots();
    const std::vector<GameObject*>& siblings = o.parent() ? o.parent()->children() : top;
    for (auto* s : siblings) {
        if (s == &o) break;
        if (s->name() == o.name()) ++before;
    }
    return before == 0 ? o.name() : o.name() + "#" + std::to_string(before);
}

std::string full_path(const GameObject& o) {
    std::vector<const GameObject*> chain;
    for (const GameObject* up = &o; up; up = up->parent()) chain.push_back(up);
    std::string p;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!p.empty()) p += '/';
        p += path_segment(**it);
    }
    return p;
}

GameObject* find_full_path(const Scene& scene, std::string_view path) {
    std::vector<GameObject*> level = scene.roots();
    GameObject* found = nullptr;
    // Runs at least once, so an empty path looks for a root with an empty name. A single trailing
    // slash is ignored, as the path is then used up with an object found.
    while (!path.empty() || !found) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // "name#k": the k-th later sibling of that name.
        std::string_view name = part;
        int index = 0;
        // Only digits up to the end count as an index: "lamp#2" is the third lamp, while "lamp#"
        // and "lamp#x" are taken as whole names.
        if (auto hash = part.rfind('#'); hash != std::string_view::npos && hash + 1 < part.size()) {
            std::string_view digits = part.substr(hash + 1);
            int k = 0;
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), k);
            if (r.ec == std::errc{} && r.ptr == digits.data() + digits.size()) {
                name = part.substr(0, hash);
                index = k;
            }
        }
        found = nullptr;
        for (auto* o : level)
            if (o->name() == name && index-- == 0) {
                found = o;
                break;
            }
        if (!found) return nullptr;
        level = found->children();
    }
    return found;
}

}  // namespace engine
