// What the renderer is handed: material copies, blend shapes and skinning, particle systems,
// effect-graph events, mesh shapes; and the easing curves and float curves of tweens.
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>
#include "engine/curve.h"
#include "engine/easing.h"
#include "engine/effect_graph.h"
#include "engine/engine.h"
#include "engine/lighting.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"

using namespace engine;

namespace {

// Checks the data that components hand on for drawing, without drawing anything: tests change
// components through the engine's own calls, step frames where time matters, then read the state
// back. The fixture gives its tests a fresh engine and scene, and run() advances them by
// thirtieths of a second, so run(15) is half a second. Tests that need several engines, or none,
// stand outside the fixture. The mesh, easing and curve tests are plain function checks against
// known geometry or worked values.
struct Looks : ::testing::Test {
    Engine engine;
    Scene& scene = engine.make_test_scene();
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(1.0 / 30);
    }
};

TEST_F(Looks, RendererMaterialCopiesAreIndependentOfSharedOnesAndOfOtherObjects) {
    auto body = Material::make("ring");
    auto outline = Material::make("ring.outline", ShaderKind::outline);
    outline->set_float("_OutlineWidth", 0.f);
    auto* tmpl = scene.create("ring");
    tmpl->add_component<MeshRenderer>()->set_shared_materials({body, outline});
    auto* a = scene.copy(tmpl);
    auto* b = scene.copy(tmpl);
    auto* ra = a->get_component<MeshRenderer>();
    auto* rb = b->get_component<MeshRenderer>();

    // Asking for a material through material() gives this renderer its own copy of it, so the
    // write stays with this object. The shared outline keeps its width of 0, and so does the copy
    // made for b.
    ra->material(1)->set_float("_OutlineWidth", 0.1f);
    ra->material(1)->set_color("_WireColor", Color(1.f));
    EXPECT_EQ(outline->get_float("_OutlineWidth"), 0.f);
    EXPECT_FALSE(outline->has_color("_WireColor"));
    EXPECT_EQ(rb->material(1)->get_float("_OutlineWidth"), 0.f);
    // Read through shared_materials() on purpose: material() would give the template its own copy,
    // and the pointer would no longer equal the shared outline.
    EXPECT_EQ(tmpl->get_component<MeshRenderer>()->shared_materials()[1], outline);

    // The same copies on every call, and they are what the object is drawn with.
    EXPECT_EQ(ra->materials()[1].get(), ra->material(1));
    EXPECT_EQ(ra->shared_materials()[1].get(), ra->material(1));
    // The renderer has two materials, so index 2 is one past the end and yields null.
    EXPECT_EQ(ra->material(2), nullptr);

    // A copy of an object whose renderer has its own copies makes its own again.
    auto* c = scene.copy(a);
    auto* rc = c->get_component<MeshRenderer>();
    rc->material(1)->set_float("_OutlineWidth", 0.5f);
    EXPECT_EQ(ra->material(1)->get_float("_OutlineWidth"), 0.1f);
    EXPECT_EQ(rc->material(1)->get_color("_WireColor"), Color(1.f));  // copied from a's
}

TEST_F(Looks, BlendShapesAreFoundByNameAndWeighOnAHundredScale) {
    auto mesh = std::make_shared<Mesh>(make_box(glm::vec3(1.f)));
    // An inflate shape pushes vertices along their normals by the given distance at weight 100; a
    // negative distance pulls them inwards.
    mesh->add_inflate_shape("bodyThiner", -0.1f);
    mesh->add_inflate_shape("bodyThicker", 0.2f);
    auto* sm = scene.create("body")->add_component<SkinnedMesh>();
    sm->mesh = mesh;
    ASSERT_EQ(sm->blend_shape_count(), 2);
    EXPECT_EQ(sm->blend_shape_name(1), "bodyThicker");
    EXPECT_EQ(sm->blend_shape_index("bodyThicker"), 1);
    // Names must match in full: this one is a prefix of the first shape's name and still gives -1.
    EXPECT_EQ(sm->blend_shape_index("bodyThin"), -1);
    EXPECT_EQ(sm->blend_shape_name(7), "");

    // Vertex 0 sits on the +x face: its normal is +x.
    const float x0 = mesh->positions[0].x;
    struct Case {
        float thin, thick, dx;
    };
    // Shapes add up as weight / 100 times their distance. For 50 and 50 that is -0.05 + 0.1 =
    // 0.05; for -20 and 120 it is 0.02 + 0.24 = 0.26, which also shows that weights are not
    // clamped to 0..100.
    for (Case c : {Case{100.f, 0.f, -0.1f}, Case{50.f, 50.f, 0.05f}, Case{-20.f, 120.f, 0.26f}}) {
        sm->set_blend_shape_weight(0, c.thin);
        sm->set_blend_shape_weight(1, c.thick);
        EXPECT_EQ(sm->blend_shape_weight(1), c.thick);
        EXPECT_NEAR(sm->posed_positions()[0].x, x0 + c.dx, 1e-5f) << c.thin;
    }
    // Emptied first so that the single entry counted below can come only from the write to a shape
    // index that does not exist.
    clear_captured_log();
    sm->set_blend_shape_weight(2, 10.f);
    EXPECT_EQ(captured_log().size(), 1u);
    EXPECT_EQ(sm->blend_shape_weight(2), 0.f);
}

TEST_F(Looks, SkinFollowsBonesAndACopiedCharacterFollowsItsOwnBones) {
    auto* character = scene.create("character");
    Skeleton& sk = build_humanoid(scene, *character);
    auto* body = scene.create("body", character);
    auto mesh = std::make_shared<Mesh>(make_humanoid_mesh(sk, *body));
    auto* sm = body->add_component<SkinnedMesh>();
    sm->mesh = mesh;
    sm->bind(skeleton_bone_list(sk));
    // Before any bone turns, skinning must give back the mesh's own positions. This pose is also
    // the baseline for both characters below.
    const auto rest = sm->posed_positions();
    for (std::size_t i = 0; i < rest.size(); ++i) ASSERT_NEAR(glm::length(rest[i] - mesh->positions[i]), 0.f, 1e-5f);

    auto* copy = scene.copy(character);
    // The shift of 2 along x must not show in the copy's posed positions, since they are relative
    // to the body object. If it did, the right-hand check below would fail.
    copy->set_local_position({2.f, 0.f, 0.f});
    auto* copy_sm = copy->find_child("body")->get_component<SkinnedMesh>();
    auto* copy_sk = copy->get_component<Skeleton>();
    // Copying has to redirect the skeleton to the copied bones. With shared bones, the rotation
    // below would bend the original's arm as well.
    ASSERT_NE(copy_sk->bone(HumanBone::head), sk.bone(HumanBone::head));
    copy_sk->bone(HumanBone::left_upper_arm)->set_local_rotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1)));

    // The original does not move; the copy's left arm does, its right arm does not.
    EXPECT_EQ(sm->posed_positions(), rest);
    const auto posed = copy_sm->posed_positions();
    bool arm_moved = false;
    for (std::size_t i = 0; i < posed.size(); ++i) {
        // The first bone index of a vertex is compared with the HumanBone values, so the list
        // passed to bind() has to follow the order of that enum.
        int bone = mesh->bone_indices[i][0];
        float moved = glm::length(posed[i] - rest[i]);
        // One clearly moved vertex is enough for the left hand, while the right-hand check holds
        // for every vertex it selects.
        if (bone == int(HumanBone::left_hand)) arm_moved |= moved > 0.1f;
        if (bone == int(HumanBone::right_hand)) {
            EXPECT_NEAR(moved, 0.f, 1e-5f);
        }
    }
    EXPECT_TRUE(arm_moved);
}

TEST_F(Looks, ParticleSystemPlaysWithoutRestartingAndEndsByItself) {
    auto* fx = scene.create("levelup.effect.particles");
    auto* ps = fx->add_component<ParticleSystem>();
    ps->looping = false;
    ps->duration = 0.5f;
    // With no steady emission, the particles come from the burst alone. It is emitted inside
    // play(), so all 20 exist before the first frame.
    ps->rate = 0.f;
    ps->burst_count = 20;
    ps->lifetime = 1.f;
    ps->play();
    EXPECT_EQ(ps->particles().size(), 20u);
    auto* copy = scene.copy(fx)->get_component<ParticleSystem>();  // starts stopped and empty
    EXPECT_FALSE(copy->is_playing());
    EXPECT_TRUE(copy->particles().empty());
    run(3);
    ps->play();  // already playing: carries on, no second burst
    EXPECT_EQ(ps->particles().size(), 20u);
    // 18 frames make 0.6 s: past the duration of 0.5 s but within the 1 s lifetime. A system
    // counts as playing until its last particle dies.
    run(15);  // emission over, particles still alive
    EXPECT_TRUE(ps->is_playing());
    EXPECT_FALSE(ps->is_emitting());
    // 33 frames make 1.1 s, so the burst has outlived its lifetime and the system has ended
    // without a call to stop().
    run(15);
    EXPECT_FALSE(ps->is_playing());
    EXPECT_TRUE(ps->particles().empty());

    ps->looping = true;
    ps->rate = 30.f;
    ps->play();
    run(30);
    // Unlike the natural end above, stop() clears is_playing() at once, even though particles
    // remain.
    ps->stop();
    EXPECT_FALSE(ps->is_playing());
    const auto alive = ps->particles().size();
    EXPECT_GT(alive, 20u);
    // One more frame may retire the oldest particles but must not add any, hence the upper bound.
    run(1);
    EXPECT_GT(ps->particles().size(), 0u);  // stopping ends emission, not the particles
    EXPECT_LE(ps->particles().size(), alive);
}

TEST(ParticleDeterminism, ParticlesRepeatAndLeaveTheGameRandomSequenceAlone) {
    auto run_once = [](bool with_particles) {
        Engine engine;
        Scene& scene = engine.make_test_scene();
        auto* ps = scene.create("rain")->add_component<ParticleSystem>();
        ps->shape_radius = 2.f;
        ps->rate = 100.f;
        if (with_particles) ps->play();
        for (int i = 0; i < 10; ++i) engine.frame(1.0 / 30);
        glm::vec3 last = ps->particles().empty() ? glm::vec3(0.f) : ps->particles().back().position;
        // The random value is drawn after the ten frames. Had particles taken numbers from the
        // scene's generator, this draw would come later in the sequence and differ from the run
        // that never played.
        return std::pair{scene.random().value(), last};
    };
    auto a = run_once(true), b = run_once(true), none = run_once(false);
    EXPECT_EQ(a.second, b.second);
    // An empty system reports the zero vector, so without this check two runs that emitted nothing
    // would pass as equal.
    EXPECT_NE(a.second, glm::vec3(0.f));
    EXPECT_EQ(a.first, none.first);
}

TEST_F(Looks, EffectGraphEventsKeepThePayloadAsSentAndDrainForTheRenderer) {
    auto* g = scene.create("xp.effect.lightning")->add_component<EffectGraph>();
    auto payload = g->create_event_attribute();
    payload->set_int("NumberOfMainStrips", 2);
    payload->set_vector3("HitPosition", {1.f, 1.f, 1.f});
    // Sending stores a copy of the payload, so one attribute object can be edited and sent again:
    // the queued event keeps 2 after the payload changes to 3.
    g->send_event("CreateLightning", payload.get());
    payload->set_int("NumberOfMainStrips", 3);
    g->send_event("CreateLightning", payload.get());

    auto events = g->take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(*events[0].payload.get<int>("NumberOfMainStrips"), 2);
    EXPECT_EQ(*events[1].payload.get<int>("NumberOfMainStrips"), 3);
    EXPECT_EQ(events[1].payload.get<float>("NumberOfMainStrips"), nullptr);  // wrong type
    // Taking events empties the queue, whereas sent_events() is a separate record that draining
    // leaves alone.
    EXPECT_TRUE(g->take_events().empty());
    EXPECT_EQ(g->sent_events().size(), 2u);  // tests still see them

    for (int i = 0; i < 300; ++i) g->send_event("CreateLightning");  // nobody drains: bounded
    EXPECT_EQ(g->take_events().size(), EffectGraph::MAX_QUEUED);
    // Events dropped from the full queue still count: 2 + 300 = 302.
    EXPECT_EQ(g->sent_count(), 302u);

    auto tex = FloatTexture::make(16, 16);
    g->set_texture("ChainPositionsTextureHIDDEN", tex);
    g->set_bool("VFXEnabledHIDDEN", true);
    // get() returns a pointer to the stored value, here a shared pointer, so a second get() is
    // needed to reach the texture itself.
    EXPECT_EQ(g->get<std::shared_ptr<FloatTexture>>("ChainPositionsTextureHIDDEN")->get(), tex.get());
    EXPECT_TRUE(*g->get<bool>("VFXEnabledHIDDEN"));
}

TEST_F(Looks, SceneEnvironmentIsOnePerScene) {
    auto& env = SceneEnvironment::of(scene);
    env.fog_color = {0.f, 0.4f, 0.5f, 0.5f};
    EXPECT_EQ(&SceneEnvironment::of(scene), &env);
    EXPECT_EQ(scene.find("scene.environment"), &env.game_object());
}

TEST(Lighting, ColourTemperatureWarmsBelowDaylightAndCoolsAbove) {
    glm::vec3 day = kelvin_to_rgb(6500.f), warm = kelvin_to_rgb(3000.f), cool = kelvin_to_rgb(12600.f);
    EXPECT_NEAR(day.r, 1.f, 0.02f);
    EXPECT_NEAR(day.b, 1.f, 0.05f);
    EXPECT_GT(warm.r, warm.b + 0.3f);
    EXPECT_GT(cool.b, cool.r);
}

// Every shape faces outwards: each triangle's winding agrees with its vertex normals.
TEST(Meshes, ShapesWindCounterClockwiseSeenFromOutside) {
    const std::pair<const char*, Mesh> shapes[] = {
        {"box", make_box({1.f, 2.f, 3.f})},    {"sphere", make_sphere(0.5f)},  {"cylinder", make_cylinder(0.3f, 1.f)},
        {"capsule", make_capsule(0.3f, 1.5f)}, {"cone", make_cone(0.4f, 1.f)}, {"torus", make_torus(0.1f, 0.02f)},
        {"plane", make_plane(2.f, 3.f)},
    };
    for (const auto& [name, m] : shapes) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        EXPECT_EQ(m.normals.size(), m.positions.size());
        EXPECT_EQ(m.uvs.size(), m.positions.size());
        // Counted rather than checked per triangle, so that a badly wound shape gives one failure,
        // not hundreds.
        int wrong = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            auto i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
            // Must come before the lookups below, which index the vertex arrays with these values.
            ASSERT_LT(std::max({i0, i1, i2}), m.vertex_count());
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise.
            glm::vec3 face = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
            glm::vec3 n = m.normals[i0] + m.normals[i1] + m.normals[i2];
            // Only the sign matters, so neither vector is normalised. Zero counts as wrong too,
            // which catches triangles without area, such as collapsed ones at a pole.
            if (glm::dot(face, n) <= 0.f) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Easing, EndpointsAndKnownValues) {
    struct Case {
        const char* name;
        float (*f)(float, float, float);
        float t, expected;
    };
    // All cases ease from 1 to 3, so the expected value is 1 + 2 times the eased fraction. Cubic
    // at 0.5 is 1 - 0.125 = 0.875, giving 2.75; bounce at 0.2 is 7.5625 * 0.04 = 0.3025, giving
    // 1.605. Linear is held at its ends for t outside 0..1.
    const Case cases[] = {
        {"linear", ease_linear, 0.25f, 1.5f},
        {"linear", ease_linear, 1.5f, 3.f},
        {"linear", ease_linear, -1.f, 1.f},
        {"cubic", ease_out_cubic, 0.5f, 1.f + 2.f * 0.875f},
        {"cubic", ease_out_cubic, 1.f, 3.f},
        {"cubic", ease_out_cubic, 0.f, 1.f},
        {"bounce", ease_out_bounce, 0.f, 1.f},
        {"bounce", ease_out_bounce, 1.f, 3.f},
        {"bounce", ease_out_bounce, 0.2f, 1.f + 2.f * 7.5625f * 0.04f},
        {"bounce", ease_out_bounce, 2.f / 2.75f, 3.f},  // lands between two hops
        {"elastic", ease_out_elastic, 0.f, 1.f},
        {"elastic", ease_out_elastic, 1.f, 3.f},
        // At t = 0.075 the sine is 0: the curve crosses its end value.
        {"elastic", ease_out_elastic, 0.075f, 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        // Both ends must be hit exactly, with no rounding left over; values in between get a small
        // tolerance.
        if (c.t == 0.f || c.t == 1.f) EXPECT_EQ(c.f(1.f, 3.f, c.t), c.expected);  // exact
        else EXPECT_NEAR(c.f(1.f, 3.f, c.t), c.expected, 1e-5f);
    }
    // The pop-in from 0.3 overshoots its end value and is not clamped past t = 1.
    float peak = 0.f;
    for (float t = 0.f; t <= 1.f; t += 0.01f) peak = std::max(peak, ease_out_elastic(0.3f, 1.f, t));
    EXPECT_GT(peak, 1.1f);
    EXPECT_NE(ease_out_elastic(0.3f, 1.f, 1.02f), 1.f);
    EXPECT_EQ(ease_out_bounce(0.f, -185.f, 1.f), -185.f);
}

TEST(Curves, LinearBetweenKeysAndHeldOutside) {
    // Evaluation must follow key times, not the order given: 0, 2, 2, -1 at times 0 to 3. At 2.5
    // the value is halfway from 2 to -1, which is 0.5.
    FloatCurve c{{1.f, 2.f}, {0.f, 0.f}, {2.f, 2.f}, {3.f, -1.f}};  // keys out of order
    struct Case {
        float t, v;
    };
    for (Case k : {Case{-5.f, 0.f}, Case{0.f, 0.f}, Case{0.5f, 1.f}, Case{1.5f, 2.f}, Case{2.5f, 0.5f}, Case{3.f, -1.f},
                   Case{9.f, -1.f}})
        EXPECT_FLOAT_EQ(c.evaluate(k.t), k.v) << k.t;
    EXPECT_EQ(FloatCurve().evaluate(1.f), 0.f);
    EXPECT_EQ(FloatCurve::constant(1.f).evaluate(0.3f), 1.f);
    // Of two keys at the same time, the one given later wins from that time on. Just before it the
    // curve still runs between the first two keys, so 0.999 gives 0 rather than a blend towards 5.
    FloatCurve step{{0.f, 0.f}, {1.f, 0.f}, {1.f, 5.f}};  // a jump at t = 1
    EXPECT_EQ(step.evaluate(1.f), 5.f);
    EXPECT_EQ(step.evaluate(0.999f), 0.f);
}

}  // namespace
