/*
 * Poses named descendants of an object from clips of timed key poses, and separately passes chosen
 * messages down to an object's children. A clip becomes usable through add_clip, which cleans and
 * sorts it; bind then pairs each channel with an object by index. On the layer 0 pass the
 * Animator's state picks the clip and its cycle phase is blended between two neighbouring poses.
 * The result is written to the bound objects as local transforms.
 */
#include "engine/pose.h"
#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include "engine/animator.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine {

namespace {

// Depth first, inactive objects included: a hidden prop is still posed.
GameObject* find_descendant(const GameObject& root, std::string_view name) {
    // With duplicate names the first match wins, and a child's whole subtree is searched before
    // its next sibling. The root itself is not a candidate.
    for (GameObject* c : root.children()) {
        if (c->name() == name) return c;
        if (GameObject* d = find_descendant(*c, name)) return d;
    }
    return nullptr;
}

// The slope is zero at both ends, so motion eases to a halt at each key pose: 0.25 gives 0.156,
// 0.5 gives 0.5.
double ease_in_out(double u) { return u * u * (3.0 - 2.0 * u); }

}  // namespace

std::vector<PoseKey> PoseClip::sample(double phase) const {
    std::vector<PoseKey> out;
    sample_into(phase, out);
    return out;
}

void PoseClip::sample_into(double phase, std::vector<PoseKey>& out) const {
    if (poses.empty()) return out.clear();
    if (poses.size() == 1) {
        out.assign(poses.front().keys.begin(), poses.front().keys.end());
        return;
    }
    // Wraps into one cycle, negatives too: -0.25 becomes 0.75.
    phase -= std::floor(phase);
    // The segment holding the phase; past the last pose (or before the first) it runs from the
    // last pose to the first one of the next cycle.
    std::size_t b = 0;
    while (b < poses.size() && poses[b].time <= phase) ++b;
    const KeyPose& from = poses[b == 0 ? poses.size() - 1 : b - 1];
    const KeyPose& to = poses[b == poses.size() ? 0 : b];
    double t0 = from.time, t1 = to.time, p = phase;
    // With poses at 0.2 and 0.8, phase 0.1 runs from 0.8 to 1.2 and counts as 1.1, three quarters
    // of the way.
    if (t1 <= t0) t1 += 1.0;
    if (p < t0) p += 1.0;
    const double span = t1 - t0;
    const float u = span > 0.0 ? float(ease_in_out(std::clamp((p - t0) / span, 0.0, 1.0))) : 0.f;
    // Both poses need equally many keys; add_clip ensures it for a driver's clips.
    out.resize(from.keys.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].position = glm::mix(from.keys[i].position, to.keys[i].position, u);
        out[i].rotation = glm::slerp(from.keys[i].rotation, to.keys[i].rotation, u);
    }
}

void PoseDriver::add_clip(PoseClip clip) {
    std::erase_if(clip.poses, [&](const KeyPose& k) {
        if (k.keys.size() == clip.channels.size()) return false;
        log_error("POSE: a key pose of \"{}\" at {} has {} keys for {} channels; left out", clip.state, k.time,
                  k.keys.size(), clip.channels.size());
        return true;
    });
    // Sampling needs ascending times. Poses sharing a time keep their given order, which makes a
    // sudden cut from the first to the last of them.
    std::stable_sort(clip.poses.begin(), clip.poses.end(),
                     [](const KeyPose& a, const KeyPose& b) { return a.time < b.time; });
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].state == clip.state) {
            clips_[i] = std::move(clip);
            bound_[i] = {};
            if (started()) bind(i);
            return;
        }
    clips_.push_back(std::move(clip));
    bound_.emplace_back();
    if (started()) bind(clips_.size() - 1);
}

const PoseClip* PoseDriver::clip(std::string_view state) const {
    for (auto& c : clips_)
        if (c.state == state) return &c;
    return nullptr;
}

void PoseDriver::bind(std::size_t i) {
    Bound& b = bound_[i];
    b.objects.clear();
    for (auto& ch : clips_[i].channels) {
        GameObject* o = find_descendant(game_object(), ch.object);
        if (!o)
            log_error("POSE: \"{}\" keys \"{}\", which is not under \"{}\"", clips_[i].state, ch.object,
                      game_object().name());
        // A missing object still takes a slot, keeping objects and channels aligned; pose skips
        // it.
        b.objects.emplace_back(o);
    }
}

void PoseDriver::on_start() {
    for (std::size_t i = 0; i < clips_.size(); ++i) bind(i);
}

void PoseDriver::pose(std::string_view state, double phase) {
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].state != state) continue;
        // Covers a clip posed before on_start has bound it.
        if (bound_[i].objects.size() != clips_[i].channels.size()) bind(i);
        clips_[i].sample_into(phase, keys_);
        const auto& keys = keys_;
        for (std::size_t c = 0; c < keys.size(); ++c) {
            GameObject* o = bound_[i].objects[c].get();
            if (!o) continue;
            o->set_local_rotation(keys[c].rotation);
            if (clips_[i].channels[c].keys_position) o->set_local_position(keys[c].position);
        }
        return;
    }
}

void PoseDriver::on_ik_pass(int layer) {
    if (layer != 0) return;
    if (auto* a = game_object().get_component<Animator>()) pose(a->current_state(), a->cycle_phase());
}

void PoseDriver::remap_after_copy(const CopyMap& map) {
    for (auto& b : bound_)
        for (auto& o : b.objects) {
            auto it = map.find(o.get());
            // Objects outside the copied set keep their reference.
            if (it != map.end()) o = it->second;
        }
}

bool MessageRelay::on_message(std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    // A copy of the list: a handler may add or move objects.
    thread_local ScratchLists<ObjectRef> scratch;
    const auto lease = scratch.take();
    auto& kids = lease.list;
    kids.assign(game_object().children().begin(), game_object().children().end());
    for (const ObjectRef& k : kids)
        if (k && k->active_in_hierarchy()) scene().send_message(k.get(), name);
    return true;
}

}  // namespace engine
