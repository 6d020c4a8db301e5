// A GPU particle effect graph as the game sees it: named exposed properties that code writes
// every frame, and named events with a small payload that start something in the graph.
// The engine holds the values and queues the events; the renderer reads the properties, drains
// the queue with take_events() and draws. Sent events are also kept (the latest few) for tests.
#pragma once
#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>
#include "engine/object.h"
#include "engine/texture.h"

namespace engine {

using EffectValue = std::variant<float, int, bool, glm::vec3, std::shared_ptr<FloatTexture>>;

// An event's payload: named attributes. One payload can be reused for many events; each event
// keeps the values the payload had when it was sent.
class EventAttribute {
public:
    void set_float(std::string_view name, float v) { put(name, v); }
    void set_int(std::string_view name, int v) { put(name, v); }
    void set_bool(std::string_view name, bool v) { put(name, v); }
    void set_vector3(std::string_view name, glm::vec3 v) { put(name, v); }
    // nullptr when unset or of another type.
    template <typename T>
    const T* get(std::string_view name) const {
        auto it = values_.find(name);
        return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
    }
    const std::map<std::string, EffectValue, std::less<>>& values() const { return values_; }

private:
    void put(std::string_view name, EffectValue v);
    std::map<std::string, EffectValue, std::less<>> values_;
};

struct EffectEvent {
    std::string name;
    EventAttribute payload;
    std::int64_t frame = 0;  // the engine frame it was sent in
};

class EffectGraph final : public Copyable<EffectGraph> {
public:
    static constexpr std::size_t MAX_QUEUED = 256;  // a renderer that never drains drops the oldest

    EffectGraph() = default;
    // A copy has the same graph and properties and no events of its own yet.
    EffectGraph(const EffectGraph& o) : Copyable(o), graph(o.graph), properties_(o.properties_) {}

    // Which graph the renderer draws ("lightning", ...).
    std::string graph;

    void set_float(std::string_view name, float v) { put(name, v); }
    void set_int(std::string_view name, int v) { put(name, v); }
    void set_bool(std::string_view name, bool v) { put(name, v); }
    void set_vector3(std::string_view name, glm::vec3 v) { put(name, v); }
    void set_texture(std::string_view name, std::shared_ptr<FloatTexture> t) { put(name, std::move(t)); }
    bool has(std::string_view name) const { return properties_.find(name) != properties_.end(); }
    // nullptr when unset or of another type.
    template <typename T>
    const T* get(std::string_view name) const {
        auto it = properties_.find(name);
        return it == properties_.end() ? nullptr : std::get_if<T>(&it->second);
    }
    const std::map<std::string, EffectValue, std::less<>>& properties() const { return properties_; }

    // A payload for send_event, owned by the caller and reusable.
    std::shared_ptr<EventAttribute> create_event_attribute() const { return std::make_shared<EventAttribute>(); }
    // Queues the event with a snapshot of the payload (none: an empty one).
    void send_event(std::string_view name, const EventAttribute* payload = nullptr);

    // For the renderer: the events sent since the last call, oldest first.
    std::vector<EffectEvent> take_events();
    // For tests: the latest MAX_QUEUED events sent, and how many were sent in all.
    const std::deque<EffectEvent>& sent_events() const { return sent_; }
    std::uint64_t sent_count() const { return sent_count_; }

private:
    void put(std::string_view name, EffectValue v);
    std::map<std::string, EffectValue, std::less<>> properties_;
    std::deque<EffectEvent> queue_;
    std::deque<EffectEvent> sent_;
    std::uint64_t sent_count_ = 0;
};

}  // namespace engine
