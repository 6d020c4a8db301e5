// AdsManager in the game scene: the interstitial in front of a challenge, the rewarded "double",
// the close of a video without its reward, one manager per run, consent and the pause notice.
#include <nlohmann/json.hpp>
#include "tests/ui/challenge_fixture.h"

using services::AdFill;
using services::AdKind;
using services::AdReport;
using services::AdsManager;

using Ads = ChallengeScene;

namespace {
void open_and_start(ChallengeScene& t) {
    ASSERT_TRUE(t.click(names::path::CHALLENGE_BUTTON));
    ASSERT_TRUE(t.click(names::path::CHALLENGE_START));
}
}  // namespace

TEST_F(Ads, TheCountdownWaitsForTheInterstitialToClose) {
    until_ads_initialised();
    open_and_start(*this);
    ASSERT_NE(ads().showing(), nullptr);
    EXPECT_EQ(ads().showing()->kind, AdKind::interstitial);
    EXPECT_TRUE(shown(names::CHALLENGE_MENU)) << "the menu stays behind the ad until the challenge begins";
    frames(10);
    EXPECT_FALSE(gm().challenge_mode);
    EXPECT_TRUE(services::Analytics::current().events().empty());
    ads().report(AdReport::close);
    EXPECT_TRUE(gm().challenge_mode);
    EXPECT_TRUE(hud().challenge_mode_lock);
    EXPECT_FALSE(shown(names::CHALLENGE_MENU));
    EXPECT_FALSE(manager().waitingForChallengeCallback);
    EXPECT_TRUE(manager().interstitialAd->is_ready()) << "loaded again for the next challenge";
}

struct AdsNoFill : ChallengeScene {
    AdsNoFill() { fill = AdFill::none; }
};

TEST_F(AdsNoFill, WithNoInterstitialTheChallengeBeginsAtOnce) {
    until_ads_initialised();
    open_and_start(*this);
    EXPECT_EQ(ads().showing(), nullptr);
    EXPECT_TRUE(gm().challenge_mode);
    EXPECT_TRUE(hud().challenge_mode_lock);
}

TEST_F(Ads, DoubleCloseWithOrWithoutTheReward) {
    // A won challenge is paid once: the rewarded prize (2 x P then P) when the reward comes first,
    // the plain P when the video closes without it, and nothing for a reward that comes later.
    struct Case {
        std::vector<const char*> events;
        float cash;
    };
    const Case cases[] = {
        {{"reward", "close"}, 150.f},
        {{"close"}, 50.f},
        {{"close", "late reward"}, 50.f},
    };
    until_ads_initialised();
    for (const auto& c : cases) {
        gm().current_cash = 0.f;
        gm().challenges_completed = 0;
        win();
        ASSERT_TRUE(click("challenge.end.screen/double.btn"));
        EXPECT_FALSE(shown("challenge.end.screen"));
        ASSERT_NE(ads().showing(), nullptr);
        EXPECT_EQ(ads().showing()->placement, "challenge_double");
        EXPECT_EQ(gm().current_cash, 0.f) << "nothing before the video reports";
        for (std::string e : c.events) {
            if (e == "late reward") ads().rewarded.raise("challenge_double", {AdKind::rewarded, "challenge_double"});
            else ads().report(*services::parse_ad_report(e));
        }
        frames(2);
        EXPECT_EQ(gm().current_cash, c.cash) << c.events.size() << " events, first " << c.events[0];
        EXPECT_EQ(manager().lastPlacementRequested, "challenge_double");
    }
}

TEST_F(Ads, ARewardForAnotherPlacementChangesNothing) {
    until_ads_initialised();
    win();
    ads().show_rewarded_video("other_placement");
    ads().report(AdReport::reward);
    ads().report(AdReport::close);
    frames(2);
    EXPECT_EQ(gm().current_cash, 0.f);
    EXPECT_TRUE(shown("challenge.end.screen"));
    EXPECT_EQ(manager().lastPlacementRequested, "");
}

TEST_F(Ads, ALaterManagerRemovesItself) {
    AdsManager* first = &manager();
    auto banners = [&] {
        int n = 0;
        for (auto& r : ads().records()) n += r.kind == AdKind::banner;
        return n;
    };
    // A second one in the same scene...
    scene().create("ads.manager.2")->add_component<AdsManager>();
    frames(1);
    EXPECT_EQ(at("ads.manager.2"), nullptr);
    EXPECT_EQ(AdsManager::Instance(), first);
    until_ads_initialised();
    EXPECT_EQ(banners(), 1);
    // ...and one in a scene loaded later: the first survives the load and keeps serving.
    engine->load_scene_now(content::GAME_SCENE);
    frames(2);
    EXPECT_EQ(AdsManager::Instance(), first);
    int managers = 0;
    for (auto* c : scene().components()) managers += dynamic_cast<AdsManager*>(c) != nullptr;
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(banners(), 1);
    open_and_start(*this);
    ASSERT_NE(ads().showing(), nullptr);
    ads().report(AdReport::close);
    EXPECT_TRUE(gm().challenge_mode) << "the interstitial's close reaches the new scene's HUD";
}

TEST_F(Ads, PauseNoticesReachTheClient) {
    engine->send_pause(true);
    engine->send_pause(false);
    EXPECT_EQ(ads().pause_notices(), (std::vector<bool>{true, false}));
}

// Consent as the gate stores it, passed before the client initialises.
TEST(AdsConsent, OnlyAStoredOnePassesConsent) {
    struct Case {
        int stored;  // -1: nothing stored
        bool consent;
    };
    for (const Case c : {Case{-1, false}, Case{1, true}, Case{2, false}}) {
        auto& client = services::AdClient::current();
        client.reset();
        services::BuildSettings::current() = services::BuildSettings();
        services::BuildSettings::current().set("ads_banner_unit", "bannerunit123456");
        {
            engine::Engine e;
            if (c.stored >= 0) e.prefs().set_int("GDPR", c.stored);
            auto* m = e.make_test_scene().create("ads")->add_component<AdsManager>();
            e.frame(1.0 / 30);
            EXPECT_EQ(client.consent(), c.consent) << c.stored;
            nlohmann::json fields;
            m->write_fields(fields);
            EXPECT_EQ(fields.dump().find("bannerunit123456"), std::string::npos) << "settings stay out of the dump";
        }
        client.reset();
    }
}
