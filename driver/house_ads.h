// The in-house ads as the player meets them: the banner along the bottom, the interstitial over
// everything with its close button after two seconds, and the rewarded video, a five-second
// countdown that earns its reward at its end and can be closed early (without it). Where they sit
// on the canvas and what a press on them reaches; front/ad_overlay.cpp draws them.
#pragma once
#include <glm/vec2.hpp>
#include "engine/engine.h"
#include "engine/ui.h"
#include "services/ad_client.h"

namespace driver::house_ads {

constexpr double CLOSE_AFTER = 2.0;   // seconds before an interstitial can be closed
constexpr double REWARD_AFTER = 5.0;  // seconds a rewarded video runs

engine::UiRect close_rect();
engine::UiRect banner_rect();

// Seconds the ad has been on screen.
double shown_for(const services::ShowingAd& ad, const engine::Engine& engine);
// Whether its close button is there yet.
bool can_close(const services::ShowingAd& ad, const engine::Engine& engine);

// Whether a rewarded video showing now has run to its end without its reward yet.
bool reward_due(const engine::Engine& engine);
// Once a frame of a front-end that plays the video: a rewarded video watched to its end reports
// its reward. (Headless, the script's `ad` action reports instead.)
void update(engine::Engine& engine);

// What of the ads a press at `p` (canvas units, y up) meets; the ads stand over the game.
enum class Part {
    none,    // no ad there: the game's own screen
    screen,  // a full-screen ad, off its close button: nothing behind it takes the press
    close,   // the full-screen ad's close button
    banner,  // the banner: not the game's, so not a tap
};
Part at(glm::vec2 p, const engine::Engine& engine);

}  // namespace driver::house_ads
