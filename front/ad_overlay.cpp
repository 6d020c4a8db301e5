/*
 * Draws the house ads over the game from the state of the shared ad client. The overlay keeps
 * nothing itself: update() passes the frame on to house_ads, and draw() reads which ad is showing
 * and for how long. A showing ad covers the canvas; the banner appears only when there is none.
 */
#include "front/ad_overlay.h"
#include <cmath>
#include <string>
#include "driver/house_ads.h"
#include "render/ui_renderer.h"
#include "services/ad_client.h"

namespace front {

namespace ads = driver::house_ads;

bool AdOverlay::showing() const { return services::AdClient::current().showing() != nullptr; }

void AdOverlay::update(engine::Engine& engine) { ads::update(engine); }

void AdOverlay::draw(render::UiRenderer& ui, engine::Engine& engine) const {
    auto& client = services::AdClient::current();
    const auto* ad = client.showing();
    if (!ad) {
        if (client.banner_visible()) {
            auto r = ads::banner_rect();
            ui.rect(r, {0.98f, 0.85f, 0.2f, 1.f}, 0);
            ui.text({r.x, r.y + 70, r.w, 70}, "IRONTAP PRO: lift more, tap faster", 44, {0.15f, 0.1f, 0.05f, 1});
            ui.text({r.x, r.y + 15, r.w, 50}, "ad", 30, {0.4f, 0.3f, 0.1f, 1});
        }
        return;
    }
    const double t = ads::shown_for(*ad, engine);
    engine::UiRect screen{0, 0, engine::Canvas::WIDTH, engine::Canvas::HEIGHT};
    ui.rect(screen, {0.06f, 0.05f, 0.12f, 0.97f}, 0);
    bool rewarded = ad->kind == services::AdKind::rewarded;
    // A house ad: a big barbell and a slogan.
    float pulse = 0.5f + 0.5f * float(std::sin(t * 4.0));
    ui.rect({190, 900, 700, 60}, {0.8f, 0.8f, 0.85f, 1}, 30);
    // The pulse swings between 0 and 1, so the plates' green moves between 0.3 and 0.5.
    ui.rect({150, 780, 110, 300}, {0.9f, 0.3f + 0.2f * pulse, 0.2f, 1}, 30);
    ui.rect({820, 780, 110, 300}, {0.9f, 0.3f + 0.2f * pulse, 0.2f, 1}, 30);
    ui.text({0, 1250, engine::Canvas::WIDTH, 120}, rewarded ? "WATCH TO DOUBLE" : "GET STRONGER", 84, {1, 1, 1, 1});
    ui.text({0, 1150, engine::Canvas::WIDTH, 80}, "irontap house ad", 44, {0.7f, 0.7f, 0.8f, 1});
    std::string status;
    if (rewarded) {
        // Rounding up makes 2.3 s left read as 3. The floor of 1 below avoids "0 s" when the time
        // is up but the reward is not yet marked as earned.
        int left = int(std::ceil(ads::REWARD_AFTER - t));
        status =
            ad->reward_earned ? "reward earned! close the ad" : "reward in " + std::to_string(std::max(left, 1)) + " s";
    } else if (t < ads::CLOSE_AFTER) {
        status = "you can close this in " + std::to_string(int(std::ceil(ads::CLOSE_AFTER - t))) + " s";
    }
    ui.text({0, 560, engine::Canvas::WIDTH, 80}, status, 52, {1, 0.9f, 0.4f, 1});
    if (rewarded) {
        // Capped at 1 so that the bar stops at its full 800 units if the ad stays open longer.
        float k = float(std::min(t / ads::REWARD_AFTER, 1.0));
        ui.rect({140, 480, 800, 30}, {1, 1, 1, 0.2f}, 15);
        ui.rect({140, 480, 800 * k, 30}, {0.3f, 0.9f, 0.4f, 1}, 15);
    }
    // The test and the rectangle both come from house_ads, so timing and placement are changed
    // there, not here.
    if (ads::can_close(*ad, engine)) {
        auto c = ads::close_rect();
        ui.rect(c, {1, 1, 1, 0.9f}, 65, render::QuadMode::disc);
        ui.text(c, "X", 70, {0.1f, 0.1f, 0.1f, 1});
    }
}

}  // namespace front
