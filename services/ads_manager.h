// AdsManager: the game's one contact with the ad client. It passes the player's consent,
// initialises the client, keeps a banner up, shows an interstitial when a challenge starts and a
// rewarded video when the player asks to double a challenge prize, and reports the outcomes back to
// the HUD and game_manager. One manager serves the whole run: its object survives scene loads and a
// later manager removes itself.
//
// The application key, the ad unit ids and the user id are settings of the build
// (BuildSettings: "ads_app_key", "ads_banner_unit", "ads_interstitial_unit", "ads_user_id");
// they are never logged and never dumped.
#pragma once
#include <optional>
#include <string>
#include "engine/component.h"
#include "engine/event.h"
#include "services/ad_client.h"
#include "services/fields.h"

namespace services {

class AdsManager : public engine::Component, public engine::Singleton<AdsManager> {
public:
    static constexpr const char* DOUBLE_PLACEMENT = "challenge_double";

    // The registered manager; none until one is created, again none once it is destroyed.
    static AdsManager* Instance() { return instance(); }

    // --- data model ---
    std::string lastPlacementRequested;        // of the last rewarded video actually shown; never cleared
    BannerAd* bannerAd = nullptr;              // owned by the client; after initialisation only
    std::string bannerAdUnitId;                // a setting
    InterstitialAd* interstitialAd = nullptr;  // owned by the client; after initialisation only
    std::string interstitialAdUnitId;          // a setting
    bool waitingForChallengeCallback = false;  // a shown interstitial's close starts the challenge

    // What the ads tell the game (the HUD and the rules follow; this knows no rule): the
    // interstitial in front of a challenge closed, so the challenge may begin; the "double"
    // video ended, with its reward (true) or closed before it, so the won prize is due.
    engine::Event challenge_interstitial_closed;
    engine::EventOf<bool> double_prize_due;

    // The "double" button: shows the rewarded video for `placement` if one is available.
    bool ShowRewarded(const std::string& placement);
    // The challenge start: shows the interstitial if one is ready; its close begins the challenge.
    bool ShowChallengeInterstitial();
    void InterstitialClose(const AdInfo& info);

    void on_created() override;
    void on_start() override;
    void on_pause(bool paused) override;
    void on_destroy() override;
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

private:
    static const std::string& uniqueUserId();
    static AdClient& client() { return AdClient::current(); }
    bool registered() const { return instance() == this; }

    void SdkInitializationCompletedEvent();
    void LoadBanner();
    void LoadInterstitial();
    void LoadRewarded();
    void RewardedVideoOnAdRewardedEvent(const std::string& placement, const AdInfo& info);
    void RewardedVideoClosed(const AdInfo& info);
    void pay_double(bool rewarded);

    // A "double" video is on screen and its challenge prize is still unpaid: the reward pays the
    // rewarded prize, a close without it the plain one, whichever comes first; never both.
    bool double_prize_pending_ = false;

    engine::Event::Id init_sub_ = 0;
    AdEvent<const AdInfo&>::Id interstitial_closed_sub_ = 0;
    AdEvent<const std::string&, const AdInfo&>::Id rewarded_sub_ = 0;
    AdEvent<const AdInfo&>::Id rewarded_closed_sub_ = 0;

public:
    static constexpr const char* KIND = "AdsManager";
    // Nothing is saved. The ad unit ids are settings of the build and stay out of the dump.
    static constexpr std::tuple FIELDS{
        services::dumped("lastPlacementRequested", &AdsManager::lastPlacementRequested),
        services::dumped("waitingForChallengeCallback", &AdsManager::waitingForChallengeCallback),
    };
};

}  // namespace services
