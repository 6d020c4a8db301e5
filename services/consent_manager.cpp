/*
 * Chooses at start between going straight to the game scene and showing the dialog. Accepting
 * hides the dialog, sets the stored flag and starts a routine that requests the scene after a
 * pause. The three page buttons share open_page, which takes a setting's key, not an address.
 */
#include "services/consent_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "engine/web.h"
#include "services/build_settings.h"
#include "services/game_services.h"

namespace services {

// Only exactly 1 counts as consent; a missing entry reads 0, and any other number brings the
// dialog up again.
bool ConsentManager::didConsent() const { return engine().prefs().get_int(KEY, 0) == 1; }

void ConsentManager::on_created() {
    // Starts hidden, so a player who has already accepted isn't shown the dialog before on_start
    // loads the game.
    if (auto* c = consentCanvas.get()) c->set_active(false);
}

void ConsentManager::on_start() {
    if (didConsent()) engine().request_load_scene(GAME_SCENE);
    else RunConsentDialog();
}

void ConsentManager::RunConsentDialog() {
    if (auto* c = consentCanvas.get()) c->set_active(true);
}

void ConsentManager::open_page(const char* setting) {
    const std::string& url = services::BuildSettings::current().get(setting);
    if (url.empty()) {
        engine::log_warn("CONSENT: no address is set for {}", setting);
        return;
    }
    // A run without a window (tests, bots, a fuzzer) starts no program: it says where it would go.
    if (!game_services().open_pages)
        engine::log_warn("DRIVER: a run without a window opens no browser; the page is {}", url);
    else engine::open_url(url);
}

void ConsentManager::ButtonPrivacy() { open_page("privacy_policy_url"); }
void ConsentManager::ButtonTC() { open_page("terms_url"); }
void ConsentManager::ButtonCookies() { open_page("cookies_url"); }

void ConsentManager::ButtonAccept() {
    if (auto* c = consentCanvas.get()) c->set_active(false);
    // Set before the routine starts, so the answer doesn't depend on the one-second wait being
    // completed.
    engine().prefs().set_int(KEY, 1);
    start_routine(Continue());
}

engine::Routine ConsentManager::Continue() {
    if (auto* canvas = game_object().get_component<engine::Canvas>()) canvas->culled = true;
    co_await engine::wait_seconds(1.0);
    engine().request_load_scene(GAME_SCENE);
}

}  // namespace services
