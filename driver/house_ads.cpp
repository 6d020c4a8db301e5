/*
 * Works out from the ad client's state and the engine's clock what a press on an ad meets and when
 * a rewarded video reports its reward.
 */
#include "driver/house_ads.h"

namespace driver::house_ads {

engine::UiRect close_rect() { return {900, 1700, 130, 130}; }
engine::UiRect banner_rect() { return {0, 0, engine::Canvas::WIDTH, 150}; }

double shown_for(const services::ShowingAd& ad, const engine::Engine& engine) { return engine.time().clock - ad.since; }

bool can_close(const services::ShowingAd& ad, const engine::Engine& engine) {
    // A rewarded video can be closed at once; another ad at 1.5 seconds cannot, at 2.0 it can.
    return ad.kind == services::AdKind::rewarded || shown_for(ad, engine) >= CLOSE_AFTER;
}

bool reward_due(const engine::Engine& engine) {
    const auto* ad = services::AdClient::current().showing();
    // Once reward_earned is set this turns false, so update stops reporting.
    return ad && ad->kind == services::AdKind::rewarded && !ad->reward_earned && shown_for(*ad, engine) >= REWARD_AFTER;
}

void update(engine::Engine& engine) {
    if (reward_due(engine)) services::AdClient::current().report(services::AdReport::reward);
}

Part at(glm::vec2 p, const engine::Engine& engine) {
    auto& client = services::AdClient::current();
    // A full-screen ad is asked first, so it takes presses over the banner's area too.
    if (const auto* ad = client.showing())
        return can_close(*ad, engine) && close_rect().contains(p.x, p.y) ? Part::close : Part::screen;
    if (client.banner_visible() && banner_rect().contains(p.x, p.y)) return Part::banner;
    return Part::none;
}

}  // namespace driver::house_ads
