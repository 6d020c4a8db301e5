// A GPU particle effect graph as the game sees it: named exposed properties that code writes
// every frame, and named events with a small payload that start something in the graph.
// The engine holds the values and queues the events; the renderer reads the properties, drains
// the queue with take_events() and draws. Sent events are also kept (the latest few) for tests.
#pragma once
#include <array>
#include <cstdint>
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
    static constexpr std::size_t MAX_VALUES = 12, MAX_NAME = 32;  // what a bolt's payload needs, kept inline
    void set_float(std::string_view name, float v) { put(name, v); }
    void set_int(std::string_view name, int v) { put(name, v); }
    void set_bool(std::string_view name, bool v) { put(name, v); }
    void set_vector3(std::string_view name, glm::vec3 v) { put(name, v); }
    // nullptr when unset or of another type.
    template <typename T>
    const T* get(std::string_view name) const {
        const EffectValue* v = find(name);
        return v ? std::get_if<T>(v) : nullptr;
    }

private:
    // Inline, so that an event's snapshot is a copy without an allocation: a bolt a frame in a
    // steady game allocates nothing.
    struct Value {
        std::array<char, MAX_NAME> name{};
        std::uint8_t size = 0;
        EffectValue value;
        std::string_view key() const { return {name.data(), size}; }
    };
    const EffectValue* find(std::string_view name) const;
    void put(std::string_view name, EffectValue v);
    std::array<Value, MAX_VALUES> values_{};
    std::size_t count_ = 0;
};

struct EffectEvent {
    std::string name;
    EventAttribute payload;
    std::int64_t frame = 0;  // the engine frame it was sent in
};

class EffectGraph final : public Copyable<EffectGraph> {
public:
    static constexpr std::size_t MAX_QUEUED = 64;  // a renderer that never drains drops the oldest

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
    // For tests: the latest MAX_QUEUED events sent (oldest first), and how many were sent in all.
    class Sent {
    public:
        explicit Sent(const EffectGraph& g) : g_(&g) {}
        std::size_t size() const { return g_->kept_; }
        const EffectEvent& operator[](std::size_t i) const { return g_->kept(i); }
        const EffectEvent& back() const { return g_->kept(g_->kept_ - 1); }

    private:
        const EffectGraph* g_;
    };
    Sent sent_events() const { return Sent(*this); }
    std::uint64_t sent_count() const { return sent_count_; }

private:
    void put(std::string_view name, EffectValue v);
    std::map<std::string, EffectValue, std::less<>> properties_;
    // The i-th oldest of the events kept.
    const EffectEvent& kept(std::size_t i) const { return ring_[(head_ + MAX_QUEUED - kept_ + i) % MAX_QUEUED]; }
    // The latest events in slots made once and written over, so sending allocates nothing; the
    // newest `queued_` of them are the renderer's still.
    std::vector<EffectEvent> ring_ = std::vector<EffectEvent>(MAX_QUEUED);
    std::size_t head_ = 0, kept_ = 0, queued_ = 0;
    std::uint64_t sent_count_ = 0;
};

}  // namespace engine
