#include "engine/animator.h"
#include <algorithm>
#include <cmath>
#include "engine/log.h"
#include "engine/object.h"

namespace engine {
namespace {
// A step never legitimately covers more cycles than this (dt <= 0.05 s); a wild speed must not
// turn one frame into thousands of event calls.
constexpr double MAX_CYCLES_PER_STEP = 4.0;
const std::string NO_STATE;
}  // namespace

void Animator::add_state(AnimState state) {
    std::stable_sort(state.events.begin(), state.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    if (!(state.length > 0.0)) state.length = 1.0;
    states_.push_back(std::move(state));
    if (current_ < 0) current_ = 0;
}

int Animator::find_state(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

int Animator::find_param(std::string_view name) const {
    for (std::size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) return int(i);
    return -1;
}

int Animator::parameter_id(std::string_view name) {
    int i = find_param(name);
    if (i >= 0) return i;
    params_.push_back(Param{std::string(name)});
    return int(params_.size() - 1);
}

float Animator::get_float(std::string_view name) const {
    int i = find_param(name);
    return i < 0 ? 0.f : params_[std::size_t(i)].f;
}

bool Animator::get_bool(std::string_view name) const {
    int i = find_param(name);
    return i >= 0 && params_[std::size_t(i)].b;
}

void Animator::play(std::string_view state, double normalized_time, int layer) {
    int i = find_state(state);
    if (i < 0 || layer != 0) {
        log_warn("ANIM: no state \"{}\" on layer {}; play ignored", state, layer);
        return;
    }
    current_ = i;
    ++plays_;
    time_ = std::isfinite(normalized_time) ? normalized_time : 0.0;
}

const std::string& Animator::current_state() const {
    return current_ < 0 ? NO_STATE : states_[std::size_t(current_)].name;
}

double Animator::normalized_time(int /*layer*/) const { return time_; }

double Animator::cycle_phase() const {
    double p = time_ - std::floor(time_);
    // A time a hair below a whole number rounds the fraction up to 1: that is the cycle's start.
    return p >= 1.0 ? 0.0 : p;
}

float Animator::current_speed() const {
    if (speed_param_ < 0) return 1.f;
    float s = params_[std::size_t(speed_param_)].f;
    // An infinite or undefined speed would poison the state time for the rest of the run.
    return std::isfinite(s) ? s : 0.f;
}

void Animator::send_to_own_object(std::string_view message) {
    auto& comps = game_object().components();
    for (std::size_t i = 0; i < comps.size(); ++i)  // by index: a handler may add components
        if (comps[i]->active_and_enabled()) comps[i]->on_message(message);
}

void Animator::send_event(const std::string& name) {
    // A copy, since a handler may change the states; on the stack when it fits, as event names do.
    char copy[64];
    if (name.size() > sizeof copy) return send_to_own_object(std::string(name));
    std::copy(name.begin(), name.end(), copy);
    send_to_own_object(std::string_view(copy, name.size()));
}

void Animator::fire_events(int state, double from, double to) {
    // By index throughout: a handler may call play() or add states.
    auto event_at = [&](std::size_t i) -> const AnimEvent* {
        const auto& ev = states_[std::size_t(state)].events;
        return i < ev.size() ? &ev[i] : nullptr;
    };
    const std::size_t n = states_[std::size_t(state)].events.size();
    if (n == 0 || from == to) return;
    if (to > from) {
        double first = std::floor(from), last = std::min(std::floor(to), first + MAX_CYCLES_PER_STEP);
        for (double c = first; c <= last; c += 1.0)
            for (std::size_t i = 0; i < n; ++i) {
                const AnimEvent* e = event_at(i);
                if (!e) return;
                double t = c + e->time;
                if (t > from && t <= to) send_event(e->name);
            }
    } else {
        double first = std::floor(from), last = std::max(std::floor(to), first - MAX_CYCLES_PER_STEP);
        for (double c = first; c >= last; c -= 1.0)
            for (std::size_t i = n; i-- > 0;) {
                const AnimEvent* e = event_at(i);
                if (!e) return;
                double t = c + e->time;
                if (t < from && t >= to) send_event(e->name);
            }
    }
}

void Animator::on_animate(float dt) {
    if (current_ >= 0) {
        const int state = current_;
        const AnimState& st = states_[std::size_t(state)];
        const double from = time_;
        double to = from + double(dt) * double(current_speed()) / st.length;
        to = std::clamp(to, from - MAX_CYCLES_PER_STEP, from + MAX_CYCLES_PER_STEP);
        const double cycle_end = std::floor(from) + 1.0;
        const int exit = st.exit_to.empty() ? -1 : find_state(st.exit_to);
        const bool leaving = exit >= 0 && to >= cycle_end && !get_bool(st.exit_unless);
        const std::uint64_t plays = plays_;
        fire_events(state, from, leaving ? cycle_end : to);
        if (plays_ == plays) {  // unless an event handler chose a state itself
            if (leaving) {
                current_ = exit;
                time_ = 0.0;
            } else {
                time_ = to;
            }
        }
    }
    auto& comps = game_object().components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (comps[i]->active_and_enabled()) comps[i]->on_ik_pass(0);
}

}  // namespace engine
