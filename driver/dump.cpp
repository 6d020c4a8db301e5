/*
 * Builds the JSON state of a run from the engine clock, the scene's components, its object tree,
 * the captured log and the analytics and ads passed in. The tree is walked depth first from the
 * roots, and each object lands in either the UI map or the world map, keyed by its path.
 */
#include "driver/dump.h"
#include <string>
#include "engine/log.h"
#include "engine/ui.h"
#include "ui/hit_margin.h"

namespace driver {
namespace {

nlohmann::json vec3(glm::vec3 v) { return {v.x, v.y, v.z}; }
nlohmann::json color(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

void walk(const engine::GameObject* o, const std::string& prefix, int index, nlohmann::json& ui,
          nlohmann::json& objects, bool under_canvas) {
    std::string path = prefix.empty() ? engine::path_segment(*o) : prefix + "/" + engine::path_segment(*o);
    // Once a canvas is met, everything below it counts as UI, however deep.
    bool is_ui = under_canvas || o->get_component<engine::Canvas>() != nullptr;
    nlohmann::json e;
    e["active"] = o->active_in_hierarchy();
    e["index"] = index;
    if (is_ui) {
        if (auto* t = o->get_component<engine::TextLabel>()) {
            e["text"] = t->text;
            e["text_enabled"] = t->enabled_flag;
            e["color"] = color(t->color);
        }
        if (auto* im = o->get_component<engine::Image>()) {
            // A text's colour, written above, wins when an object carries both a text and an
            // image.
            if (!e.contains("color")) e["color"] = color(im->color);
            e["fill"] = im->fill;
        }
        if (auto* b = o->get_component<engine::Button>()) e["interactable"] = b->interactable;
        if (auto* m = o->get_component<ui::hit_margin>()) e["hit_margin"] = m->units;
        ui[path] = std::move(e);
    } else {
        e["position"] = vec3(o->world_position());
        e["scale"] = vec3(o->local_scale());
        objects[path] = std::move(e);
    }
    int i = 0;
    // The index is the place among siblings, inactive ones included, so it restarts at 0 under
    // each parent.
    for (auto* c : o->children()) walk(c, path, i++, ui, objects, is_ui);
}

}  // namespace

nlohmann::json make_dump(engine::Engine& engine, const nlohmann::json& analytics, const nlohmann::json& ads) {
    nlohmann::json d;
    d["frame"] = engine.time().frame + 1;
    d["time"] = engine.time().clock;
    nlohmann::json ui = nlohmann::json::object(), objects = nlohmann::json::object();
    if (auto* s = engine.scene()) {
        // One entry per game component kind: its first (registered) component.
        for (auto* c : s->components()) {
            const char* k = c->kind();
            // Components of no kind are left out, and a later one of a kind already written
            // doesn't overwrite the first.
            if (!k || d.contains(k)) continue;
            nlohmann::json f = nlohmann::json::object();
            c->write_fields(f);
            d[k] = std::move(f);
        }
        int i = 0;
        for (auto* root : s->roots()) walk(root, "", i++, ui, objects, false);
    }
    d["ui"] = std::move(ui);
    d["objects"] = std::move(objects);
    // Anything but an array, null included, becomes an empty array, so readers can always iterate
    // over this key.
    d["analytics"] = analytics.is_array() ? analytics : nlohmann::json::array();
    nlohmann::json log = nlohmann::json::array();
    for (auto& e : engine::captured_log()) log.push_back({{"level", e.level}, {"message", e.message}});
    d["log"] = std::move(log);
    d["ads"] = ads.is_array() ? ads : nlohmann::json::array();
    return d;
}

}  // namespace driver
