// AdsManager: consent and initialisation, the banner, the challenge interstitial and the rewarded
// "double" video, over the process-wide AdClient. Everything runs on the main loop.
#include "services/ads_manager.h"
#include <nlohmann/json.hpp>
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "services/build_settings.h"
#include "services/consent_manager.h"

namespace services {

const std::string& AdsManager::uniqueUserId() { return BuildSettings::current().get("ads_user_id"); }

// --- lifecycle ---

void AdsManager::on_created() {
    if (instance() && instance() != this) {
        // One manager serves the run; this later one goes and touches nothing.
        scene().destroy(&game_object());
        return;
    }
    register_instance(this);
    if (game_object().parent())
        engine::log_warn("ADS: the ad manager's object is not a root object and will not survive a scene load");
    game_object().keep_on_load = true;
    const auto& settings = BuildSettings::current();
    bannerAdUnitId = settings.get("ads_banner_unit");
    interstitialAdUnitId = settings.get("ads_interstitial_unit");
}

void AdsManager::on_start() {
    if (!registered()) return;  // a later manager, on its way out
    // The rule of the consent gate: accepted exactly when 1 is stored.
    client().set_consent(engine().prefs().get_int(ConsentManager::KEY, 0) == 1);
    client().init(BuildSettings::current().get("ads_app_key"), uniqueUserId(), {AdFormat::rewarded_video});
    init_sub_ = client().initialised.add([this] { SdkInitializationCompletedEvent(); });
}

void AdsManager::on_pause(bool paused) {
    if (registered()) client().on_application_pause(paused);
}

void AdsManager::on_destroy() {
    if (!registered()) return;  // subscribed to nothing
    client().initialised.remove(init_sub_);
    if (interstitialAd) interstitialAd->closed.remove(interstitial_closed_sub_);
    client().rewarded.remove(rewarded_sub_);
    client().rewarded_closed.remove(rewarded_closed_sub_);
}

void AdsManager::write_fields(nlohmann::json& out) const { services::dump_fields(FIELDS, *this, out); }

// --- after a successful initialisation ---

void AdsManager::SdkInitializationCompletedEvent() {
    LoadBanner();
    LoadInterstitial();
    LoadRewarded();
}

void AdsManager::LoadBanner() {
    BannerOptions options;  // default size and position, no placement
    options.display_when_loaded = true;
    options.respect_safe_area = false;
    bannerAd = &client().create_banner(bannerAdUnitId, options);
    bannerAd->load();
}

void AdsManager::LoadInterstitial() {
    if (interstitialAd) interstitialAd->closed.remove(interstitial_closed_sub_);
    interstitialAd = &client().create_interstitial(interstitialAdUnitId);
    interstitial_closed_sub_ = interstitialAd->closed.add([this](const AdInfo& info) { InterstitialClose(info); });
    interstitialAd->load();
}

void AdsManager::LoadRewarded() {
    client().rewarded.remove(rewarded_sub_);
    client().rewarded_closed.remove(rewarded_closed_sub_);
    rewarded_sub_ = client().rewarded.add(
        [this](const std::string& placement, const AdInfo& info) { RewardedVideoOnAdRewardedEvent(placement, info); });
    rewarded_closed_sub_ = client().rewarded_closed.add([this](const AdInfo& info) { RewardedVideoClosed(info); });
}

// --- the challenge interstitial ---

bool AdsManager::ShowChallengeInterstitial() {
    // An ad already on screen cannot be covered: the challenge then starts without one.
    const bool ready = interstitialAd && interstitialAd->is_ready() && !client().showing();
    if (ready) {
        interstitialAd->show();
        waitingForChallengeCallback = true;
    }
    return ready;
}

void AdsManager::InterstitialClose(const AdInfo&) {
    if (interstitialAd) interstitialAd->load();
    if (!waitingForChallengeCallback) return;
    waitingForChallengeCallback = false;
    if (!challenge_interstitial_closed.count()) engine::warn_missing_once("hud_manager");
    challenge_interstitial_closed.raise();
}

// --- the rewarded "double" video ---

bool AdsManager::ShowRewarded(const std::string& placement) {
    const bool available = client().is_rewarded_video_available() && !client().showing();
    if (available) {
        lastPlacementRequested = placement;
        double_prize_pending_ = placement == DOUBLE_PLACEMENT;
        client().show_rewarded_video(placement);
    }
    return available;
}

void AdsManager::RewardedVideoOnAdRewardedEvent(const std::string& placement, const AdInfo&) {
    if (placement == lastPlacementRequested && placement == DOUBLE_PLACEMENT) pay_double(true);
}

// Closed before the reward was earned: the player still gets the plain prize of the won challenge
// (the reward, when earned, is reported before the close and has paid already).
void AdsManager::RewardedVideoClosed(const AdInfo& info) {
    if (info.placement && *info.placement == lastPlacementRequested && *info.placement == DOUBLE_PLACEMENT)
        pay_double(false);
}

void AdsManager::pay_double(bool rewarded) {
    if (!double_prize_pending_) return;  // this challenge is paid already
    double_prize_pending_ = false;
    if (!double_prize_due.count()) engine::warn_missing_once("game_manager");
    double_prize_due.raise(rewarded);
}

}  // namespace services
