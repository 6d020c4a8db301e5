/*
 * Carries out the parts of Component that reach beyond the component itself. Calls go through the
 * owning object to its scene, and from there to the engine, so most need an attached object. The
 * free functions number singleton kinds and give component kinds their bits for the whole process,
 * while the singleton values stay with each engine.
 */
#include "engine/component.h"
#include <array>
#include <atomic>
#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

Component::~Component() {
    // The derived part is already destroyed here, so a cleanup must not use its members.
    for (auto& f : cleanups_) f();
    if (id_ && object_) engine().registry().remove(id_);
}

std::size_t next_singleton_kind() {
    static std::atomic<std::size_t> next{0};
    return next++;
}
void*& singleton_slot_of(Engine& engine, std::size_t kind) { return engine.singleton_slot(kind); }
Engine* current_engine() { return Engine::current(); }
std::uint64_t kind_bit_of(const std::type_info& kind) {
    // Games on several threads meet here: a slot, once claimed, names its kind for good.
    static std::array<std::atomic<const std::type_info*>, 64> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::type_info* held = kinds[i].load(std::memory_order_acquire);
        // On a lost race the exchange loads the winner into held, so two threads claiming one kind
        // get the same bit; the third slot gives 4.
        if (!held && kinds[i].compare_exchange_strong(held, &kind, std::memory_order_acq_rel)) held = &kind;
        if (held == &kind) return std::uint64_t{1} << i;
    }
    return 0;
}

void* current_singleton(std::size_t kind) {
    Engine* e = Engine::current();
    return e ? e->singleton(kind) : nullptr;
}

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

void Component::set_enabled(bool e) {
    if (enabled_ == e) return;
    // Set first, so the hooks below already see the new state.
    enabled_ = e;
    if (!object_) return;
    scene().refresh_hooks(this);
    if (!object_->active_in_hierarchy()) return;
    if (e) {
        on_enable();
    } else {
        // Routines end before the hook runs, so one started in on_disable is not ended here.
        scene().end_routines_of(this);
        on_disable();
    }
}

bool Component::active_and_enabled() const {
    return enabled_ && !destroyed_ && object_ && object_->active_in_hierarchy();
}

RoutineHandle Component::start_routine(Routine r) { return scene().start_routine(this, std::move(r)); }
void Component::stop_routine(RoutineHandle h) { scene().stop_routine(h); }
void Component::stop_all_routines() { scene().end_routines_of(this); }
void Component::repeat_every(double interval, const std::function<void()>& fn) {
    scene().add_timer(this, interval, fn);
}
float Component::delta_time() const { return engine().time().delta; }
double Component::game_time() const { return engine().time().clock; }

}  // namespace engine
