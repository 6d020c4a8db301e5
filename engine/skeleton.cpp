/*
 * Keeps a table of the figure's bones and uses it twice: to create the bone objects under a
 * character, and to wrap a simple skinned body around them. Both rely on the table standing in
 * HumanBone order, since a bone's enum value is its index in the table, in the Skeleton's arrays
 * and in the mesh's bone indices. Building comes first and records the rest pose; the mesh is then
 * made from the bones' world positions.
 */
#include "engine/skeleton.h"
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include "engine/scene.h"

namespace engine {

namespace {

struct BoneDef {
    const char* name;
    HumanBone parent;
    glm::vec3 offset;  // from the parent, metres, for a 1.7 m figure
    float thickness;   // radius of the body part from this bone to its child, metres
};

// The enum's count doubles as "no bone". It is one past the last entry of BONES, so it has to be
// tested for before indexing.
constexpr HumanBone NONE = HumanBone::count;
using B = HumanBone;

// Left is +x (the character faces +z). Elbows bend back, knees forward.
const std::array<BoneDef, HUMAN_BONE_COUNT> BONES = {{
    {"hips", NONE, {0.f, 0.95f, 0.f}, 0.13f},
    {"spine", B::hips, {0.f, 0.10f, 0.f}, 0.12f},
    {"chest", B::spine, {0.f, 0.15f, 0.f}, 0.14f},
    {"neck", B::chest, {0.f, 0.22f, 0.f}, 0.05f},
    {"head", B::neck, {0.f, 0.10f, 0.f}, 0.10f},
    {"shoulder.l", B::chest, {0.04f, 0.17f, 0.f}, 0.05f},
    {"upper_arm.l", B::left_shoulder, {0.14f, 0.f, 0.f}, 0.045f},
    {"forearm.l", B::left_upper_arm, {0.02f, -0.28f, -0.02f}, 0.04f},
    {"hand.l", B::left_forearm, {0.f, -0.26f, 0.02f}, 0.04f},
    {"shoulder.r", B::chest, {-0.04f, 0.17f, 0.f}, 0.05f},
    {"upper_arm.r", B::right_shoulder, {-0.14f, 0.f, 0.f}, 0.045f},
    {"forearm.r", B::right_upper_arm, {-0.02f, -0.28f, -0.02f}, 0.04f},
    {"hand.r", B::right_forearm, {0.f, -0.26f, 0.02f}, 0.04f},
    {"thigh.l", B::hips, {0.09f, -0.05f, 0.f}, 0.07f},
    {"shin.l", B::left_thigh, {0.f, -0.42f, 0.02f}, 0.055f},
    {"foot.l", B::left_shin, {0.f, -0.40f, -0.02f}, 0.045f},
    {"thigh.r", B::hips, {-0.09f, -0.05f, 0.f}, 0.07f},
    {"shin.r", B::right_thigh, {0.f, -0.42f, 0.02f}, 0.055f},
    {"foot.r", B::right_shin, {0.f, -0.40f, -0.02f}, 0.045f},
    {"breast.l", B::chest, {0.08f, 0.03f, 0.09f}, 0.06f},
    {"breast.r", B::chest, {-0.08f, 0.03f, 0.09f}, 0.06f},
}};

// The one child a bone's body part reaches to; none for the ends (head, hands, feet, breasts).
HumanBone part_end(HumanBone b) {
    // Hips and chest have several children, but only the one up the spine counts, so no part
    // bridges the hips to the thighs.
    switch (b) {
        case B::hips: return B::spine;
        case B::spine: return B::chest;
        case B::chest: return B::neck;
        case B::neck: return B::head;
        case B::left_shoulder: return B::left_upper_arm;
        case B::left_upper_arm: return B::left_forearm;
        case B::left_forearm: return B::left_hand;
        case B::right_shoulder: return B::right_upper_arm;
        case B::right_upper_arm: return B::right_forearm;
        case B::right_forearm: return B::right_hand;
        case B::left_thigh: return B::left_shin;
        case B::left_shin: return B::left_foot;
        case B::right_thigh: return B::right_shin;
        case B::right_shin: return B::right_foot;
        default: return NONE;
    }
}

}  // namespace

const char* human_bone_name(HumanBone bone) { return bone == NONE ? "" : BONES[std::size_t(bone)].name; }

HumanBone human_bone_parent(HumanBone bone) { return bone == NONE ? NONE : BONES[std::size_t(bone)].parent; }

void Skeleton::set_bones(const std::array<GameObject*, HUMAN_BONE_COUNT>& bones) {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        bones_[i] = bones[i];
        rest_position_[i] = bones[i] ? bones[i]->local_position() : glm::vec3(0.f);
        // glm's quaternion constructor takes w first, so this is the identity.
        rest_rotation_[i] = bones[i] ? bones[i]->local_rotation() : glm::quat(1.f, 0.f, 0.f, 0.f);
    }
}

void Skeleton::reset_pose() {
    for (std::size_t i = 0; i < bones_.size(); ++i)
        if (auto* b = bones_[i].get()) {
            // Local scale is left as it is.
            b->set_local_position(rest_position_[i]);
            b->set_local_rotation(rest_rotation_[i]);
        }
}

// A bone that was not copied along keeps its old reference. The rest pose needs no remapping,
// being plain values.
void Skeleton::remap_after_copy(const CopyMap& map) {
    for (auto& b : bones_) {
        auto it = map.find(b.get());
        if (it != map.end()) b = it->second;
    }
}

Skeleton& build_humanoid(Scene& scene, GameObject& character, float height) {
    // The table is for 1.7 m, so a height of 0.85 gives k = 0.5 and hips at 0.475.
    const float k = height / 1.7f;
    std::array<GameObject*, HUMAN_BONE_COUNT> bones{};
    for (std::size_t i = 0; i < BONES.size(); ++i) {
        const BoneDef& d = BONES[i];
        // Works in one pass because each parent stands before its children in BONES; otherwise its
        // slot here would still be null.
        GameObject* parent = d.parent == NONE ? &character : bones[std::size_t(d.parent)];
        GameObject* b = scene.create(d.name, parent);
        b->set_local_position(d.offset * k);
        bones[i] = b;
    }
    auto* s = character.add_component<Skeleton>();
    // Only after the loop: set_bones reads the local positions as the rest pose.
    s->set_bones(bones);
    return *s;
}

std::vector<GameObject*> skeleton_bone_list(const Skeleton& skeleton) {
    std::vector<GameObject*> out;
    out.reserve(HUMAN_BONE_COUNT);
    // A missing bone keeps its slot as nullptr, so the later indices still match the mesh.
    for (int i = 0; i < HUMAN_BONE_COUNT; ++i) out.push_back(skeleton.bone(HumanBone(i)));
    return out;
}

Mesh make_humanoid_mesh(const Skeleton& skeleton, const GameObject& mesh_object) {
    Mesh body;
    body.name = "humanoid";
    const glm::mat4 to_mesh = glm::inverse(mesh_object.world_matrix());
    // Reads where the bones stand now, not the stored rest pose, so the skeleton should be in its
    // rest pose here. The bone must exist.
    auto pos = [&](HumanBone b) { return glm::vec3(to_mesh * glm::vec4(skeleton.bone(b)->world_position(), 1.f)); };
    for (int i = 0; i < HUMAN_BONE_COUNT; ++i) {
        auto b = HumanBone(i);
        if (!skeleton.bone(b)) continue;
        // The hips' rest height over the table's 0.95 recovers the build scale: 1.9 gives 2,
        // doubling each radius.
        const float r = BONES[std::size_t(i)].thickness * (skeleton.rest_position(B::hips).y / 0.95f);
        const glm::vec3 p = pos(b);
        HumanBone end = part_end(b);
        if (end != NONE && skeleton.bone(end)) {
            glm::vec3 q = pos(end);
            glm::vec3 axis = q - p;
            float len = glm::length(axis);
            // Joints that coincide give no direction, and the division by len below would fail.
            if (len < 1e-4f) continue;
            glm::quat turn = glm::rotation(glm::vec3(0.f, 1.f, 0.f), axis / len);
            // Turns the upright capsule onto the bone first, then moves it to the midpoint of the
            // two joints.
            glm::mat4 m = glm::translate(glm::mat4(1.f), (p + q) * 0.5f) * glm::toMat4(turn);
            // The extra 2r leaves room for a round cap past each joint: len 0.42 and r 0.07 give
            // 0.56.
            append_mesh(body, make_capsule(r, len + 2.f * r), m, i);
        } else if (b == B::left_foot || b == B::right_foot) {
            // Shifted forward along +z, so that more of the foot lies ahead of the ankle than
            // behind it.
            glm::mat4 m = glm::translate(glm::mat4(1.f), p + glm::vec3(0.f, -r * 0.5f, r * 1.5f));
            append_mesh(body, make_box({r * 2.f, r * 1.4f, r * 5.f}), m, i);
        } else if (b == B::left_hand || b == B::right_hand) {
            glm::mat4 m = glm::translate(glm::mat4(1.f), p + glm::vec3(0.f, -r * 1.5f, 0.f));
            append_mesh(body, make_box({r * 0.8f, r * 3.f, r * 2.f}), m, i);
        } else {
            // The head's sphere is raised by its radius to rest on its joint. Other spheres are
            // centred on theirs, including that of a limb bone whose child is missing.
            glm::mat4 m = glm::translate(glm::mat4(1.f), b == B::head ? p + glm::vec3(0.f, r, 0.f) : p);
            append_mesh(body, make_sphere(r, 16, 10), m, i);
        }
    }
    return body;
}

}  // namespace engine
