/*
 * Keeps an effect's named values and a ring of the events sent to it. Payload values sit in a
 * small array searched in order, graph properties in a map. Sending overwrites the slot at the
 * head; draining copies out the newest queued_ events, which are the tail of the kept_ ones.
 */
#include "engine/effect_graph.h"
#include <algorithm>
#include <cassert>
#include "engine/engine.h"

namespace engine {

namespace {
void put_value(std::map<std::string, EffectValue, std::less<>>& m, std::string_view name, EffectValue v) {
    auto it = m.find(name);
    if (it != m.end()) it->second = std::move(v);
    else m.emplace(std::string(name), std::move(v));
}
}  // namespace

const EffectValue* EventAttribute::find(std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (values_[i].key() == name) return &values_[i].value;
    return nullptr;
}

void EventAttribute::put(std::string_view name, EffectValue v) {
    for (std::size_t i = 0; i < count_; ++i)
        if (values_[i].key() == name) {
            values_[i].value = std::move(v);
            return;
        }
    assert(count_ < MAX_VALUES && "an event payload holds at most MAX_VALUES values; raise it");
    assert(name.size() <= MAX_NAME && "an event payload's value names are at most MAX_NAME characters");
    // With asserts compiled out, a new name beyond the twelfth is dropped, while names already
    // held can still be updated.
    if (count_ == MAX_VALUES) return;
    Value& slot = values_[count_++];
    slot.size = std::uint8_t(std::min(name.size(), MAX_NAME));
    std::copy_n(name.data(), slot.size, slot.name.data());
    slot.value = std::move(v);
}
void EffectGraph::put(std::string_view name, EffectValue v) { put_value(properties_, name, std::move(v)); }

void EffectGraph::send_event(std::string_view name, const EventAttribute* payload) {
    EffectEvent& e = ring_[head_];
    e.name.assign(name);
    // Slots are reused, so without a payload the old one must be cleared.
    e.payload = payload ? *payload : EventAttribute{};
    e.frame = engine().time().frame;
    // The 65th event reuses slot 0 and moves head_ to 1, where the oldest kept event now lies.
    head_ = (head_ + 1) % MAX_QUEUED;
    kept_ = std::min(kept_ + 1, MAX_QUEUED);
    queued_ = std::min(queued_ + 1, MAX_QUEUED);
    ++sent_count_;
}

std::vector<EffectEvent> EffectGraph::take_events() {
    std::vector<EffectEvent> out;
    out.reserve(queued_);
    // With 10 kept and 3 queued this copies kept(7) to kept(9).
    for (std::size_t i = kept_ - queued_; i < kept_; ++i) out.push_back(kept(i));
    queued_ = 0;
    return out;
}

}  // namespace engine
