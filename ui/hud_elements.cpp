/*
 * Resolves the HUD's scene objects and components to raw pointers in one pass, so later frames
 * read members and search nothing. Lookups run from parent to child through a small helper that
 * also gathers a report of what it could not find. A failed lookup yields nullptr and the pass
 * goes on, so one run reports separate gaps together. hud_manager::bind_elements calls it and lets
 * the frame refresh run only when the report comes back empty. The pointers own nothing and hold
 * only while the scene's objects live.
 */
#include "ui/hud_elements.h"
#include "engine/scene.h"
#include "ui/scene_names.h"

namespace ui {

namespace {

// Looks up by name once; what is missing is written down by path.
struct Finder {
    // One entry per failure, each ended by a newline; still empty at the end means that everything
    // required was found.
    std::string missing;

    engine::GameObject* note(engine::GameObject* o, const std::string& path) {
        if (!o) missing += path + "\n";
        return o;
    }
    // A null parent gives nullptr without a new entry, since its own lookup has already reported
    // it. If "counter.bar" is missing, the report gets that one line, and the level, rings, gems
    // and toasts under it stay null silently.
    engine::GameObject* child(engine::GameObject* parent, const char* name, const std::string& path) {
        return parent ? note(parent->find_child(name), path + "/" + name) : nullptr;
    }
    engine::GameObject* child(engine::GameObject* parent, int index, const std::string& path) {
        return parent ? note(parent->child(index), path + "/" + std::to_string(index)) : nullptr;
    }
    // Tells two failures apart: a null object passes through quietly, while an object lacking the
    // component is reported by its own name, not its path.
    template <typename C>
    C* as(engine::GameObject* o, const char* what) {
        C* c = o ? o->get_component<C>() : nullptr;
        if (o && !c) missing += "\"" + o->name() + "\" is not " + what + "\n";
        return c;
    }
    engine::TextLabel* text(engine::GameObject* o) { return as<engine::TextLabel>(o, "a text"); }
    engine::Image* image(engine::GameObject* o) { return as<engine::Image>(o, "an image"); }
    engine::Button* button(engine::GameObject* o) { return as<engine::Button>(o, "a button"); }
};

}  // namespace

std::string HudElements::find(engine::Scene& scene, engine::GameObject* game_menu, engine::GameObject* load_menu,
                              engine::GameObject* upgrades_menu, engine::GameObject* challenge_menu) {
    Finder f;
    // A top-level element has no parent, so its name serves as its whole path in the report.
    auto top = [&](const char* name) { return f.note(scene.find(name), name); };
    reps = top("reps.text");
    reps_value = f.text(f.child(reps, "value", "reps.text"));
    counter = top("counter.bar");
    auto* level = f.child(counter, "level", "counter.bar");
    level_text = f.text(f.child(level, "text", "counter.bar/level"));
    level_fill = f.image(f.child(level, "fill", "counter.bar/level"));
    auto* rings = f.child(counter, "rings", "counter.bar");
    cash_text = f.text(f.child(rings, "text", "counter.bar/rings"));
    rings_glow = f.image(f.child(rings, "glow", "counter.bar/rings"));
    auto toast = [&](engine::GameObject* under, const std::string& at) {
        Toast t;
        t.object = f.child(under, "toast", at);
        // The label sits on the toast object itself, not on a child.
        t.label = f.text(t.object);
        // The icon is optional: a toast without one fades its text alone.
        if (auto* icon = t.object ? t.object->find_child("icon") : nullptr)
            t.icon = icon->get_components_in_children<engine::Image>(true);
        return t;
    };
    xp_toast = toast(level, "counter.bar/level");
    cash_toast = toast(rings, "counter.bar/rings");
    gems_text = f.text(f.child(f.child(counter, "gems", "counter.bar"), "text", "counter.bar/gems"));
    stamina = top("stamina.bar");
    stamina_value = f.text(f.child(stamina, "value", "stamina.bar"));
    stamina_fill = f.image(f.child(stamina, "fill", "stamina.bar"));
    resting = top("resting.txt");
    resting_text = f.text(resting);
    rage_bar = top("rage.bar");
    rage_fill = f.image(f.child(rage_bar, "fill", "rage.bar"));
    boost = top("boost.text");
    boost_text = f.text(boost);
    rage_text = top("rage.text");
    rage_label = f.text(rage_text);
    // The menus come in as pointers from the HUD's own references, so finding what is under them
    // does not depend on a scene lookup by name.
    auto* menus = f.child(f.note(game_menu, "the game menu"), names::MENUS, names::GAME_MENU);
    auto* upgrade_button = f.child(menus, names::UPGRADE_BUTTON, names::MENUS);
    auto* load_button = f.child(menus, names::LOAD_BUTTON, names::MENUS);
    settings_button = top(names::SETTINGS_BUTTON);
    help_button = top(names::HELP_BUTTON);
    // A button that was not found leaves nullptr in its slot, so the others keep their positions.
    held_buttons = {f.button(upgrade_button), f.button(load_button),
                    f.button(f.child(menus, names::CHALLENGE_BUTTON, names::MENUS)), f.button(settings_button),
                    f.button(help_button)};
    // The rim is a sibling of the dot under the button, while the mark is a child of the dot.
    upgrade_dot = f.image(f.child(upgrade_button, "dot", names::UPGRADE_BUTTON));
    load_dot = f.image(f.child(load_button, "dot", names::LOAD_BUTTON));
    upgrade_dot_rim = f.image(f.child(upgrade_button, "dot.rim", names::UPGRADE_BUTTON));
    load_dot_rim = f.image(f.child(load_button, "dot.rim", names::LOAD_BUTTON));
    upgrade_mark = f.text(f.child(f.child(upgrade_button, "dot", names::UPGRADE_BUTTON), "mark", "dot"));
    load_mark = f.text(f.child(f.child(load_button, "dot", names::LOAD_BUTTON), "mark", "dot"));
    gold = top(names::GOLD_BUTTON);
    gold_fill = f.image(f.child(gold, "fill", names::GOLD_BUTTON));
    gold_label = f.text(f.child(gold, "label", names::GOLD_BUTTON));
    goal = top(names::GOAL_TEXT);
    goal_text = f.text(goal);
    challenge_reps = top("challenge.reps.text");
    challenge_reps_text = f.text(challenge_reps);
    challenge_bar = top("challenge.bar");
    challenge_fill = f.image(f.child(challenge_bar, "fill", "challenge.bar"));
    challenge_back = f.image(f.child(challenge_bar, "back", "challenge.bar"));
    challenge_value = f.text(f.child(challenge_bar, "value", "challenge.bar"));

    auto* lp = f.child(f.note(load_menu, "the load menu"), names::LOAD_PANEL, names::LOAD_MENU);
    load_value = f.text(f.child(lp, "value", names::LOAD_PANEL));
    load_pay = f.text(f.child(lp, "pay.text", names::LOAD_PANEL));
    load_minus = f.button(f.child(lp, names::MINUS_BUTTON, names::LOAD_PANEL));
    load_plus = f.button(f.child(lp, names::PLUS_BUTTON, names::LOAD_PANEL));

    upgrade_list = f.child(f.note(upgrades_menu, "the upgrades menu"), names::UPGRADES_LIST, names::UPGRADES_MENU);
    for (const core::UpgradeRow& u : core::UPGRADE_ROWS) {
        // Row numbers start at 1 and must not exceed the array's size: row 2 fills rows[1].
        Row& r = rows[std::size_t(u.row - 1)];
        const std::string at = std::string(names::UPGRADES_LIST) + "/" + std::to_string(u.row);
        // Here the row number is used unshifted as the child index, so row 2 is the list's child
        // 2. Putting another child before the rows would bind the wrong objects.
        r.row = f.child(upgrade_list, u.row, names::UPGRADES_LIST);
        r.title = f.text(f.child(r.row, "title.txt", at));
        r.deets = f.text(f.child(r.row, "deets.txt", at));
        r.price = f.text(f.child(r.row, "price.txt", at));
        r.buy = f.button(f.child(r.row, names::ROW_BUTTON, at));
    }
    // Found by name, so unlike the rows it does not depend on its place in the list.
    upgrade_notice = f.text(f.child(upgrade_list, "upgrade.notice", names::UPGRADES_LIST));

    auto* cm = f.note(challenge_menu, "the challenge menu");
    challenge_load = f.text(f.child(cm, "load.text", names::CHALLENGE_MENU));
    challenge_prize = f.text(f.child(cm, "prize.text", names::CHALLENGE_MENU));
    challenge_unlock = f.text(f.child(cm, "unlock.text", names::CHALLENGE_MENU));
    challenge_start = f.button(f.child(cm, names::START_BUTTON, names::CHALLENGE_MENU));
    // Any text here, even for a single label, keeps elements_bound_ false, and on_update then
    // refreshes nothing.
    return f.missing;
}

}  // namespace ui
