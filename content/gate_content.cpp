// The gate scene: the consent dialog with its three page links and the accept button.
#include "content/scenes.h"
#include "content/ui_builder.h"
#include "engine/engine.h"
#include "services/consent_manager.h"
#include "services/preferences.h"
#include "ui/scene_names.h"

namespace content {

using Shape = engine::ImageShape;

using services::ConsentManager;

void build_gate_scene(engine::Scene& scene) {
    Ui ui{scene};
    // The dialog's canvas; ConsentManager hides it as soon as it is created.
    auto* canvas = scene.create(names::CONSENT_CANVAS);
    canvas->add_component<engine::Canvas>()->order = 10;
    canvas->add_component<engine::RectLayout>()->size = {engine::Canvas::WIDTH, engine::Canvas::HEIGHT};
    Ui::image(ui.fill_parent(canvas, "shade"), {0.05f, 0.06f, 0.1f, 1.f});
    // The text size the player chose in an earlier game (the gate has no settings of its own):
    // larger text gives the title two lines and the body more, and the dialog grows round its
    // middle, its buttons moved down by half of that.
    engine::Engine* e = engine::Engine::current();
    const int size =
        services::TEXT_SIZES[e ? std::size_t(services::read_pref(e->prefs(), services::Pref::text_size)) : 0];
    const float k = float(size) / 100.f;
    const bool larger = size > services::TEXT_SIZES.front();
    const float title_h = larger ? 2.4f * 72 * k : 100.f, body_h = larger ? 220 * k * 1.25f : 220.f;
    const float grown = title_h - 100 + body_h - 220;
    auto* box = ui.rect(canvas, "dialog", {0.5f, 0.5f}, {0, 0}, {960, 1180 + grown});
    Ui::image(box, {0.13f, 0.15f, 0.22f, 1.f}, Shape::rectangle, 40);
    Ui::text(ui.rect(box, "title", {0.5f, 1}, {0, -(60 + title_h / 2)}, {880, title_h}), "Before you lift", 72 * k);
    Ui::text(ui.rect(box, "body", {0.5f, 1}, {0, -(60 + title_h + 30 + body_h / 2)}, {larger ? 900.f : 860.f, body_h}),
             "irontap shows ads and keeps a few anonymous numbers about play. Please read and accept our terms to "
             "continue.",
             42 * k, {0.85f, 0.87f, 0.95f, 1});

    // Its own object, so that hiding the dialog does not stop it.
    auto* gate = scene.create("consent.manager");
    gate->add_component<engine::Canvas>()->order = 0;
    gate->add_component<engine::RectLayout>()->size = {engine::Canvas::WIDTH, engine::Canvas::HEIGHT};
    Ui::image(ui.fill_parent(gate, "splash"), {0.05f, 0.06f, 0.1f, 1.f});
    auto* cm = gate->add_component<ConsentManager>();
    cm->consentCanvas = canvas;
    engine::Ref<ConsentManager> ref(cm);
    auto bind = [ref](void (ConsentManager::*op)()) {
        return [ref, op] {
            if (auto* c = ref.get()) (c->*op)();
        };
    };
    struct Link {
        const char* name;
        const char* label;
        void (ConsentManager::*op)();
    };
    const Link links[] = {{names::PRIVACY_BUTTON, "Privacy policy", &ConsentManager::ButtonPrivacy},
                          {names::TC_BUTTON, "Terms and conditions", &ConsentManager::ButtonTC},
                          {names::COOKIES_BUTTON, "Cookies", &ConsentManager::ButtonCookies}};
    float y = 80 - grown / 2;
    for (const auto& l : links) {
        auto* b = ui.rect(canvas, l.name, {0.5f, 0.5f}, {0, y}, {larger ? 900.f : 700.f, 132});
        Ui::image(b, {0.22f, 0.25f, 0.36f, 1.f}, Shape::rectangle, 24);
        Ui::button(b, bind(l.op));
        Ui::text(ui.fill_parent(b, "label"), l.label, 44 * k, {0.6f, 0.8f, 1, 1});
        y -= 150;
    }
    auto* accept = ui.rect(canvas, names::ACCEPT_BUTTON, {0.5f, 0.5f}, {0, -420 - grown / 2}, {620, 150});
    Ui::image(accept, GO_BUTTON, Shape::rectangle, 32);
    Ui::button(accept, bind(&ConsentManager::ButtonAccept));
    Ui::text(ui.fill_parent(accept, "label"), "Accept", 64 * k);
}

}  // namespace content
