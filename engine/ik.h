// Inverse kinematics on the humanoid skeleton: two-bone limbs (arm: upper arm, forearm, hand;
// leg: thigh, shin, foot) reaching for a goal, and the head turning to look at a point.
//
// IkRig holds the goals and weights of one character and poses its Skeleton (on the same object)
// in apply(). The animator calls on_ik_pass(layer) on the components of its object after it has
// posed the bones; IkRig applies there. Components that set goals in that pass
// must come before the IkRig on the object, so that their goals of this frame are the ones applied.
// Goals and weights stay as last set.
#pragma once
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include "engine/object.h"

namespace engine {

// Turns `upper` and `mid` so that `end` reaches `goal` (or, out of reach, points straight at it).
// The middle joint bends towards `hint` when given, else the way it already bends. `weight` 0 to 1
// moves the goal from where the end is now to `goal`.
void solve_two_bone_ik(GameObject& upper, GameObject& mid, const GameObject& end, glm::vec3 goal, float weight,
                       std::optional<glm::vec3> hint = std::nullopt);

// Turns `bone` (its forward is +z of its rotation) towards `target` by `weight` 0 to 1 of the
// way, never more than `max_degrees` from where it pointed.
void look_at_bone(GameObject& bone, glm::vec3 target, float weight, float max_degrees = 180.f);

enum class IkGoal { left_foot, right_foot, left_hand, right_hand };

class IkRig final : public Copyable<IkRig> {
public:
    struct Limb {
        glm::vec3 position{0.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        float position_weight = 0.f;    // 0 to 1
        float rotation_weight = 0.f;    // 0 to 1
        std::optional<glm::vec3> hint;  // where the elbow or knee points
    };
    struct LookAt {
        glm::vec3 position{0.f};
        float weight = 0.f;         // 0 to 1, overall
        float body_weight = 0.f;    // share turned by the chest
        float head_weight = 1.f;    // share turned by the head
        float eyes_weight = 0.f;    // kept for callers; the skeleton has no eyes
        float clamp_weight = 0.5f;  // 0 free, 0.5 at most 90° off the rest direction, 1 no turn
    };

    void set_ik_position(IkGoal g, glm::vec3 p) { limb(g).position = p; }
    void set_ik_rotation(IkGoal g, glm::quat q) { limb(g).rotation = q; }
    void set_ik_position_weight(IkGoal g, float w) { limb(g).position_weight = w; }
    void set_ik_rotation_weight(IkGoal g, float w) { limb(g).rotation_weight = w; }
    void set_ik_hint(IkGoal g, std::optional<glm::vec3> p) { limb(g).hint = p; }
    void set_look_at_position(glm::vec3 p) { look_.position = p; }
    void set_look_at_weight(float weight, float body = 0.f, float head = 1.f, float eyes = 0.f, float clamp = 0.5f) {
        look_ = LookAt{look_.position, weight, body, head, eyes, clamp};
    }
    const Limb& goal(IkGoal g) const { return limbs_[std::size_t(g)]; }
    const LookAt& look_at() const { return look_; }

    // Poses the Skeleton on this object: look-at first (it may turn the chest), then the limbs.
    // Without a Skeleton it does nothing.
    void apply();
    void on_ik_pass(int layer) override;

private:
    Limb& limb(IkGoal g) { return limbs_[std::size_t(g)]; }
    std::array<Limb, 4> limbs_{};
    LookAt look_{};
};

}  // namespace engine
