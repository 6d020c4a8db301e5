// The chain lightning on a bare scene: armed strikes, branch counts, the position texture, and
// what disabling does.
#include <gtest/gtest.h>
#include "engine/effect_graph.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "scene/lightning_system_chain.h"

namespace {

// Nothing exists until a test calls build(), so each test picks its own point count and pace. The
// engine must stay declared above the scene reference, which is initialised from it. The host,
// graph and chain pointers go stale once the host is destroyed, until the next build().
struct Lightning : ::testing::Test {
    engine::Engine engine;
    engine::Scene& scene = engine.make_test_scene();
    engine::GameObject* host = nullptr;
    engine::EffectGraph* graph = nullptr;
    scene::LightningSystemChain* chain = nullptr;

    // A chain of `points` points one unit apart along x, not looping, strike clock at 10 a second.
    void build(int points, bool loop = false, float speed = 10.f) {
        host = scene.create("lightning");
        graph = host->add_component<engine::EffectGraph>();
        chain = host->add_component<scene::LightningSystemChain>();
        chain->doesLoop = loop;
        chain->speed = speed;
        // A constant curve keeps the clock's pace even, so the tests can expect exact strike
        // counts.
        chain->speedVariation = engine::FloatCurve::constant(1.f);
        for (int i = 0; i < points; ++i) {
            auto* p = scene.create("point", host);
            // Every point gets its own coordinates, so a position written to the wrong pixel would
            // show.
            p->set_local_position({float(i), 2.f, -float(i) * 0.5f});
            chain->chainPoints.push_back(p);
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 30);
    }
    template <typename T>
    T prop(const char* name) {
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one; a missing property fails the test and yields a default T.
        const T* v = graph->get<T>(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? *v : T{};
    }
};

TEST_F(Lightning, NotLoopingItStrikesOnlyWhenArmedAndNoFasterThanItsClock) {
    build(3);
    frames(20);  // the clock is due after a tenth of a second, and waits there
    EXPECT_EQ(graph->sent_count(), 0u);
    chain->manual_trigger();
    frames(1);
    EXPECT_EQ(graph->sent_count(), 1u);
    EXPECT_FALSE(chain->armed());
    chain->manual_trigger();  // 1/30 s after the strike: waits for the clock
    frames(1);
    chain->manual_trigger();  // armed already: adds nothing
    frames(1);
    EXPECT_EQ(graph->sent_count(), 1u);
    frames(1);
    EXPECT_EQ(graph->sent_count(), 2u);  // 0.1 s after the first
    // The second trigger was not queued: one strike used up the arming, and thirty more frames,
    // ten clock periods, add nothing.
    frames(30);
    EXPECT_EQ(graph->sent_count(), 2u);
}

TEST_F(Lightning, LoopingItStrikesAtThePaceOfItsClock) {
    build(3, true);
    // Each frame advances the clock by 10/30, so 31 frames make ten full periods and a third of
    // one.
    frames(31);
    EXPECT_EQ(graph->sent_count(), 10u);  // the clock is due every third frame
}

TEST_F(Lightning, BranchCountsFollowTheStripsAndTheArc) {
    // Chances of 0 and 1 make the arc certain either way, leaving the strip count as the only
    // draw.
    for (float arc_chance : {0.f, 1.f}) {
        SCOPED_TRACE(arc_chance);
        build(3, true, 30.f);  // due every frame
        chain->minNumberOfMainStrips = 1;
        chain->maxNumberOfMainStrips = 3;
        chain->bonusBranchProbability = arc_chance;
        frames(2);
        int seen[4] = {0, 0, 0, 0};
        for (int strike = 0; strike < 120; ++strike) {
            // Read before the frame, because the event carries the running total as it stood
            // before its own strike.
            const std::int32_t total_before = chain->triggered_total();
            const std::uint64_t sent = graph->sent_count();
            frames(1);
            ASSERT_EQ(graph->sent_count(), sent + 1);
            const engine::EffectEvent& ev = graph->sent_events().back();
            EXPECT_EQ(ev.name, "CreateLightning");
            const int strips = *ev.payload.get<int>("NumberOfMainStrips");
            ASSERT_GE(strips, 1);
            ASSERT_LE(strips, 3);
            ++seen[strips];
            const bool arc = *ev.payload.get<bool>("ArcIsPresent");
            EXPECT_EQ(arc, arc_chance == 1.f);
            // The arc counts as one branch and so does each strip beyond the first: three strips
            // with an arc give 1 + 2 = 3 branches, hence 150 particles, and over two segments the
            // total grows by 6.
            const int b = (arc ? 1 : 0) + (strips < 2 ? 0 : strips == 2 ? 1 : 2);
            EXPECT_EQ(chain->branches_last_strike(), b);
            EXPECT_EQ(prop<int>("HowManyTimesVFXWasTriggeredPerTriggerHIDDEN"), b);
            EXPECT_EQ(prop<int>("TotalBranchedParticleCountHIDDEN"), b * 50);
            EXPECT_EQ(*ev.payload.get<int>("howManyTimesVFXWasTriggered"), total_before);
            EXPECT_EQ(prop<int>("HowManyTimesVFXWasTriggeredHIDDEN"), total_before);
            EXPECT_EQ(chain->triggered_total(), total_before + 2 * b);  // two segments
            const float r = *ev.payload.get<float>("TrueEandom");
            EXPECT_GE(r, 0.f);
            EXPECT_LE(r, 1.f);
            EXPECT_EQ(*ev.payload.get<glm::vec3>("HitPosition"), glm::vec3(1.f));
            EXPECT_EQ(*ev.payload.get<glm::vec3>("BranchedHitPosition2"), glm::vec3(0.f));
        }
        EXPECT_GT(seen[1], 0);
        EXPECT_GT(seen[2], 0);
        EXPECT_GT(seen[3], 0);
        // The next pass builds a fresh host, so this chain is removed first and not left looping
        // beside it.
        scene.destroy(host);
        frames(1);
    }
}

TEST_F(Lightning, SeventeenPointsFillTheFirstRowAndOnePixelOfTheNext) {
    build(17);
    frames(1);
    const auto& tex = chain->positions_texture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 16);
    EXPECT_EQ(tex->height(), 16);
    EXPECT_EQ(tex->filter, engine::FloatTexture::Filter::point);
    for (int i = 0; i < 17; ++i) {
        const glm::vec3 p = chain->chainPoints[std::size_t(i)]->world_position();
        // Points fill the texture row by row, 16 to a row: point 16 lands at pixel (0, 1). The
        // fourth component is 1 for a point and 0 for an unused pixel.
        EXPECT_EQ(tex->pixel(i % 16, i / 16), glm::vec4(p, 1.f)) << i;
    }
    EXPECT_EQ(tex->pixel(1, 1), glm::vec4(0.f));
    // The count is of segments, one fewer than the 17 points.
    EXPECT_EQ(prop<int>("ChainCountHIDDEN"), 16);
    // The points are followed as they move.
    chain->chainPoints[16]->set_local_position(chain->chainPoints[16]->local_position() * glm::vec3(1.f, 0.f, 1.f) + glm::vec3(0.f, 5.f, 0.f));
    frames(1);
    EXPECT_EQ(tex->pixel(0, 1).y, 5.f);
    // The property stores a shared_ptr, so the first get returns a pointer to it and the second
    // the texture itself.
    EXPECT_EQ(graph->get<std::shared_ptr<engine::FloatTexture>>("ChainPositionsTextureHIDDEN")->get(), tex.get());
}

TEST_F(Lightning, SwitchedOffItHoldsItsArmingAndStopsWritingTheTexture) {
    build(3);
    frames(5);
    chain->vfxEnabled = false;
    const auto version = chain->positions_texture()->version();
    chain->manual_trigger();
    frames(10);
    EXPECT_FALSE(prop<bool>("VFXEnabledHIDDEN"));
    EXPECT_EQ(chain->positions_texture()->version(), version);
    EXPECT_EQ(graph->sent_count(), 0u);
    chain->vfxEnabled = true;
    // One frame is enough: the clock was already due and the arming was kept.
    frames(1);
    EXPECT_TRUE(prop<bool>("VFXEnabledHIDDEN"));
    EXPECT_EQ(graph->sent_count(), 1u);
}

TEST_F(Lightning, DisablingResetsTheCounterButNotTheClockOrTheArming) {
    build(3, true, 30.f);
    frames(10);
    // The strikes are added in because one without branches leaves the total at 0.
    ASSERT_GT(chain->triggered_total() + int(graph->sent_count()), 0);
    chain->doesLoop = false;
    frames(1);  // the clock is due again and waits
    chain->manual_trigger();
    chain->set_enabled(false);
    EXPECT_EQ(chain->triggered_total(), 0);
    // Checked with no frame in between, so disabling itself must write the property.
    EXPECT_EQ(prop<int>("HowManyTimesVFXWasTriggeredHIDDEN"), 0);
    EXPECT_TRUE(chain->armed());
    EXPECT_GE(chain->strike_clock(), 1.f);
    const std::uint64_t sent = graph->sent_count();
    chain->set_enabled(true);
    frames(1);
    EXPECT_EQ(graph->sent_count(), sent + 1);
}

TEST_F(Lightning, AChainOfOnePointSendsNothingButUsesTheArming) {
    build(1);
    frames(5);
    chain->manual_trigger();
    frames(1);
    EXPECT_EQ(graph->sent_count(), 0u);
    EXPECT_FALSE(chain->armed());
    // The strike also restarts the clock, though there is no segment to draw.
    EXPECT_LT(chain->strike_clock(), 1.f);
}

TEST_F(Lightning, ALostChainPointIsAnErrorInTheLog) {
    build(3);
    frames(1);
    // Drops earlier messages, so that the size check below counts only those about the lost point.
    engine::clear_captured_log();
    scene.destroy(chain->chainPoints[1].get());
    frames(5);
    auto log = engine::captured_log();
    ASSERT_EQ(log.size(), 1u);  // once, not every frame
    EXPECT_EQ(log[0].level, "error");
    EXPECT_NE(log[0].message.find("chain point"), std::string::npos);
}

}  // namespace
