// The two characters of the game scene. On the object tagged "player" (made with its Animator by the
// workout content): a humanoid skeleton, a body of skinned parts carrying "bodyThicker" and
// "bodyThiner", chest springs, the lifting bar on its stands, the IK targets for normal and critical
// stamina, and the key poses of the "lift" and "pushup" clips. Beside it, "noi", the sister who
// comes with load 7 ("washer + sister noi"): her own skeleton, body, cheering clip and foot IK, shown
// exactly while the load stack shows its model at index 6.
//
// Layout (metres, character space: x to the character's left, y up, z towards the camera):
//   player at the origin, 1.7 m; bar 1.8 m long resting on stands at x = +-0.8 in front of the thighs;
//   push-ups lengthwise along x, a little behind the stands; noi at (-1.2, 0, -0.45).
#include <glm/gtc/quaternion.hpp>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include "content/scenes.h"
#include "scene/scene_manager.h"
#include "engine/animator.h"
#include "engine/ik.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/pose.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"
#include "scene/boob_physics.h"
#include "scene/ik_noi.h"
#include "scene/ik_player.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::HumanBone;
using engine::PoseKey;
using B = HumanBone;

constexpr float PLAYER_HEIGHT = 1.7f;
constexpr float NOI_HEIGHT = 1.5f;
// The body shapes at full weight (100): muscle grows outwards, the thin start is a little inside.
constexpr float THICKER_DISTANCE = 0.035f;
constexpr float THINER_DISTANCE = -0.012f;

glm::quat rot(float pitch, float yaw = 0.f, float roll = 0.f) {
    return engine::quat_from_euler_degrees({pitch, yaw, roll});
}

engine::MaterialPtr lit(const std::string& name, Color c) {
    auto m = engine::Material::make(name, engine::ShaderKind::lit);
    m->color = c;
    return m;
}

GameObject* prop(engine::Scene& scene, const char* name, GameObject* parent, engine::Mesh mesh, engine::MaterialPtr mat,
                 glm::vec3 pos, glm::quat r = glm::quat(1.f, 0.f, 0.f, 0.f)) {
    auto* o = scene.create(name, parent);
    o->set_local_position(pos);
    o->set_local_rotation(r);
    auto* mr = o->add_component<engine::MeshRenderer>();
    mr->mesh = std::make_shared<const engine::Mesh>(std::move(mesh));
    mr->set_shared_materials({std::move(mat)});
    return o;
}

GameObject* marker(engine::Scene& scene, const char* name, GameObject* parent, glm::vec3 pos,
                   glm::quat r = glm::quat(1.f, 0.f, 0.f, 0.f)) {
    auto* o = scene.create(name, parent);
    o->set_local_position(pos);
    o->set_local_rotation(r);
    return o;
}

// --- bodies -------------------------------------------------------------------------------------

// The triangles of `m` whose vertices are bound to one of `bones` (every body part is bound to
// one bone alone).
engine::Mesh part_of(const engine::Mesh& m, std::initializer_list<HumanBone> bones) {
    engine::Mesh out;
    out.name = m.name;
    std::map<std::uint32_t, std::uint32_t> remap;
    auto keep = [&](std::uint32_t v) {
        for (HumanBone b : bones)
            if (m.bone_indices[v].x == int(b)) return true;
        return false;
    };
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        if (!keep(m.indices[t])) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = m.indices[t + k];
            auto [it, fresh] = remap.try_emplace(v, std::uint32_t(out.positions.size()));
            if (fresh) {
                out.positions.push_back(m.positions[v]);
                out.normals.push_back(m.normals[v]);
                out.uvs.push_back(v < m.uvs.size() ? m.uvs[v] : glm::vec2(0.f));
                out.bone_indices.push_back(m.bone_indices[v]);
                out.bone_weights.push_back(m.bone_weights[v]);
            }
            out.indices.push_back(it->second);
        }
    }
    return out;
}

struct Outfit {
    const char* prefix;  // of the material names
    Color skin, top, bottom, shoes, hair;
    bool long_hair;
};

// Skinned parts under `character`, each bound to the whole skeleton; the parts that carry muscle
// get the two body shapes, the head and shoes do not. `outline` is drawn over every part.
void dress(engine::Scene& scene, GameObject& character, const engine::Skeleton& sk, const Outfit& o,
           const engine::MaterialPtr& outline) {
    struct Part {
        const char* name;
        std::initializer_list<HumanBone> bones;
        Color color;
        bool shaped;
    };
    const std::string p = o.prefix;
    const Part parts[] = {
        {"body.skin",
         {B::neck, B::left_shoulder, B::right_shoulder, B::left_upper_arm, B::right_upper_arm, B::left_forearm,
          B::right_forearm, B::left_hand, B::right_hand, B::left_shin, B::right_shin},
         o.skin,
         true},
        {"body.top", {B::spine, B::chest, B::left_breast, B::right_breast}, o.top, true},
        {"body.bottom", {B::hips, B::left_thigh, B::right_thigh}, o.bottom, true},
        {"body.head", {B::head}, o.skin, false},
        {"body.shoes", {B::left_foot, B::right_foot}, o.shoes, false},
    };
    const auto bones = engine::skeleton_bone_list(sk);
    engine::Mesh whole;
    for (const Part& part : parts) {
        auto* obj = scene.create(part.name, &character);
        if (whole.positions.empty()) whole = engine::make_humanoid_mesh(sk, *obj);
        engine::Mesh mesh = part_of(whole, part.bones);
        mesh.name = part.name;
        if (part.shaped) {
            mesh.add_inflate_shape("bodyThicker", THICKER_DISTANCE);
            mesh.add_inflate_shape("bodyThiner", THINER_DISTANCE);
        }
        auto* skin = obj->add_component<engine::SkinnedMesh>();
        skin->mesh = std::make_shared<const engine::Mesh>(std::move(mesh));
        if (outline) skin->set_shared_materials({lit(p + "." + part.name, part.color), outline});
        else skin->set_shared_materials({lit(p + "." + part.name, part.color)});
        skin->bind(bones);
        // Thin until the level says otherwise (scene_manager sets the weights at start-up).
        if (part.shaped) skin->set_blend_shape_weight(skin->blend_shape_index("bodyThiner"), 100.f);
    }

    // A face that reads at phone size: eyes and hair ride on the head bone.
    GameObject* head = sk.bone(B::head);
    const float k = sk.rest_position(B::hips).y / 0.95f;
    const float r = 0.10f * k;  // the head's radius
    auto eyes = lit(p + ".eyes", {0.08f, 0.07f, 0.07f, 1.f});
    for (float side : {1.f, -1.f})
        prop(scene, side > 0 ? "eye.l" : "eye.r", head, engine::make_sphere(0.016f * k, 10, 6), eyes,
             {side * 0.036f * k, r * 1.15f, r * 0.86f});
    auto hair = lit(p + ".hair", o.hair);
    prop(scene, "hair", head, engine::make_sphere(r * 1.06f, 18, 12), hair, {0.f, r * 1.3f, -r * 0.22f});
    if (o.long_hair)
        prop(scene, "hair.long", head, engine::make_capsule(r * 0.85f, r * 3.4f), hair, {0.f, r * 0.2f, -r * 0.55f});
}

// The chest springs; both characters carry them on their chest bones.
void add_springs(const engine::Skeleton& sk) {
    for (auto b : {B::left_breast, B::right_breast})
        if (auto* bone = sk.bone(b)) bone->add_component<scene::boobPhysics>();
}

// --- key poses ----------------------------------------------------------------------------------

// The channels of a clip and their rest keys; a key pose names only what differs from rest.
class PoseTable {
public:
    // Every bone but the chest bones, which belong to the springs. The hips key their position.
    explicit PoseTable(const engine::Skeleton& sk) {
        for (int i = 0; i < engine::HUMAN_BONE_COUNT; ++i) {
            auto b = HumanBone(i);
            if (b == B::left_breast || b == B::right_breast || !sk.bone(b)) continue;
            add(engine::human_bone_name(b), b == B::hips, {sk.rest_position(b), glm::quat(1.f, 0.f, 0.f, 0.f)});
        }
    }
    void add(const std::string& object, bool keys_position, PoseKey rest) {
        channels_.push_back({object, keys_position});
        rest_.push_back(rest);
    }
    void add(const GameObject& o) { add(o.name(), true, {o.local_position(), o.local_rotation()}); }
    PoseKey rest(const std::string& object) const {
        for (std::size_t i = 0; i < channels_.size(); ++i)
            if (channels_[i].object == object) return rest_[i];
        return {};
    }

    using Keys = std::map<std::string, PoseKey>;
    engine::KeyPose at(double time, const Keys& keys) const {
        engine::KeyPose kp{time, rest_};
        for (std::size_t i = 0; i < channels_.size(); ++i)
            if (auto it = keys.find(channels_[i].object); it != keys.end()) kp.keys[i] = it->second;
        return kp;
    }
    engine::PoseClip clip(std::string state, std::vector<engine::KeyPose> poses) const {
        return {std::move(state), channels_, std::move(poses)};
    }

private:
    std::vector<engine::PoseChannel> channels_;
    std::vector<PoseKey> rest_;
};

using Keys = PoseTable::Keys;

// Knees bent by `deg` with the feet flat and still under the hips: thigh forward, shin back twice as
// far, foot back to level, hips lowered by what the legs lose in height.
void dip(Keys& k, const PoseTable& t, float deg) {
    const float leg = glm::length(t.rest("shin.l").position) + glm::length(t.rest("foot.l").position);
    PoseKey hips = t.rest("hips");
    hips.position.y -= leg * (1.f - std::cos(glm::radians(deg)));
    k["hips"] = hips;
    for (const char* side : {".l", ".r"}) {
        k[std::string("thigh") + side] = {t.rest(std::string("thigh") + side).position, rot(-deg)};
        k[std::string("shin") + side] = {t.rest(std::string("shin") + side).position, rot(2.f * deg)};
        k[std::string("foot") + side] = {t.rest(std::string("foot") + side).position, rot(-deg)};
    }
}

// Upper arms and forearms pitched (negative: forwards), the upper arms rolled out by `out`; the IK
// places the hands, this sets which way the elbows bend.
void arms(Keys& k, const PoseTable& t, float upper, float fore, float out = 0.f) {
    for (const char* side : {".l", ".r"}) {
        const float roll = side[1] == 'l' ? out : -out;
        k[std::string("upper_arm") + side] = {t.rest(std::string("upper_arm") + side).position, rot(upper, 0.f, roll)};
        k[std::string("forearm") + side] = {t.rest(std::string("forearm") + side).position, rot(fore)};
    }
}

// Where the bar lies in the lift: on its stands at the bottom, on the front of the shoulders, overhead.
constexpr glm::vec3 BAR_REST{0.f, 0.80f, 0.15f};
constexpr glm::vec3 BAR_RACK{0.f, 1.40f, 0.24f};
constexpr glm::vec3 BAR_TOP{0.f, 1.95f, 0.03f};
constexpr float GRIP = 0.20f;                 // hands this far either side of the middle of the bar
constexpr float FIST = 0.06f;                 // from the wrist to the bar inside the fist
const glm::vec3 LOOK_AHEAD{0.f, 0.3f, 1.5f};  // the gaze follows the bar, a little above it

// The bar, the hands on it and the gaze, with the bar at `bar` and the fingers turned by `hand`
// (0: hanging over the bar, 90: back over the shoulders, 180: up).
void grip(Keys& k, glm::vec3 bar, float hand) {
    k["lift.bar"] = {bar, glm::quat(1.f, 0.f, 0.f, 0.f)};
    const glm::quat h = rot(hand);
    // The wrist sits opposite the fingers from the bar.
    const glm::vec3 wrist = -(h * glm::vec3(0.f, -FIST, 0.f));
    k["hand.target.l"] = {bar + glm::vec3(GRIP, 0.f, 0.f) + wrist, h};
    k["hand.target.r"] = {bar + glm::vec3(-GRIP, 0.f, 0.f) + wrist, h};
    k["look.target"] = {bar + LOOK_AHEAD, glm::quat(1.f, 0.f, 0.f, 0.f)};
}

// The lift, a 2-second cycle: resting at the bottom (0 to 0.05) with the bar on its stands, racked
// on the shoulders at 0.25, pressed overhead at 0.5, and back the same way.
engine::PoseClip lift_clip(const PoseTable& t) {
    Keys bottom, rack, top;
    dip(bottom, t, 8.f);
    arms(bottom, t, -12.f, -15.f, 20.f);
    grip(bottom, BAR_REST, 0.f);
    dip(rack, t, 12.f);
    arms(rack, t, -50.f, -110.f);
    grip(rack, BAR_RACK, 90.f);
    dip(top, t, 0.f);
    arms(top, t, -172.f, -8.f);
    grip(top, BAR_TOP, 180.f);
    return t.clip("lift", {t.at(0.0, bottom), t.at(0.05, bottom), t.at(0.25, rack), t.at(0.5, top), t.at(0.75, rack)});
}

// Push-ups lengthwise across the view, head to the right, toes still: chest down at the bottom
// (0 to 0.05), arms straight at 0.5. The bar waits on its stands.
engine::PoseClip pushup_clip(const PoseTable& t) {
    constexpr float TOES_X = -0.8f, LANE_Z = -0.3f, FOOT_Y = 0.1f;
    constexpr float HIPS_TO_FEET = 0.87f, HIPS_TO_SHOULDERS = 0.42f;
    auto plank = [&](float shoulder_y, float upper, float fore) {
        // The body line from the toes rises at phi so that the shoulders stand at shoulder_y.
        const float s = (shoulder_y - FOOT_Y) / (HIPS_TO_FEET + HIPS_TO_SHOULDERS);
        const float phi = std::asin(s);
        Keys k;
        k["hips"] = {{TOES_X + HIPS_TO_FEET * std::cos(phi), FOOT_Y + HIPS_TO_FEET * s, LANE_Z},
                     rot(90.f - glm::degrees(phi), 90.f)};
        arms(k, t, upper, fore);
        grip(k, BAR_REST, 0.f);
        // Palms flat on the floor under the shoulders, fingers towards the head.
        const float hands_x = TOES_X + 1.22f;
        k["hand.target.l"] = {{hands_x, 0.03f, LANE_Z - GRIP}, rot(0.f, 0.f, 90.f)};
        k["hand.target.r"] = {{hands_x, 0.03f, LANE_Z + GRIP}, rot(0.f, 0.f, 90.f)};
        k["look.target"] = {{TOES_X + 2.4f, 0.f, LANE_Z}, glm::quat(1.f, 0.f, 0.f, 0.f)};
        return k;
    };
    const Keys down = plank(0.28f, 50.f, -120.f), up = plank(0.55f, -66.f, -12.f);
    return t.clip("pushup", {t.at(0.0, down), t.at(0.05, down), t.at(0.5, up)});
}

// --- the player ---------------------------------------------------------------------------------

void build_player(engine::Scene& scene, GameObject& player) {
    engine::Skeleton& sk = engine::build_humanoid(scene, player, PLAYER_HEIGHT);
    auto glow = engine::Material::make("player.glow", engine::ShaderKind::outline);
    glow->color = {1.f, 0.85f, 0.2f, 1.f};
    glow->set_float("_OutlineWidth", 0.f);
    glow->set_color("_WireColor", {1.f, 0.85f, 0.2f, 1.f});
    dress(scene, player, sk,
          {"player",
           {0.93f, 0.72f, 0.58f, 1.f},
           {0.86f, 0.16f, 0.18f, 1.f},
           {0.13f, 0.16f, 0.3f, 1.f},
           {0.95f, 0.95f, 0.95f, 1.f},
           {0.22f, 0.14f, 0.08f, 1.f},
           false},
          glow);
    // The set glow writes this outline (scene_manager's player_glow_mat).
    if (auto* sm = scene.find_component<scene::scene_manager>()) sm->player_glow_mat = glow;
    add_springs(sk);

    // The platform, the bar and its stands.
    auto wood = lit("platform.wood", {0.55f, 0.38f, 0.22f, 1.f});
    prop(scene, "lift.platform", &player, engine::make_box({2.2f, 0.06f, 1.5f}), wood, {0.f, -0.03f, -0.15f});
    auto steel = lit("bar.steel", {0.72f, 0.74f, 0.78f, 1.f});
    auto black = lit("bar.black", {0.12f, 0.12f, 0.14f, 1.f});
    // The clips key the bar object; its shaft and collars lie along x on children.
    const glm::quat along_x = glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 0.f, 1.f));
    auto* bar = marker(scene, "lift.bar", &player, BAR_REST);
    prop(scene, "lift.bar.shaft", bar, engine::make_cylinder(0.016f, 1.8f, 12), steel, {0.f, 0.f, 0.f}, along_x);
    for (float side : {1.f, -1.f}) {
        prop(scene, side > 0 ? "bar.collar.l" : "bar.collar.r", bar, engine::make_cylinder(0.035f, 0.05f, 14), black,
             {side * 0.62f, 0.f, 0.f}, along_x);
        const float top = BAR_REST.y - 0.02f;
        auto* stand = prop(scene, side > 0 ? "bar.stand.l" : "bar.stand.r", &player,
                           engine::make_cylinder(0.022f, top, 10), black, {side * 0.8f, top * 0.5f, BAR_REST.z});
        prop(scene, "bar.stand.foot", stand, engine::make_box({0.24f, 0.03f, 0.3f}), black, {0.f, -top * 0.5f, 0.f});
        prop(scene, "bar.stand.hook", stand, engine::make_box({0.05f, 0.05f, 0.07f}), black,
             {0.f, top * 0.5f - 0.01f, 0.02f});
    }

    // IK targets: on the bar (keyed by the clips), and for critical stamina the bar stays on its
    // stands while the hands go to the head and the gaze drops to the floor: out of breath.
    auto* hand_l = marker(scene, "hand.target.l", &player, BAR_REST + glm::vec3(GRIP, FIST, 0.f));
    auto* hand_r = marker(scene, "hand.target.r", &player, BAR_REST + glm::vec3(-GRIP, FIST, 0.f));
    auto* look = marker(scene, "look.target", &player, BAR_REST + LOOK_AHEAD);
    auto* crit_l = marker(scene, "hand.crit.target.l", &player, {0.12f, 1.72f, -0.03f}, rot(165.f, 0.f, -40.f));
    auto* crit_r = marker(scene, "hand.crit.target.r", &player, {-0.12f, 1.72f, -0.03f}, rot(165.f, 0.f, 40.f));
    auto* crit_look = marker(scene, "look.crit.target", &player, {0.f, 0.1f, 1.1f});

    // Component order is pass order: pose, then the goals, then the rig that applies them.
    PoseTable table(sk);
    table.add(*bar);
    table.add(*hand_l);
    table.add(*hand_r);
    table.add(*look);
    auto* poses = player.add_component<engine::PoseDriver>();
    poses->add_clip(lift_clip(table));
    poses->add_clip(pushup_clip(table));
    player.add_component<engine::MessageRelay>()->names = {"PingH", "PingV", "PingRand", "ShakeHContinuous"};
    auto* ik = player.add_component<scene::ikPlayer>();
    ik->rightHandObj = hand_r;
    ik->leftHandObj = hand_l;
    ik->rightHandCritObj = crit_r;
    ik->leftHandCritObj = crit_l;
    ik->lookCritObj = crit_look;
    ik->lookObj = look;
    player.add_component<engine::IkRig>();
}

// --- noi ----------------------------------------------------------------------------------------

// Cheering on a 1.4-second loop: one fist up, then the other, bouncing at the knees between; her feet
// stay planted by IK and her eyes follow the player's head.
engine::PoseClip cheer_clip(const PoseTable& t, float k) {
    // Fists point the way the arm goes: up (180), forwards at the chest (-90), down at the hip (0).
    auto fist = [](glm::vec3 at) { return at.y > 1.6f ? rot(180.f) : at.y > 1.2f ? rot(-90.f) : rot(0.f); };
    auto hands = [&](glm::vec3 l, glm::vec3 r, float drop) {
        Keys keys;
        PoseKey hips = t.rest("hips");
        hips.position.y -= drop;
        keys["hips"] = hips;
        keys["noi.hand.target.l"] = {l * k, fist(l)};
        keys["noi.hand.target.r"] = {r * k, fist(r)};
        return keys;
    };
    const glm::vec3 up_l{0.22f, 1.86f, 0.1f}, up_r{-0.22f, 1.86f, 0.1f};
    const glm::vec3 hip_l{0.22f, 0.98f, 0.06f}, hip_r{-0.22f, 0.98f, 0.06f};
    const glm::vec3 chest_l{0.14f, 1.3f, 0.24f}, chest_r{-0.14f, 1.3f, 0.24f};
    return t.clip("cheer", {t.at(0.0, hands(hip_l, up_r, 0.f)), t.at(0.25, hands(chest_l, chest_r, 0.06f * k)),
                            t.at(0.5, hands(up_l, hip_r, 0.f)), t.at(0.75, hands(chest_l, chest_r, 0.06f * k))});
}

void build_noi(engine::Scene& scene, GameObject& player) {
    auto* stand = scene.create("noi.stand");
    stand->set_local_position({-1.2f, 0.f, -0.45f});
    stand->set_euler_angles({0.f, 25.f, 0.f});
    auto* noi = scene.create("noi", stand);
    auto* anim = noi->add_component<engine::Animator>();
    anim->add_state({"cheer", 1.4, {}, "", ""});

    engine::Skeleton& sk = engine::build_humanoid(scene, *noi, NOI_HEIGHT);
    dress(scene, *noi, sk,
          {"noi",
           {0.96f, 0.78f, 0.66f, 1.f},
           {0.95f, 0.45f, 0.7f, 1.f},
           {0.3f, 0.45f, 0.85f, 1.f},
           {0.95f, 0.95f, 0.95f, 1.f},
           {0.1f, 0.07f, 0.05f, 1.f},
           true},
          nullptr);
    add_springs(sk);

    const float k = NOI_HEIGHT / 1.7f;
    auto* hand_l = marker(scene, "noi.hand.target.l", noi, glm::vec3(0.22f, 0.98f, 0.06f) * k);
    auto* hand_r = marker(scene, "noi.hand.target.r", noi, glm::vec3(-0.22f, 0.98f, 0.06f) * k);
    // Her feet stay where they stand at rest.
    const glm::mat4 to_noi = glm::inverse(noi->world_matrix());
    auto planted = [&](const char* name, HumanBone foot) {
        return marker(scene, name, noi, glm::vec3(to_noi * glm::vec4(sk.bone(foot)->world_position(), 1.f)));
    };
    auto* foot_l = planted("noi.foot.target.l", B::left_foot);
    auto* foot_r = planted("noi.foot.target.r", B::right_foot);

    PoseTable table(sk);
    table.add(*hand_l);
    table.add(*hand_r);
    noi->add_component<engine::PoseDriver>()->add_clip(cheer_clip(table, k));
    auto* ik = noi->add_component<scene::ikNoi>();
    ik->rightHandObj = hand_r;
    ik->leftHandObj = hand_l;
    ik->rightFootObj = foot_r;
    ik->leftFootObj = foot_l;
    if (auto* psk = player.get_component<engine::Skeleton>()) ik->lookObj = psk->bone(B::head);
    noi->add_component<engine::IkRig>();

    // She comes with load 7: the load stack's model at index 6.
    auto* show = stand->add_component<scene::shown_with_load>();
    show->load_child = 6;
    show->shown = noi;
    noi->set_active(false);
}

}  // namespace

void add_character_content(engine::Scene& scene) {
    GameObject* player = scene.find_with_tag("player");
    if (!player) {
        engine::log_error("SCENE: no object tagged \"player\" to build the character on");
        return;
    }
    build_player(scene, *player);
    build_noi(scene, *player);
}

}  // namespace content
