// Procedural clips: key poses of named objects under a character (bones, and props such as a bar
// the hands hold), one clip per animator state, sampled at the state's cycle_phase() every frame.
// PoseDriver poses in the IK pass of the Animator on its object, so it must come before the
// components that set IK goals and the IkRig that applies them: they then refine this frame's pose.
// Objects a clip does not name keep what others write to them (a chest spring, say).
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include "engine/component.h"
#include "engine/object.h"

namespace engine {

// One keyed object: found by name among the descendants of the driver's object.
struct PoseChannel {
    std::string object;
    bool keys_position = false;  // rotation always; local position only when set
};

struct PoseKey {
    glm::vec3 position{0.f};                 // local, metres (used when the channel keys it)
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};  // local
};

// The pose at one moment of the cycle: one key per channel of its clip, in channel order.
struct KeyPose {
    double time = 0.0;  // 0 to 1 within the cycle
    std::vector<PoseKey> keys;
};

// A looping clip: between two key poses the keys ease in and out (smoothstep); after the last
// pose it eases back to the first, one cycle later.
struct PoseClip {
    std::string state;  // the animator state it plays in
    std::vector<PoseChannel> channels;
    std::vector<KeyPose> poses;  // by time

    // The keys at `phase` (0 to 1), one per channel; empty when the clip has no poses.
    std::vector<PoseKey> sample(double phase) const;
    // The same into `out`, whose storage is reused: the per-frame form.
    void sample_into(double phase, std::vector<PoseKey>& out) const;
};

class PoseDriver final : public Copyable<PoseDriver> {
public:
    // Poses are sorted by time; a pose without one key per channel is logged and left out.
    // A second clip for the same state replaces the first.
    void add_clip(PoseClip clip);
    const PoseClip* clip(std::string_view state) const;

    // Poses the channels of the current state's clip at `phase`; a state without a clip leaves
    // every object as it is.
    void pose(std::string_view state, double phase);

    void on_start() override;
    // Layer 0 of the Animator on this object: its state and cycle phase.
    void on_ik_pass(int layer) override;
    void remap_after_copy(const CopyMap& map) override;

private:
    struct Bound {
        std::vector<ObjectRef> objects;  // one per channel; null when not found
    };
    void bind(std::size_t clip_index);
    std::vector<PoseClip> clips_;
    std::vector<Bound> bound_;
    std::vector<PoseKey> keys_;  // the frame's sample, kept for its storage
};

// Clip events reach only the components of the animator's own object; this passes the chosen
// ones on to the object's descendants (bones with springs, say).
class MessageRelay final : public Copyable<MessageRelay> {
public:
    std::vector<std::string> names;
    bool on_message(std::string_view name) override;
};

}  // namespace engine
