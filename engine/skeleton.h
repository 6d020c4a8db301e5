// A small humanoid skeleton: bones are child objects of the character, each at identity rotation
// in the rest pose, so a bone's axes are the character's (x to its left, y up, z forward; the
// character faces +z, towards the camera). The Skeleton component on the character lists them.
#pragma once
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include "engine/mesh.h"
#include "engine/object.h"

namespace engine {

enum class HumanBone {
    hips,
    spine,
    chest,
    neck,
    head,
    left_shoulder,
    left_upper_arm,
    left_forearm,
    left_hand,
    right_shoulder,
    right_upper_arm,
    right_forearm,
    right_hand,
    left_thigh,
    left_shin,
    left_foot,
    right_thigh,
    right_shin,
    right_foot,
    left_breast,
    right_breast,  // chest bones for a soft-body spring
    count
};
constexpr int HUMAN_BONE_COUNT = int(HumanBone::count);

// The bone object's name: "hips", "upper_arm.l", "shin.r", "breast.l", ...
const char* human_bone_name(HumanBone bone);
// The bone's parent in the humanoid tree (hips has none: HumanBone::count).
HumanBone human_bone_parent(HumanBone bone);

class Skeleton final : public Copyable<Skeleton> {
public:
    // nullptr when the bone is missing or gone.
    GameObject* bone(HumanBone b) const { return bones_[std::size_t(b)].get(); }
    // Remembers the bones and takes their current local pose as the rest pose.
    void set_bones(const std::array<GameObject*, HUMAN_BONE_COUNT>& bones);
    // Puts every bone back to its rest pose (local position and rotation).
    void reset_pose();
    glm::vec3 rest_position(HumanBone b) const { return rest_position_[std::size_t(b)]; }

    void remap_after_copy(const CopyMap& map) override;

private:
    std::array<ObjectRef, HUMAN_BONE_COUNT> bones_{};
    std::array<glm::vec3, HUMAN_BONE_COUNT> rest_position_{};
    std::array<glm::quat, HUMAN_BONE_COUNT> rest_rotation_{};
};

// Builds the bones under `character` for a figure `height` metres tall standing on its origin,
// arms hanging with a slight bend, and adds the Skeleton to `character`.
Skeleton& build_humanoid(Scene& scene, GameObject& character, float height = 1.7f);

// A plain body of capsules, spheres and boxes over the skeleton's rest pose, each part bound to
// its bone alone, in the space of `mesh_object` (which must not move relative to the character
// while it is bound). Bone index i is HumanBone i: bind a SkinnedMesh with skeleton_bone_list().
Mesh make_humanoid_mesh(const Skeleton& skeleton, const GameObject& mesh_object);
std::vector<GameObject*> skeleton_bone_list(const Skeleton& skeleton);

}  // namespace engine
