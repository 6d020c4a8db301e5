// The animation controller of a character: named looping states, float and bool parameters, one
// float parameter bound as the playback-speed multiplier, normalised state time, clip events and an
// exit rule per state. It advances in the animation phase of the frame and then runs the IK pass
// on the components of its own object. Poses are not its business: a renderer reads the current
// state and cycle_phase() and poses the skeleton from them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "engine/component.h"

namespace engine {

// A named moment of a clip, as a fraction of its cycle (0 to 1). Passing it sends `name` to the
// components of the animator's object through on_message.
struct AnimEvent {
    double time = 0.0;
    std::string name;
};

struct AnimState {
    std::string name;
    double length = 1.0;  // seconds per cycle at speed 1
    std::vector<AnimEvent> events;
    // Exit rule: at the end of a forward cycle, while the bool parameter `exit_unless` is false,
    // play `exit_to` from its start. Empty `exit_to`: the state loops for ever.
    std::string exit_to;
    std::string exit_unless;
};

class Animator final : public Copyable<Animator> {
public:
    // The first state added is the one playing until play() says otherwise.
    void add_state(AnimState state);
    bool has_state(std::string_view name) const { return find_state(name) >= 0; }

    // Parameters. Reading one that was never set gives 0 / false. An id stays valid for the
    // animator's life; use it where a parameter is written every frame.
    int parameter_id(std::string_view name);
    void set_float(int id, float v) { params_[std::size_t(id)].f = v; }
    void set_float(std::string_view name, float v) { set_float(parameter_id(name), v); }
    float get_float(std::string_view name) const;
    void set_bool(std::string_view name, bool v) { params_[std::size_t(parameter_id(name))].b = v; }
    bool get_bool(std::string_view name) const;
    // The float parameter that multiplies the playback speed of every state (negative plays
    // backwards). Without one, states play at speed 1.
    void set_speed_parameter(std::string_view name) { speed_param_ = parameter_id(name); }

    // Plays `state` from `normalized_time` (cycles; the fraction is the place in the cycle).
    // Only layer 0 exists; an unknown state is logged and ignored.
    void play(std::string_view state, double normalized_time = 0.0, int layer = 0);
    const std::string& current_state() const;
    // Cycles completed plus the fraction of the current one; negative after playing backwards
    // past the start.
    double normalized_time(int layer = 0) const;
    // Place within the current cycle, 0 (inclusive) to 1 (exclusive).
    double cycle_phase() const;
    // The speed the last step used (cycles are length seconds at 1).
    float current_speed() const;

    // Advances the state time by dt x speed, fires clip events and exit rules, then calls
    // on_ik_pass(0) on every component of this object.
    void on_animate(float dt) override;

private:
    struct Param {
        std::string name;
        float f = 0.f;
        bool b = false;
    };
    int find_state(std::string_view name) const;
    int find_param(std::string_view name) const;
    void fire_events(int state, double from, double to);
    void send_to_own_object(std::string_view message);
    void send_event(const std::string& name);

    std::vector<AnimState> states_;
    std::vector<Param> params_;
    int speed_param_ = -1;
    int current_ = -1;
    double time_ = 0.0;        // normalised time of the current state
    std::uint64_t plays_ = 0;  // counts play() calls
};

}  // namespace engine
