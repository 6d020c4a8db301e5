// Reduce motion, set on the settings panel: the toast stands without its bounce, the level-up words
// stand still, and the rings of a set fade where they are instead of flying to the counter; each
// in the same time as before.
#include "engine/renderer.h"
#include "tests/scene/scene_fixture.h"
#include "ui/settings_manager.h"

namespace path = names::path;
using ReduceMotion = SceneGame;

TEST_F(ReduceMotion, NothingTravelsButEverythingStillComesAndGoes) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        if (reduced) {
            ASSERT_TRUE(click(path::SETTINGS_BUTTON));
            ASSERT_TRUE(click(path::SETTINGS_MOTION));
            ASSERT_TRUE(click(path::SETTINGS_CLOSE));
            frames(1);
        }
        ASSERT_EQ(ui::settings_manager::instance()->reduce_motion, reduced);

        // A toast: the locked heavier load.
        ASSERT_TRUE(click(path::LOAD_BUTTON));
        click(path::LOAD_PLUS);
        frames(2);
        const glm::vec2 at = hud().toast_menu->get_component<engine::RectLayout>()->position;
        EXPECT_EQ(at.y == -185.f, reduced) << "the toast's drop: " << at.y;
        ASSERT_TRUE(click(path::LOAD_CLOSE));
        frames(90);  // the toast has gone

        // The rings of a set.
        for (int i = 0; i < 10; ++i) rep();
        frames(2);
        auto rings = live("ring");
        ASSERT_EQ(rings.size(), 10u);
        std::vector<glm::vec3> from;
        for (auto* r : rings) from.push_back(r->world_position());
        frames(2);
        rings = live("ring");
        ASSERT_FALSE(rings.empty());
        bool moved = false, faded = false;
        for (std::size_t i = 0; i < rings.size() && i < from.size(); ++i) {
            moved |= glm::length(rings[i]->world_position() - from[i]) > 1e-4f;
            faded |= rings[i]->get_component<engine::Renderer>()->material(0)->color.a < 1.f;
        }
        EXPECT_EQ(moved, !reduced);
        EXPECT_EQ(faded, reduced);
        for (int i = 0; i < 17 && !live("ring").empty(); ++i) frames(1);
        EXPECT_TRUE(live("ring").empty()) << "every ring arrives as soon as before";

        // The level-up words.
        gm().current_level = 0.95;
        for (int i = 0; i < 400 && gm().current_level < 1.0; ++i) rep();
        ASSERT_GE(gm().current_level, 1.0);
        engine::GameObject* words = named("3d.text.effect");
        const glm::vec3 start = words->local_position();
        frames(45);
        EXPECT_EQ(glm::length(words->local_position() - start) > 1e-3f, !reduced) << "the words rise";
        frames(120);
        EXPECT_EQ(words->local_scale(), glm::vec3(0.f)) << "and are gone after three seconds";
    }
}
