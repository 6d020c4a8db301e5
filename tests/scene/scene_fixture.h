// The whole game scene with handles on the presentation: scene_manager, the named objects, and a
// way to count a repetition without tapping (the lift is put on either side of its midpoint).
#pragma once
#include <string>
#include <vector>
#include "engine/animator.h"
#include "engine/effect_graph.h"
#include "engine/scene.h"
#include "scene/scene_manager.h"
#include "tests/ui/game_scene_fixture.h"

struct SceneGame : GameScene {
    scene::scene_manager& sm() { return *scene::scene_manager::instance(); }
    // The first object of that name, active or not.
    engine::GameObject* named(const std::string& name) {
        for (auto* o : scene().objects())
            if (!o->destroyed() && o->name() == name) return o;
        return nullptr;
    }
    // Errors in the engine log since the fixture started.
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (auto& e : engine::captured_log())
            if (e.level == "error") out.push_back(e.message);
        return out;
    }
    template <typename T>
    T& on(const std::string& name) {
        return *named(name)->get_component<T>();
    }

    // One repetition counted by game_manager in its own frame step.
    void rep() {
        auto* anim = gm().animator.get();
        anim->play("lift", 0.3);
        frames(1);
        anim->play("lift", 0.6);
        frames(1);
    }
    // Live objects with this name, wherever they are (templates left out).
    std::vector<engine::GameObject*> live(const std::string& name) {
        std::vector<engine::GameObject*> out;
        for (auto* o : scene().objects()) {
            if (o->destroyed() || o->name() != name) continue;
            bool is_template = false;
            for (auto* p = o->parent(); p; p = p->parent()) is_template |= p->name() == "templates";
            if (!is_template) out.push_back(o);
        }
        return out;
    }
};
