/*
 * Stores named values and puts each sent event into two bounded lists, one that take_events()
 * empties for its caller and one that it leaves alone, so recent history outlives a drain.
 */
#include "engine/effect_graph.h"
#include "engine/engine.h"

namespace engine {

namespace {
void put_value(std::map<std::string, EffectValue, std::less<>>& m, std::string_view name, EffectValue v) {
    auto it = m.find(name);
    if (it != m.end()) it->second = std::move(v);
    else m.emplace(std::string(name), std::move(v));
}
// Adds first and trims after, so a full list loses its oldest entry: with 256 held, the 257th
// event pushes out the first.
void push_bounded(std::deque<EffectEvent>& q, const EffectEvent& e) {
    q.push_back(e);
    if (q.size() > EffectGraph::MAX_QUEUED) q.pop_front();
}
}  // namespace

void EventAttribute::put(std::string_view name, EffectValue v) { put_value(values_, name, std::move(v)); }
void EffectGraph::put(std::string_view name, EffectValue v) { put_value(properties_, name, std::move(v)); }

void EffectGraph::send_event(std::string_view name, const EventAttribute* payload) {
    EffectEvent e;
    e.name = std::string(name);
    if (payload) e.payload = *payload;
    e.frame = engine().time().frame;
    push_bounded(queue_, e);
    push_bounded(sent_, e);
    ++sent_count_;
}

std::vector<EffectEvent> EffectGraph::take_events() {
    std::vector<EffectEvent> out(queue_.begin(), queue_.end());
    queue_.clear();
    return out;
}

}  // namespace engine
