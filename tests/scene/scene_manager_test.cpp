// scene_manager in the game scene: the load stack, the mode effects, the body shape, the set's
// lightning and glow, the level-up effects and the demo cycle.
#include <cmath>
#include "core/loads.h"
#include "engine/lighting.h"
#include "engine/particles.h"
#include "engine/renderer.h"
#include "scene/lightning_system_chain.h"
#include "tests/scene/scene_fixture.h"

using SceneManager = SceneGame;

TEST_F(SceneManager, SwapLoadShowsExactlyTheModelOfTheLoadLevel) {
    engine::GameObject* stack = named("load.stack");
    ASSERT_EQ(stack->child_count(), core::LAST_LOAD);  // one model a load but the first
    // Named as the loads are: 10Kg plates first, bronze buddha last.
    EXPECT_EQ(stack->child(0)->name(), "10kg.plates");
    EXPECT_EQ(stack->child(6)->name(), "washer.noi");  // washer + sister noi
    EXPECT_EQ(stack->child(10)->name(), "bronze.buddha");
    for (int tier : {0, 3, 1, core::LAST_LOAD, 7, 0}) {
        sm().swap_load(tier);
        for (int i = 0; i < stack->child_count(); ++i)
            EXPECT_EQ(stack->child(i)->active_self(), i == tier - 1) << "tier " << tier << " child " << i;
    }
}

TEST_F(SceneManager, TheLoadMenuAndStartUpShowTheCurrentLoad) {
    engine::GameObject* stack = named("load.stack");
    for (auto* c : stack->children()) EXPECT_FALSE(c->active_self());  // load level 0 at start
    gm().challenges_completed = 2;
    hud().pressload(1);
    EXPECT_TRUE(stack->child(0)->active_self());
    hud().pressload(1);
    EXPECT_TRUE(stack->child(1)->active_self());
    EXPECT_FALSE(stack->child(0)->active_self());
    // A load change during a gold rush, when the stack is hidden, still takes effect.
    gm().gold_counter = 1.f;
    hud().press_gold_button();
    ASSERT_FALSE(stack->active_self());
    hud().pressload(-1);
    EXPECT_TRUE(stack->child(0)->active_self());
    EXPECT_FALSE(stack->child(1)->active_self());
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(SceneManager, ModeEffectsFollowTheFlagsInTheSameFrame) {
    gm().set_enabled(false);  // the flags are set by hand here
    auto* lightning = named("boost.effect.lightning");
    auto& sparks = on<engine::ParticleSystem>("boost.effect.particles");
    auto& embers = on<engine::ParticleSystem>("rage.effect.particles");
    auto& grade = on<engine::PostVolume>("rage.effect.volume");
    struct Step {
        bool boost, rage;
    };
    // On for several frames, both together, then off one at a time.
    for (Step st : {Step{true, false}, Step{true, false}, Step{true, true}, Step{false, true}, Step{false, true},
                    Step{false, false}, Step{false, false}}) {
        gm().boost_mode = st.boost;
        gm().rage_mode = st.rage;
        const std::size_t before = sparks.particles().size();
        frames(1);
        EXPECT_EQ(lightning->active_self(), st.boost);
        EXPECT_EQ(sparks.is_playing(), st.boost);
        EXPECT_EQ(embers.is_playing(), st.rage);
        EXPECT_EQ(grade.weight(), st.rage ? 1.f : 0.f);
        // Kept playing, not restarted: the sparks go on adding to what is there.
        if (st.boost && before > 0) {
            EXPECT_GE(sparks.particles().size(), before);
        }
    }
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(SceneManager, BodyShapeFollowsTheFloorOfThePlayerLevel) {
    // A stand-in body with the two shapes and one that is none of the game's business.
    engine::Mesh m = engine::make_box(glm::vec3(0.4f, 1.6f, 0.3f));
    m.add_inflate_shape("bodyThiner", -0.05f);
    m.add_inflate_shape("smile", 0.01f);
    m.add_inflate_shape("bodyThicker", 0.08f);
    auto* body = scene().create("body", scene().find_with_tag("player"));
    body->set_active(false);  // inactive meshes follow too
    auto* skin = body->add_component<engine::SkinnedMesh>();
    skin->mesh = std::make_shared<const engine::Mesh>(std::move(m));
    struct Case {
        float level, thiner, thicker;
    };
    for (Case c : {Case{0.f, 100.f, 0.f}, Case{0.9f, 100.f, 0.f}, Case{50.5f, 50.f, 50.f}, Case{100.f, 0.f, 100.f},
                   Case{120.2f, -20.f, 120.f}}) {
        gm().current_level = c.level;
        sm().set_player_buff();
        EXPECT_EQ(skin->blend_shape_weight(0), c.thiner) << c.level;
        EXPECT_EQ(skin->blend_shape_weight(2), c.thicker) << c.level;
        EXPECT_EQ(skin->blend_shape_weight(1), 0.f);
    }
}

TEST_F(SceneManager, ACompletedSetStrikesLightningAndFadesTheGlow) {
    auto& strike = on<engine::EffectGraph>("xp.effect.lightning");
    auto& glow = *sm().player_glow_mat;
    for (int i = 0; i < 9; ++i) rep();
    EXPECT_EQ(strike.sent_count(), 0u);  // armed only by a set
    rep();
    ASSERT_EQ(gm().reps_count, 10);
    // The glow starts at full width in the set's frame and fades over half a second.
    EXPECT_EQ(glow.get_float("_OutlineWidth"), 0.055f);
    float last = 0.055f;
    for (int f = 0; f < 14; ++f) {
        frames(1);
        EXPECT_LT(glow.get_float("_OutlineWidth"), last);
        last = glow.get_float("_OutlineWidth");
    }
    EXPECT_GT(last, 0.f);
    EXPECT_LE(last, 0.055f / 0.5f / 30.f + 1e-6f);  // the last write is one frame short of the end
    EXPECT_EQ(strike.sent_count(), 1u);
    EXPECT_EQ(strike.sent_events().back().name, "CreateLightning");
    frames(60);
    EXPECT_EQ(strike.sent_count(), 1u);
}

TEST_F(SceneManager, ALevelUpPlaysTheBurstAndPopsTheWords) {
    auto& burst = on<engine::ParticleSystem>("levelup.effect.particles");
    auto* words = named("3d.text.effect");
    EXPECT_EQ(words->local_scale(), glm::vec3(0.f));
    for (int i = 0; i < 20; ++i) rep();  // two sets: level 0 to 1
    ASSERT_EQ(gm().current_level, 1.f);
    EXPECT_TRUE(burst.is_playing());
    frames(20);
    EXPECT_GT(words->local_scale().x, 0.5f);
    frames(100);
    EXPECT_EQ(words->local_scale(), glm::vec3(0.f));
}

TEST_F(SceneManager, TheDemoCycleStepsThroughTheLoadsAndSkipsTheFirst) {
    engine::GameObject* stack = named("load.stack");
    const int n = stack->child_count();
    sm().start_routine(sm().demo_routine());
    auto shown = [&] {
        for (int i = 0; i < n; ++i)
            if (stack->child(i)->active_self()) return i;
        return -1;
    };
    // From the empty stack of load level 0: child 1, 2, ..., the last, nothing, then child 1 again.
    std::vector<int> seen;
    for (int period = 0; period < n + 1; ++period) {
        frames(80);  // 2.66 s
        seen.push_back(shown());
    }
    std::vector<int> want;
    for (int i = 1; i < n; ++i) want.push_back(i);
    want.push_back(-1);
    want.push_back(1);
    EXPECT_EQ(seen, want);
}

// The program's --demo reaches game_manager before its first frame, so the demo cycle runs.
TEST(SceneDemoFlag, GameScenesBuiltAfterTheFlagStartInDemoMode) {
    for (bool on : {true, false}) {
        engine::Engine e;
        content::set_demo_mode(e, on);
        e.clock().set_fixed(*engine::DateTime::parse_iso("2026-06-01T12:00:00"), 0.0);
        content::register_scenes(e);
        e.load_scene_now(content::GAME_SCENE);
        for (int i = 0; i < 81; ++i) e.frame(1.0 / 30);
        EXPECT_EQ(core::game_manager::instance()->demo_mode, on);
        // After one period of 2.66 s the empty stack of load level 0 shows its second model.
        EXPECT_EQ(e.scene()->find("load.stack")->child(1)->active_self(), on);
    }
}
