// Reward pickups in the game scene: the rings of a set and their flight, the gold pile of a rush,
// the scene switch of a rush, the challenge cups; and the floor clamp on a bare scene.
#include "engine/lighting.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "scene/bar_behaviour.h"
#include "scene/ring_behaviour.h"
#include "tests/scene/scene_fixture.h"

using Pickups = SceneGame;

TEST_F(Pickups, ASetsRingsWaitInThePoolThenAllFlyAndGlowTheCounterOnceEach) {
    engine::GameObject* pool = named("ring.pool");
    for (int i = 0; i < 10; ++i) {
        rep();
        EXPECT_EQ(pool->child_count(), i + 1);
    }
    EXPECT_EQ(live("ring").size(), 10u);
    // 0.01 s later: all ten leave the pool together, each outline flashing yellow.
    frames(1);
    EXPECT_EQ(pool->child_count(), 0);
    auto rings = live("ring");
    ASSERT_EQ(rings.size(), 10u);
    for (auto* r : rings) {
        EXPECT_EQ(r->parent(), nullptr);
        auto* m = r->get_component<engine::Renderer>()->material(1);
        EXPECT_EQ(m->get_color("_WireColor"), scene::ring_behaviour::FLIGHT_WIRE);
        EXPECT_TRUE(r->get_component<engine::RigidBody>()->removed());
        EXPECT_FALSE(r->get_component<engine::Collider>()->enabled());
    }
    // Each arrival starts one coin glow (and, from the second on, stops the one before); flights
    // last 0.15 to 0.5 s.
    int arrived = 0, frames_flown = 0;
    while (!live("ring").empty() && frames_flown < 30) {
        const std::size_t before = live("ring").size();
        const auto glow_before = hud().coin_glow;
        frames(1);
        ++frames_flown;
        const int now_arrived = int(before - live("ring").size());
        arrived += now_arrived;
        // Routine ids count up, and nothing else starts one while the rings fly.
        if (glow_before.id == 0) EXPECT_EQ(hud().coin_glow.id != 0, now_arrived > 0);
        else EXPECT_EQ(hud().coin_glow.id - glow_before.id, std::uint64_t(now_arrived));
    }
    EXPECT_EQ(arrived, 10);
    EXPECT_GE(frames_flown, 5);   // no flight is shorter than 0.15 s
    EXPECT_LE(frames_flown, 17);  // nor longer than 0.5 s (+ the frame of arrival)
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Pickups, AGoldRushOfTwentyFiveRepetitionsReusesTheFirstFiveSpots) {
    engine::GameObject* gold = sm().gold_stack.get();
    const int T = gold->child_count();
    ASSERT_EQ(T, 20);
    std::vector<glm::vec3> spots;
    for (auto* t : gold->children()) spots.push_back(t->world_position());
    gm().gold_counter = 1.f;
    hud().press_gold_button();
    ASSERT_TRUE(gm().gold_mode);
    for (int k = 0; k < 25; ++k) {
        gm().trigger_rep.raise();  // as game_manager counts a gold repetition: event first, then the count
        gm().gold_rep_counter += 1.f;
    }
    ASSERT_EQ(gold->child_count(), T + 25);
    for (int k = 0; k < 25; ++k) {
        engine::GameObject* piece = gold->child(T + k);
        EXPECT_TRUE(piece->active_self());
        const glm::vec3 d = piece->world_position() - spots[std::size_t(k % T)];
        EXPECT_LT(glm::length(d), 1e-5f) << "piece " << k;
    }
    for (int k = 0; k < T; ++k) EXPECT_FALSE(gold->child(k)->active_self());
    EXPECT_EQ(live("ring").size(), 0u);  // no rings during a rush
    // At the end of the rush every piece flies off; the templates stay for the next rush.
    int n = 0;
    while (gm().gold_mode && n++ < 500) frames(1);
    ASSERT_FALSE(gm().gold_mode);
    EXPECT_EQ(gold->child_count(), T);
    EXPECT_EQ(live("gold.bar").size(), std::size_t(T + 25));  // the templates and the pieces in flight
    frames(20);
    EXPECT_EQ(live("gold.bar").size(), std::size_t(T));
    EXPECT_FALSE(gold->active_self());
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Pickups, AGoldRushHidesTheSetsRingsAndBringsThemBackInPlace) {
    auto* pool = named("ring.pool");
    auto* backs = named("backgrounds");
    auto* load = named("load.stack");
    for (int i = 0; i < 3; ++i) rep();
    frames(240);  // at rest
    std::vector<glm::vec3> where;
    for (auto* r : pool->children()) where.push_back(r->world_position());
    ASSERT_EQ(where.size(), 3u);

    gm().gold_counter = 1.f;
    hud().press_gold_button();
    EXPECT_FALSE(pool->active_self());
    EXPECT_FALSE(backs->child(0)->active_self());
    EXPECT_TRUE(backs->child(1)->active_self());
    EXPECT_EQ(engine::SceneEnvironment::of(scene()).sky, sm().skybox_gold);
    EXPECT_TRUE(sm().gold_stack->active_self());
    EXPECT_FALSE(load->active_self());
    frames(30);

    gm().gold_counter = 0.001f;  // the rush ends in the next frame
    frames(1);
    ASSERT_FALSE(gm().gold_mode);
    EXPECT_TRUE(pool->active_self());
    EXPECT_TRUE(backs->child(0)->active_self());
    EXPECT_FALSE(backs->child(1)->active_self());
    EXPECT_TRUE(load->active_self());
    EXPECT_FALSE(sm().gold_stack->active_self());
    ASSERT_EQ(pool->child_count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_LT(glm::length(pool->child(i)->world_position() - where[std::size_t(i)]), 5e-3f);
    // They fly with the set when it completes.
    for (int i = 0; i < 7; ++i) rep();  // the set was at 3 when the rush began
    EXPECT_EQ(pool->child_count(), 10);
    frames(1);
    EXPECT_EQ(pool->child_count(), 0);
}

TEST_F(Pickups, TenCupsAtAWinTenMoreOnTheDoubledPrizeAllCollected) {
    auto* cups = sm().challenge_mode_pool.get();
    sm().spawn_challenge_rewards();
    ASSERT_EQ(cups->child_count(), 1);  // the first falls at once, from (0, 2, 0)
    EXPECT_LT(glm::length(cups->child(0)->world_position() - glm::vec3(0.f, 2.f, 0.f)), 1e-6f);
    frames(26);
    EXPECT_EQ(cups->child_count(), 9);
    frames(1);
    EXPECT_EQ(cups->child_count(), 10);  // the tenth 0.9 s after the first
    frames(30);
    EXPECT_EQ(cups->child_count(), 10);
    sm().spawn_challenge_rewards();
    frames(30);
    ASSERT_EQ(cups->child_count(), 20);
    for (auto* c : cups->children()) {
        EXPECT_GE(c->local_scale().x, 0.5f);
        EXPECT_LE(c->local_scale().x, 1.f);
        EXPECT_EQ(c->local_scale().x, c->local_scale().z);
    }
    gm().start_routine(sm().challenge_collect_cups(1.5f));
    frames(44);
    EXPECT_EQ(cups->child_count(), 20);
    frames(1);
    EXPECT_EQ(cups->child_count(), 0);  // 1.5 s later all are on their way
    frames(20);
    EXPECT_EQ(live("cup").size(), 0u);
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Pickups, ARepetitionDuringAChallengeMakesNoPickup) {
    gm().challenge_mode = true;
    gm().gold_mode = true;
    const int pieces = sm().gold_stack->child_count();
    gm().trigger_rep.raise();
    EXPECT_EQ(live("ring").size(), 0u);
    EXPECT_EQ(sm().gold_stack->child_count(), pieces);
}

// The floor clamp, on pickups without physics.
TEST(PickupFloor, APickupAtOrBelowTheFloorIsPutOnIt) {
    engine::Engine e;
    auto& s = e.make_test_scene();
    struct Case {
        float y, want;
    };
    const Case cases[] = {{-0.5f, 0.f}, {-1e-6f, 0.f}, {0.f, 0.f}, {0.3f, 0.3f}};
    std::vector<engine::GameObject*> objs;
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            auto* o = s.create("pickup");
            if (kind == 0) o->add_component<scene::ring_behaviour>();
            else o->add_component<scene::bar_behaviour>();
            o->set_world_position({0.4f, c.y, -1.f});
            objs.push_back(o);
        }
    }
    e.frame(1.0 / 30);
    for (std::size_t i = 0; i < objs.size(); ++i) {
        const glm::vec3 p = objs[i]->world_position();
        EXPECT_EQ(p.y, cases[i / 2].want) << cases[i / 2].y;
        EXPECT_EQ(p.x, 0.4f);
        EXPECT_EQ(p.z, -1.f);
    }
}
