// The scene presentation's part of the game scene, built from code: the floor, the backdrops, the
// eleven load models under "load.stack", the templates of the reward ring and the challenge cup,
// the gold pile, the mode and level-up effects, the chain lightning of a completed set, the
// floating level-up words, the anchor where pickups fly to, a few spinning props, and the
// scene_manager that drives them.
//
// World space: metres, y up. The view (content/view.h) looks from +z towards -z at the character
// near the origin; "ring.anchor" is put where that view shows the HUD's cash counter.
//
// Sections, in file order:
//   building blocks    materials and the helpers that put a mesh on an object
//   shared looks       the colours and materials the models share
//   the load models    one builder per load, the load stack and its static boxes
//   pickups            the ring and cup templates, the gold pile
//   surroundings       floor, backdrops, props
//   effects            particles, chain lightning, the level-up words
//   add_scene_content  puts it all together and hands scene_manager its references
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include "content/scenes.h"
#include "content/view.h"
#include "core/game_manager.h"
#include "engine/curve.h"
#include "engine/effect_graph.h"
#include "engine/lighting.h"
#include "engine/mesh.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "engine/ui.h"
#include "scene/bar_behaviour.h"
#include "scene/gold_markers.h"
#include "scene/lightning_system_chain.h"
#include "scene/ring_behaviour.h"
#include "scene/rotate_me.h"
#include "scene/scene_manager.h"
#include "scene/text_behaviour.h"
#include "services/game_services.h"
#include "ui/hud_manager.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::MaterialPtr;
using engine::Mesh;
using engine::Scene;
using engine::ShaderKind;
using glm::mat4;
using glm::vec3;

// The cash counter on the HUD: "counter.bar" hangs 110 units below the top centre, "rings" sits
// 60 units right of its middle.
constexpr float CASH_COUNTER_X = engine::Canvas::WIDTH / 2.f + 60.f;
constexpr float CASH_COUNTER_Y = engine::Canvas::HEIGHT - 110.f;

constexpr vec3 LOAD_POSITION{0.f, 0.f, -0.8f};  // the load stands behind the character, clear of the rings' spawn
constexpr float PI = 3.14159265f;

// --- building blocks ---

MaterialPtr lit(const char* name, Color c, float metallic = 0.f, float gloss = 0.3f) {
    auto m = engine::Material::make(name, ShaderKind::lit);
    m->color = c;
    m->set_float("_Metallic", metallic);
    m->set_float("_Glossiness", gloss);
    return m;
}

MaterialPtr unlit(const char* name, Color c) {
    auto m = engine::Material::make(name, ShaderKind::unlit);
    m->color = c;
    return m;
}

MaterialPtr outline(const char* name, Color wire) {
    auto m = engine::Material::make(name, ShaderKind::outline);
    m->set_color("_WireColor", wire);
    m->set_float("_OutlineWidth", 0.f);
    return m;
}

MaterialPtr particle(const char* name, Color c) {
    auto m = engine::Material::make(name, ShaderKind::particle);
    m->color = c;
    return m;
}

mat4 at(vec3 p) { return glm::translate(mat4(1.f), p); }
mat4 at(vec3 p, float degrees, vec3 axis) { return glm::rotate(at(p), glm::radians(degrees), axis); }
mat4 at(vec3 p, vec3 scale) { return glm::scale(at(p), scale); }
const vec3 X{1.f, 0.f, 0.f}, Y{0.f, 1.f, 0.f}, Z{0.f, 0.f, 1.f};

// Adds `src` moved by `m` to `dst`; returns dst for chaining.
Mesh& add(Mesh& dst, const Mesh& src, const mat4& m) {
    engine::append_mesh(dst, src, m);
    return dst;
}

// An object drawn with one mesh and its materials.
GameObject* model(Scene& s, GameObject* parent, const char* name, Mesh mesh, std::vector<MaterialPtr> mats,
                  vec3 pos = vec3(0.f)) {
    GameObject* o = s.create(name, parent);
    o->set_local_position(pos);
    auto* r = o->add_component<engine::MeshRenderer>();
    mesh.name = name;
    r->mesh = std::make_shared<const Mesh>(std::move(mesh));
    r->set_shared_materials(std::move(mats));
    return o;
}

// --- shared looks ---

struct Looks {
    MaterialPtr steel = lit("steel", {0.72f, 0.73f, 0.76f, 1.f}, 1.f, 0.7f);
    MaterialPtr rubber = lit("rubber", {0.08f, 0.08f, 0.09f, 1.f}, 0.f, 0.1f);
    MaterialPtr plate_green = lit("plate.green", {0.12f, 0.55f, 0.22f, 1.f});
    MaterialPtr plate_red = lit("plate.red", {0.78f, 0.12f, 0.1f, 1.f});
    MaterialPtr plate_blue = lit("plate.blue", {0.1f, 0.28f, 0.75f, 1.f});
    MaterialPtr plastic_dark = lit("plastic.dark", {0.16f, 0.15f, 0.14f, 1.f}, 0.f, 0.4f);
    MaterialPtr screen = unlit("tv.screen", {0.35f, 0.55f, 0.6f, 1.f});
    MaterialPtr bark = lit("bark", {0.36f, 0.24f, 0.14f, 1.f}, 0.f, 0.05f);
    MaterialPtr wood_cut = lit("wood.cut", {0.8f, 0.64f, 0.42f, 1.f}, 0.f, 0.1f);
    MaterialPtr wood_dark = lit("wood.dark", {0.55f, 0.4f, 0.25f, 1.f}, 0.f, 0.1f);
    MaterialPtr straw = lit("straw", {0.9f, 0.78f, 0.36f, 1.f}, 0.f, 0.05f);
    MaterialPtr twine = lit("twine", {0.55f, 0.4f, 0.2f, 1.f});
    MaterialPtr enamel = lit("enamel.white", {0.93f, 0.94f, 0.95f, 1.f}, 0.f, 0.6f);
    MaterialPtr glass = lit("glass", {0.25f, 0.35f, 0.45f, 0.7f}, 0.f, 0.9f);
    MaterialPtr gift = lit("gift.red", {0.85f, 0.1f, 0.2f, 1.f}, 0.f, 0.4f);
    MaterialPtr ribbon = lit("ribbon.gold", {1.f, 0.8f, 0.2f, 1.f}, 0.6f, 0.6f);
    MaterialPtr brick = lit("brick", {0.66f, 0.27f, 0.18f, 1.f}, 0.f, 0.05f);
    MaterialPtr wood_carved = lit("wood.carved", {0.62f, 0.42f, 0.24f, 1.f}, 0.f, 0.25f);
    MaterialPtr bronze = lit("bronze", {0.72f, 0.48f, 0.22f, 1.f}, 1.f, 0.65f);
    MaterialPtr stone = lit("stone", {0.55f, 0.54f, 0.52f, 1.f});
    MaterialPtr gold = lit("gold", {1.f, 0.78f, 0.18f, 1.f}, 1.f, 0.8f);
};

// --- the eleven load models, for load levels 1 to 11 ---

// A barbell lying on the floor, along x, with `plates` of radius r and thickness t on each end.
GameObject* barbell(Scene& s, GameObject* stack, const char* name, const Looks& k,
                    const std::vector<std::pair<MaterialPtr, float>>& plates, float r) {
    GameObject* o = s.create(name, stack);
    const float axis_y = r;  // the plates stand on the floor
    Mesh bar;
    add(bar, engine::make_cylinder(0.014f, 2.0f, 12), at({0.f, axis_y, 0.f}, 90.f, Z));
    for (float side : {-1.f, 1.f})
        add(bar, engine::make_cylinder(0.03f, 0.05f, 12), at({side * 0.47f, axis_y, 0.f}, 90.f, Z));  // collars
    model(s, o, "bar", std::move(bar), {k.steel});
    float x = 0.5f;
    int i = 0;
    for (auto& [mat, t] : plates) {
        Mesh plate;
        for (float side : {-1.f, 1.f}) {
            add(plate, engine::make_cylinder(r, t, 32), at({side * (x + t / 2.f), axis_y, 0.f}, 90.f, Z));
            add(plate, engine::make_cylinder(0.05f, t + 0.01f, 16), at({side * (x + t / 2.f), axis_y, 0.f}, 90.f, Z));
        }
        model(s, o, ("plate." + std::to_string(i++)).c_str(), std::move(plate), {mat});
        x += t + 0.005f;
    }
    return o;
}

GameObject* tv(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("tv", stack);
    Mesh body;
    add(body, engine::make_box({0.74f, 0.56f, 0.5f}), at({0.f, 0.38f, 0.f}));
    add(body, engine::make_box({0.36f, 0.1f, 0.3f}), at({0.f, 0.05f, 0.f}));  // foot
    for (float side : {-1.f, 1.f})                                            // rabbit ears
        add(body, engine::make_cylinder(0.008f, 0.45f, 6), at({side * 0.1f, 0.8f, -0.05f}, side * -30.f, Z));
    for (float y : {0.5f, 0.38f})  // knobs
        add(body, engine::make_cylinder(0.03f, 0.03f, 12), at({0.3f, y, 0.26f}, 90.f, X));
    model(s, o, "cabinet", std::move(body), {k.plastic_dark});
    model(s, o, "screen", engine::make_box({0.5f, 0.4f, 0.02f}), {k.screen}, {-0.06f, 0.4f, 0.25f});
    return o;
}

GameObject* tree_stump(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("tree.stump", stack);
    Mesh trunk;
    add(trunk, engine::make_cylinder(0.34f, 0.5f, 20), at({0.f, 0.25f, 0.f}));
    for (int i = 0; i < 5; ++i) {  // roots spreading over the floor
        const float a = 72.f * float(i) + 20.f;
        const vec3 dir{std::sin(glm::radians(a)), 0.f, std::cos(glm::radians(a))};
        mat4 m = glm::rotate(at(dir * 0.36f + vec3(0.f, 0.06f, 0.f)), glm::radians(a), Y);
        add(trunk, engine::make_cone(0.09f, 0.35f, 8), glm::rotate(m, glm::radians(80.f), X));
    }
    model(s, o, "trunk", std::move(trunk), {k.bark});
    Mesh top;
    add(top, engine::make_cylinder(0.32f, 0.02f, 20), at({0.f, 0.5f, 0.f}));
    model(s, o, "cut", std::move(top), {k.wood_cut});
    Mesh rings;
    for (float r : {0.1f, 0.18f, 0.26f}) add(rings, engine::make_torus(r, 0.006f, 24, 4), at({0.f, 0.512f, 0.f}));
    // ... and the axe left in it
    add(rings, engine::make_cylinder(0.018f, 0.55f, 8), at({0.05f, 0.75f, 0.f}, -25.f, Z));
    model(s, o, "rings", std::move(rings), {k.wood_dark});
    model(s, o, "axe.head", engine::make_box({0.16f, 0.1f, 0.03f}), {k.steel}, {-0.04f, 0.53f, 0.f});
    return o;
}

GameObject* hay_stack(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("hay.stack", stack);
    const vec3 bale{0.9f, 0.38f, 0.46f};
    const std::array<vec3, 3> spots{vec3{-0.47f, 0.19f, 0.f}, vec3{0.47f, 0.19f, 0.f}, vec3{0.f, 0.57f, 0.f}};
    Mesh straw, twine;
    for (const vec3& p : spots) {
        add(straw, engine::make_box(bale), at(p));
        for (float dx : {-0.22f, 0.22f})
            add(twine, engine::make_box({0.03f, bale.y + 0.01f, bale.z + 0.01f}), at(p + vec3(dx, 0.f, 0.f)));
    }
    model(s, o, "bales", std::move(straw), {k.straw});
    model(s, o, "twine", std::move(twine), {k.twine});
    return o;
}

// A front-loading washer standing on the floor, its door facing the view.
void washer_parts(Scene& s, GameObject* o, const Looks& k) {
    model(s, o, "cabinet", engine::make_box({0.6f, 0.85f, 0.6f}), {k.enamel}, {0.f, 0.425f, 0.f});
    Mesh trim;
    add(trim, engine::make_torus(0.17f, 0.03f, 32, 8), at({0.f, 0.4f, 0.3f}, 90.f, X));
    add(trim, engine::make_box({0.56f, 0.1f, 0.02f}), at({0.f, 0.78f, 0.3f}));  // control panel
    add(trim, engine::make_cylinder(0.035f, 0.03f, 16), at({0.18f, 0.78f, 0.32f}, 90.f, X));
    model(s, o, "trim", std::move(trim), {k.steel});
    Mesh door;
    add(door, engine::make_cylinder(0.15f, 0.02f, 32), at({0.f, 0.4f, 0.3f}, 90.f, X));
    model(s, o, "door", std::move(door), {k.glass});
}

GameObject* washer(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("washer", stack);
    washer_parts(s, o, k);
    return o;
}

// The washer of "washer + sister noi": noi herself stands beside it (the character content shows
// her while this model is shown).
GameObject* washer_noi(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("washer.noi", stack);
    washer_parts(s, o, k);
    return o;
}

GameObject* win_a_prize(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("win.a.prize", stack);
    Mesh box;
    add(box, engine::make_box({0.6f, 0.55f, 0.6f}), at({0.f, 0.275f, 0.f}));
    add(box, engine::make_box({0.64f, 0.12f, 0.64f}), at({0.f, 0.6f, 0.f}));  // lid
    model(s, o, "box", std::move(box), {k.gift});
    Mesh ribbon;
    add(ribbon, engine::make_box({0.1f, 0.67f, 0.652f}), at({0.f, 0.33f, 0.f}));
    add(ribbon, engine::make_box({0.652f, 0.67f, 0.1f}), at({0.f, 0.33f, 0.f}));
    for (float side : {-1.f, 1.f})  // the bow
        add(ribbon, engine::make_torus(0.08f, 0.025f, 20, 8), at({side * 0.08f, 0.71f, 0.f}, 90.f + side * 30.f, Z));
    model(s, o, "ribbon", std::move(ribbon), {k.ribbon});
    return o;
}

GameObject* ton_of_bricks(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("ton.of.bricks", stack);
    Mesh pallet;
    add(pallet, engine::make_box({1.f, 0.03f, 0.8f}), at({0.f, 0.105f, 0.f}));
    for (float x : {-0.45f, 0.f, 0.45f}) add(pallet, engine::make_box({0.1f, 0.09f, 0.8f}), at({x, 0.045f, 0.f}));
    model(s, o, "pallet", std::move(pallet), {k.wood_dark});
    const vec3 brick{0.215f, 0.065f, 0.102f};
    const float gap = 0.01f;
    Mesh bricks;
    const Mesh one = engine::make_box(brick);
    for (int layer = 0; layer < 6; ++layer)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 4; ++col) {
                // Alternate layers are shifted half a brick, as bricks are stacked.
                const float shift = (layer % 2) ? brick.x / 2.f : 0.f;
                const float x = -0.36f + float(col) * (brick.x + gap) + shift - 0.05f;
                const float z = -0.33f + float(row) * (brick.z + gap);
                add(bricks, one, at({x, 0.12f + brick.y / 2.f + float(layer) * (brick.y + gap), z}));
            }
    model(s, o, "bricks", std::move(bricks), {k.brick});
    return o;
}

// A seated figure with crossed legs, hands in its lap and a topknot, about 1.1 m tall.
Mesh buddha_mesh() {
    Mesh m;
    add(m, engine::make_sphere(1.f, 24, 12), at({0.f, 0.17f, 0.f}, vec3(0.46f, 0.17f, 0.34f)));     // legs
    add(m, engine::make_sphere(1.f, 24, 16), at({0.f, 0.52f, -0.04f}, vec3(0.27f, 0.33f, 0.22f)));  // body
    add(m, engine::make_sphere(0.09f), at({0.f, 0.33f, 0.17f}));                                    // hands
    add(m, engine::make_sphere(0.15f, 20, 14), at({0.f, 0.95f, -0.02f}));                           // head
    add(m, engine::make_sphere(0.065f), at({0.f, 1.1f, -0.03f}));                                   // topknot
    for (float side : {-1.f, 1.f}) {
        add(m, engine::make_capsule(0.03f, 0.16f), at({side * 0.15f, 0.92f, -0.02f}));                // long ears
        add(m, engine::make_capsule(0.06f, 0.42f), at({side * 0.26f, 0.5f, 0.04f}, side * 25.f, Z));  // arms
    }
    return m;
}

GameObject* wooden_buddha(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("wooden.buddha", stack);
    model(s, o, "statue", buddha_mesh(), {k.wood_carved});
    return o;
}

GameObject* bronze_buddha(Scene& s, GameObject* stack, const Looks& k) {
    GameObject* o = s.create("bronze.buddha", stack);
    Mesh lotus;
    add(lotus, engine::make_cylinder(0.5f, 0.16f, 24), at({0.f, 0.08f, 0.f}));
    for (int i = 0; i < 10; ++i) {  // petals round the pedestal
        const float a = 36.f * float(i);
        mat4 m = glm::rotate(at({0.f, 0.2f, 0.f}), glm::radians(a), Y);
        add(lotus, engine::make_sphere(1.f, 12, 8),
            glm::scale(glm::translate(m, {0.f, 0.f, 0.42f}), {0.12f, 0.07f, 0.1f}));
    }
    model(s, o, "pedestal", std::move(lotus), {k.stone});
    GameObject* statue = model(s, o, "statue", buddha_mesh(), {k.bronze}, {0.f, 0.2f, 0.f});
    statue->set_local_scale(vec3(1.2f));
    return o;
}

// A static box round everything drawn under `model`, so that rings land on the load as it shows.
void add_solid(Scene& s, GameObject* model) {
    vec3 lo(1e9f), hi(-1e9f);
    for (auto* r : model->get_components_in_children<engine::MeshRenderer>(true)) {
        const auto [mn, mx] = r->mesh->bounds();
        const mat4 m = glm::inverse(model->world_matrix()) * r->game_object().world_matrix();
        for (int c = 0; c < 8; ++c) {
            const vec3 corner{(c & 1) ? mx.x : mn.x, (c & 2) ? mx.y : mn.y, (c & 4) ? mx.z : mn.z};
            const vec3 p = vec3(m * glm::vec4(corner, 1.f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    GameObject* solid = s.create("solid", model);
    solid->set_local_position((lo + hi) / 2.f);
    auto* box = solid->add_component<engine::Collider>();
    box->shape = engine::Collider::Shape::box;
    box->size = hi - lo;
}

void add_load_stack(Scene& s, const Looks& k, scene::scene_manager& sm) {
    GameObject* stack = s.create("load.stack");
    stack->set_local_position(LOAD_POSITION);
    barbell(s, stack, "10kg.plates", k, {{k.plate_green, 0.05f}}, 0.225f);
    barbell(s, stack, "30kg.plates", k, {{k.plate_red, 0.07f}, {k.plate_blue, 0.05f}, {k.rubber, 0.03f}}, 0.225f);
    tv(s, stack, k);
    tree_stump(s, stack, k);
    hay_stack(s, stack, k);
    washer(s, stack, k);
    washer_noi(s, stack, k);
    win_a_prize(s, stack, k);
    ton_of_bricks(s, stack, k);
    wooden_buddha(s, stack, k);
    bronze_buddha(s, stack, k);
    for (auto* model : stack->children()) {
        add_solid(s, model);
        model->set_active(false);  // scene_manager shows one
    }
    sm.load_stack = stack;
    // The challenge menu shows the load on offer by its model. Load 0 is the bar alone: a picture
    // of its own, stouter than the real one so that it reads at the size of the menu's card.
    GameObject* icons = s.create("load.icons");
    icons->set_active(false);
    GameObject* empty_bar = model(s, icons, "empty.bar", engine::make_cylinder(0.035f, 1.3f, 16), {k.steel});
    empty_bar->set_local_rotation(glm::angleAxis(glm::radians(90.f), vec3(0.f, 0.f, 1.f)));
    Mesh collars;
    for (float side : {-1.f, 1.f}) add(collars, engine::make_cylinder(0.08f, 0.09f, 20), at({0.f, side * 0.45f, 0.f}));
    model(s, empty_bar, "collars", std::move(collars), {k.rubber});
    if (auto* hud = s.find_component<ui::hud_manager>()) {
        hud->load_icons = {empty_bar};
        for (auto* model : stack->children()) hud->load_icons.push_back(model);
    }
}

// --- pickups ---

void add_templates(Scene& s, const Looks& k, scene::scene_manager& sm) {
    // Templates wait under a hidden root: they themselves are active, so that their copies are.
    GameObject* templates = s.create("templates");
    templates->set_active(false);

    GameObject* ring = model(s, templates, "ring", engine::make_torus(0.1f, 0.03f, 24, 10),
                             {k.gold, outline("ring.outline", {1.f, 1.f, 1.f, 1.f})});
    auto* rb = ring->add_component<engine::RigidBody>();
    rb->mass = 0.5f;
    rb->linear_damping = 0.1f;
    auto* rc = ring->add_component<engine::Collider>();
    rc->shape = engine::Collider::Shape::cylinder;
    rc->radius = 0.13f;
    rc->height = 0.06f;
    rc->restitution = 0.2f;
    ring->add_component<scene::ring_behaviour>();
    sm.ring_prefab = ring;

    Mesh cup;
    add(cup, engine::make_cylinder(0.1f, 0.14f, 24), at({0.f, 0.07f, 0.f}));     // bowl
    add(cup, engine::make_cylinder(0.02f, 0.1f, 10), at({0.f, -0.05f, 0.f}));    // stem
    add(cup, engine::make_cylinder(0.07f, 0.03f, 20), at({0.f, -0.115f, 0.f}));  // foot
    for (float side : {-1.f, 1.f})
        add(cup, engine::make_torus(0.04f, 0.012f, 16, 6), at({side * 0.1f, 0.08f, 0.f}, 90.f, X));
    GameObject* c = model(s, templates, "cup", std::move(cup), {k.gold, outline("cup.outline", {1.f, 1.f, 1.f, 1.f})});
    auto* cb = c->add_component<engine::RigidBody>();
    cb->mass = 0.4f;
    cb->linear_damping = 0.1f;
    auto* cc = c->add_component<engine::Collider>();
    cc->shape = engine::Collider::Shape::cylinder;
    cc->radius = 0.11f;
    cc->height = 0.26f;
    c->add_component<scene::ring_behaviour>();
    sm.cup_prefab = c;

    GameObject* cups = s.create("challenge.pool");
    sm.challenge_mode_pool = cups;
}

// The gold pile: 20 bars in four layers (8, 6, 4, 2), each an inactive template whose spot a
// gold repetition fills with a copy.
void add_gold_stack(Scene& s, const Looks& k, scene::scene_manager& sm) {
    GameObject* stack = s.create("gold.stack");
    stack->set_local_position(LOAD_POSITION);
    stack->set_active(false);
    const vec3 bar{0.28f, 0.09f, 0.14f};
    Mesh ingot;
    add(ingot, engine::make_box(bar), mat4(1.f));
    add(ingot, engine::make_box({bar.x - 0.04f, 0.02f, bar.z - 0.04f}), at({0.f, bar.y / 2.f + 0.01f, 0.f}));
    auto mesh = std::make_shared<const Mesh>(std::move(ingot));
    int layer_counts[] = {4, 3, 2, 1};  // bars along x; two rows deep
    for (int layer = 0; layer < 4; ++layer) {
        const int n = layer_counts[layer];
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < n; ++i) {
                GameObject* piece = s.create("gold.bar", stack);
                piece->set_local_position({(float(i) - float(n - 1) / 2.f) * (bar.x + 0.02f),
                                         bar.y / 2.f + float(layer) * (bar.y + 0.02f),
                                         (float(row) - 0.5f) * (bar.z + 0.04f)});
                piece->set_local_euler_angles({0.f, (row ? 4.f : -3.f) + float(i) * 1.5f, 0.f});
                auto* r = piece->add_component<engine::MeshRenderer>();
                r->mesh = mesh;
                r->set_shared_materials({k.gold});
                piece->add_component<scene::bar_behaviour>();
                piece->add_component<scene::gold_collider>();
                piece->add_component<scene::gold_mode>();
                piece->set_active(false);
            }
    }
    sm.gold_stack = stack;
}

// --- surroundings ---

void add_surroundings(Scene& s, const Looks& k, scene::scene_manager& sm) {
    GameObject* floor = model(s, nullptr, "floor", engine::make_plane(16.f, 16.f),
                              {lit("floor.boards", {0.55f, 0.42f, 0.3f, 1.f}, 0.f, 0.2f)});
    auto* fc = floor->add_component<engine::Collider>();
    fc->shape = engine::Collider::Shape::plane;
    fc->friction = 0.7f;

    GameObject* backs = s.create("backgrounds");
    const mat4 facing_view = at({0.f, 5.f, -4.5f}, 90.f, X);
    Mesh wall;
    add(wall, engine::make_plane(16.f, 10.f), facing_view);
    // Lit, so that the wall behind the character darkens with the day's light as the sky does.
    GameObject* normal =
        model(s, backs, "backdrop.normal", std::move(wall), {lit("backdrop.gym", {0.44f, 0.46f, 0.5f, 1.f})});
    Mesh stripe;
    add(stripe, engine::make_plane(16.f, 0.5f), at({0.f, 1.2f, -4.49f}, 90.f, X));
    model(s, normal, "stripe", std::move(stripe), {lit("backdrop.stripe", {0.62f, 0.22f, 0.15f, 1.f})});
    Mesh gold_wall;
    add(gold_wall, engine::make_plane(16.f, 10.f), facing_view);
    GameObject* gold =
        model(s, backs, "backdrop.gold", std::move(gold_wall), {unlit("backdrop.gold", {1.f, 0.76f, 0.25f, 1.f})});
    gold->add_component<scene::gold_mode>();
    gold->set_active(false);

    auto sky = engine::Material::make("sky.gold", ShaderKind::sky);
    sky->sky_pattern = engine::SkyPattern::gold;
    sky->set_color("_Tint", {1.f, 0.82f, 0.35f, 1.f});
    sky->set_float("_Rotation", 0.f);
    sm.skybox_gold = sky;

    // Props that turn: a dumbbell sign on the wall, a wall fan and a coin on a plinth.
    Mesh dumbbell;
    add(dumbbell, engine::make_cylinder(0.04f, 0.9f, 12), at({0.f, 0.f, 0.f}, 90.f, Z));
    for (float side : {-1.f, 1.f})
        add(dumbbell, engine::make_cylinder(0.2f, 0.16f, 20), at({side * 0.4f, 0.f, 0.f}, 90.f, Z));
    // Low on the wall, to the left: clear of the HUD lines at any turn.
    GameObject* sign = model(s, nullptr, "decor.dumbbell", std::move(dumbbell), {k.plate_red}, {-2.3f, 2.2f, -4.2f});
    auto* spin = sign->add_component<scene::rotate_me>();
    spin->rotateVector = {0.f, 1.f, 0.f};
    spin->rotateSpeed = 40.f;

    Mesh blades;
    for (int i = 0; i < 3; ++i)
        add(blades, engine::make_box({0.07f, 0.45f, 0.01f}),
            glm::translate(at({0.f, 0.f, 0.f}, 120.f * float(i), Z), {0.f, 0.24f, 0.f}));
    add(blades, engine::make_cylinder(0.06f, 0.06f, 12), at({0.f, 0.f, 0.f}, 90.f, X));
    GameObject* fan = model(s, nullptr, "decor.fan", std::move(blades), {k.steel}, {1.8f, 3.6f, -4.3f});
    auto* whirl = fan->add_component<scene::rotate_me>();
    whirl->rotateVector = {0.f, 0.f, 1.f};
    whirl->rotateSpeed = 300.f;

    model(s, nullptr, "decor.plinth", engine::make_cylinder(0.2f, 0.8f, 20), {k.stone}, {1.6f, 0.4f, -2.4f});
    Mesh coin;
    add(coin, engine::make_cylinder(0.16f, 0.03f, 28), at({0.f, 0.f, 0.f}, 90.f, X));
    GameObject* c = model(s, nullptr, "decor.coin", std::move(coin), {k.gold}, {1.6f, 1.05f, -2.4f});
    auto* turn = c->add_component<scene::rotate_me>();
    turn->rotateVector = {0.f, 1.f, 0.f};
    turn->rotateSpeed = 90.f;

    GameObject* anchor = s.create("ring.anchor");
    anchor->set_local_position(view::canvas_to_world(CASH_COUNTER_X, CASH_COUNTER_Y, 5.f));
}

// --- effects ---

// Emission settings of a particle effect; unnamed ones keep the engine's defaults.
struct Emission {
    bool looping = true;
    float duration = 5.f;  // seconds per cycle
    float rate = 10.f;     // particles a second
    int burst = 0;         // at the start of each cycle
    float lifetime = 1.f;
    float speed = 1.f;
    float size = 0.1f;
    float radius = 0.f;
    float spread = 0.3f;
    float gravity = 0.f;
};

engine::ParticleSystem* particles(Scene& s, const char* name, vec3 pos, Color c, const Emission& e) {
    GameObject* o = s.create(name);
    o->set_local_position(pos);
    auto* ps = o->add_component<engine::ParticleSystem>();
    ps->color = c;
    ps->material = particle((std::string(name) + ".look").c_str(), c);
    ps->looping = e.looping;
    ps->duration = e.duration;
    ps->rate = e.rate;
    ps->burst_count = e.burst;
    ps->lifetime = e.lifetime;
    ps->speed = e.speed;
    ps->size = e.size;
    ps->shape_radius = e.radius;
    ps->spread = e.spread;
    ps->gravity = e.gravity;
    return ps;
}

// A chain of points for a lightning effect, as children of `o`.
void chain(Scene& s, GameObject* o, scene::LightningSystemChain& lsc, const std::vector<vec3>& points) {
    int i = 0;
    for (const vec3& p : points) {
        GameObject* pt = s.create("point." + std::to_string(i++), o);
        pt->set_world_position(p);
        lsc.chainPoints.push_back(pt);
    }
}

void add_effects(Scene& s) {
    // Boost: lightning crackling in a ring round the character, and blue sparks.
    GameObject* boost = s.create("boost.effect.lightning");
    boost->add_component<engine::EffectGraph>()->graph = "lightning";
    auto* crackle = boost->add_component<scene::LightningSystemChain>();
    crackle->speed = 8.f;
    crackle->maxNumberOfMainStrips = 2;
    crackle->bonusBranchProbability = 0.3f;
    crackle->speedVariation = engine::FloatCurve{{0.f, 1.f}, {0.5f, 0.4f}, {1.f, 1.f}};
    std::vector<vec3> round;
    for (int i = 0; i <= 8; ++i) {
        const float a = 2.f * PI * float(i) / 8.f;
        round.push_back({0.7f * std::sin(a), 1.f + 0.25f * float(i % 2), 0.5f * std::cos(a)});
    }
    chain(s, boost, *crackle, round);  // active, so that scene_manager finds it; hidden on its first frame
    particles(s, "boost.effect.particles", {0.f, 1.f, 0.f}, {0.35f, 0.75f, 1.f, 1.f},
              {.rate = 40.f, .lifetime = 0.6f, .speed = 1.5f, .size = 0.05f, .radius = 0.5f, .spread = 1.f});

    // Rage: a red grade over the picture and embers rising off the character.
    GameObject* volume = s.create("rage.effect.volume");
    auto* grade = volume->add_component<engine::PostVolume>();
    grade->tint = {1.f, 0.55f, 0.5f, 1.f};
    grade->set_weight(0.f);
    particles(s, "rage.effect.particles", {0.f, 0.3f, 0.f}, {1.f, 0.3f, 0.1f, 1.f},
              {.rate = 30.f, .lifetime = 1.2f, .speed = 0.8f, .size = 0.07f, .radius = 0.6f, .spread = 0.4f});

    // Level-up: a golden burst, and the words popping up above the character.
    particles(s, "levelup.effect.particles", {0.f, 1.f, 0.f}, {1.f, 0.85f, 0.3f, 1.f},
              {.looping = false,
               .duration = 1.f,
               .rate = 0.f,
               .burst = 80,
               .lifetime = 1.2f,
               .speed = 3.f,
               .spread = 1.5f,
               .gravity = 0.4f});
    // The words are drawn from the font atlas, facing the view.
    // They start at the chest and are gone before their rise reaches the HUD's lines.
    GameObject* words = s.create("3d.text.effect");
    words->set_local_position({0.f, 1.f, 0.6f});
    auto* label = words->add_component<engine::TextLabel>();
    label->text = "LEVEL UP";
    label->font_size = 36.f;  // centimetres tall at scale 1
    label->color = {1.f, 0.85f, 0.25f, 1.f};
    label->outline = {0.15f, 0.08f, 0.f, 0.9f};  // reads on the wall and on the shirt
    label->outline_width = 2.f;
    words->set_local_scale(vec3(0.f));  // hidden until the first level-up
    words->add_component<scene::text_behaviour>();

    // A won challenge: confetti over the scene (game_manager plays it).
    particles(s, "confetti.effect", {0.f, 3.f, 0.5f}, {1.f, 0.4f, 0.8f, 1.f},
              {.looping = false,
               .duration = 2.f,
               .rate = 0.f,
               .burst = 150,
               .lifetime = 3.f,
               .speed = 4.f,
               .size = 0.06f,
               .spread = 1.2f,
               .gravity = 0.3f});

    // A completed set: one strike from the sky down to the character.
    GameObject* xp = s.create("xp.effect.lightning");
    xp->add_component<engine::EffectGraph>()->graph = "lightning";
    auto* strike = xp->add_component<scene::LightningSystemChain>();
    strike->doesLoop = false;
    strike->maxNumberOfMainStrips = 3;
    strike->bonusBranchProbability = 0.25f;
    strike->speedVariation = engine::FloatCurve::constant(1.f);
    chain(s, xp, *strike,
          {{0.f, 7.f, -1.2f},
           {0.45f, 5.8f, -1.f},
           {-0.3f, 4.6f, -0.8f},
           {0.3f, 3.5f, -0.5f},
           {-0.15f, 2.5f, -0.25f},
           {0.f, 1.6f, 0.f}});
}

}  // namespace

void set_demo_mode(engine::Engine& engine, bool on) { services::game_services(engine).demo = on; }

void add_scene_content(Scene& scene) {
    const Looks looks;
    GameObject* host = scene.create("scene.manager");
    auto* sm = host->add_component<scene::scene_manager>();
    sm->ring_pool = scene.find("ring.pool");
    add_surroundings(scene, looks, *sm);
    add_load_stack(scene, looks, *sm);
    add_templates(scene, looks, *sm);
    add_gold_stack(scene, looks, *sm);
    add_effects(scene);
    if (services::game_services(scene.engine()).demo)
        if (auto* gm = scene.find_component<core::game_manager>()) gm->demo_mode = true;
}

}  // namespace content
