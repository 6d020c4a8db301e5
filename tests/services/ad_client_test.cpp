// The in-house ad client: initialisation delay, the fill modes, rewarded and interstitial flows,
// reports from the player or the script, the record for the dump, and that secrets stay secret.
#include <gtest/gtest.h>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <nlohmann/json.hpp>
#include "engine/engine.h"
#include "engine/log.h"
#include "services/ad_client.h"

using services::AdClient;
using services::AdFill;
using services::AdFormat;
using services::AdKind;
using services::AdReport;

namespace {

// Steps the ad client frame by frame at 30 frames to the game second, so each delay below is a
// frame count: 30 frames for initialisation, 60 for an ad in auto mode. Most tests begin with
// start(), which sets the fill, adds a component whose start hook calls init and runs just past
// initialisation. They then act as the player through show calls and report(). Results are read
// back from the events, showing(), the records and the warnings in the captured log.
constexpr double DT = 1.0 / 30;

// Starts the client from a start hook, inside a frame, as the ad manager does; once initialised it
// keeps a banner and loads an interstitial.
struct ad_starter : engine::Component {
    // Set after add_component returns, which works because the start hook runs only in the next
    // frame. It must be set before that frame, as on_start dereferences it.
    AdClient* client = nullptr;
    std::vector<AdFormat> formats{AdFormat::rewarded_video};
    // Stays null until the initialised event has run, so a test can tell from it that
    // initialisation happened. It points at an ad the client hands out by reference; the component
    // doesn't own it.
    services::InterstitialAd* interstitial = nullptr;
    int initialised = 0;
    void on_start() override {
        client->set_consent(true);
        // Subscribed before init so that the event can't be missed. The handler captures this
        // component, which therefore has to be alive when the client raises it.
        client->initialised.add([this] {
            ++initialised;
            client->create_banner("bannerunit000001").load();
            interstitial = &client->create_interstitial("interunit0000001");
            interstitial->load();
        });
        client->init("appkey001", "demo-user-001", formats);
    }
};

class AdClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The captured log is shared by the tests of the process. Without clearing it, the exact
        // counts from warnings_with would include warnings of an earlier test.
        engine::clear_captured_log();
        engine.make_test_scene();
    }
    // Frames 0..29 then 30: initialised in frame 30 (1 s after the start hook of frame 0).
    ad_starter& start(AdFill fill, std::vector<AdFormat> formats = {AdFormat::rewarded_video}) {
        // The fill is chosen before the frames run, because the interstitial is loaded inside the
        // initialised event and its readiness depends on the mode in force then.
        client.set_fill(fill);
        auto* s = engine.scene()->create("ads")->add_component<ad_starter>();
        s->client = &client;
        s->formats = std::move(formats);
        frames(31);
        return *s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(DT);
    }
    // The last frame that ran, not the next one: 30 after start(). Something done between frames
    // is recorded under frame() + 1.
    std::int64_t frame() const { return engine.time().frame; }
    static int warnings_with(const std::string& part) {
        int n = 0;
        // Each comparison adds 0 or 1. Both the level and the text must match, so the same words
        // logged as an error don't count.
        for (auto& e : engine::captured_log()) n += e.level == "warning" && e.message.find(part) != std::string::npos;
        return n;
    }
    engine::Engine engine;
    // A client of the test's own rather than the shared AdClient::current().
    AdClient client;
};

}  // namespace

TEST_F(AdClientTest, InitialisesOneSecondOfGameTimeAfterInit) {
    client.set_fill(AdFill::ready);
    auto* s = engine.scene()->create("ads")->add_component<ad_starter>();
    s->client = &client;
    // The start hook runs in frame 0, so by frame 29 only 29/30 of a second has passed. Frame 30
    // is the first to reach the full second.
    frames(30);  // frames 0..29
    EXPECT_FALSE(client.is_initialised());
    EXPECT_FALSE(client.is_rewarded_video_available());
    EXPECT_EQ(s->initialised, 0);
    frames(1);  // frame 30
    EXPECT_TRUE(client.is_initialised());
    EXPECT_EQ(s->initialised, 1);
    // Three more seconds, time enough for a delay that wrongly repeats to raise the event again.
    frames(90);
    EXPECT_EQ(s->initialised, 1);  // once
    EXPECT_EQ(client.consent(), true);
}

// Runs the same start for each pairing of fill mode and initialised formats. The last case shows
// that the two ad kinds are separate: an ad fill with no rewarded format still gives a ready
// interstitial.
TEST_F(AdClientTest, FillModesDecideWhatIsAvailable) {
    const struct {
        AdFill fill;
        std::vector<AdFormat> formats;
        bool interstitial, rewarded;
    } cases[] = {
        {AdFill::ready, {AdFormat::rewarded_video}, true, true},
        {AdFill::automatic, {AdFormat::rewarded_video}, true, true},
        {AdFill::none, {AdFormat::rewarded_video}, false, false},
        {AdFill::ready, {}, true, false},  // not initialised for rewarded video
    };
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.fill));
        // The client is a member and lives through the whole loop, so it has to be reset before
        // each case or it would still be initialised from the one before.
        client.reset();
        engine.make_test_scene();
        ad_starter& s = start(c.fill, c.formats);
        // Fails here if the initialised event never came, before the pointer is dereferenced
        // below.
        ASSERT_NE(s.interstitial, nullptr);
        EXPECT_EQ(s.interstitial->is_ready(), c.interstitial);
        EXPECT_EQ(client.is_rewarded_video_available(), c.rewarded);
        EXPECT_TRUE(client.banner_visible());  // the banner shows in every mode
        // Ten seconds of game time, well beyond the two after which auto mode ends an ad.
        // Readiness must not change by time alone.
        frames(300);
        EXPECT_EQ(s.interstitial->is_ready(), c.interstitial);  // and stays so while nothing shows
    }
    EXPECT_EQ(services::parse_ad_fill("auto"), AdFill::automatic);
    // An unknown word gives no value rather than falling back to a mode.
    EXPECT_EQ(services::parse_ad_fill("sometimes"), std::nullopt);
}

TEST_F(AdClientTest, ARewardedAdWatchedToItsEndRewardsBeforeItCloses) {
    start(AdFill::ready);
    // One list for both events, so the comparison at the end checks their order as well as their
    // number.
    std::vector<std::string> events;
    client.rewarded.add([&](const std::string& placement, const services::AdInfo& info) {
        events.push_back("reward " + placement);
        EXPECT_EQ(info.kind, AdKind::rewarded);
    });
    client.rewarded_closed.add([&](const services::AdInfo& info) { events.push_back("closed " + *info.placement); });

    client.show_rewarded_video("challenge_double");
    EXPECT_TRUE(events.empty());  // showing raises nothing
    // An assertion rather than an expectation, since the next lines dereference the result.
    ASSERT_NE(client.showing(), nullptr);
    EXPECT_EQ(client.showing()->kind, AdKind::rewarded);
    EXPECT_EQ(client.showing()->placement, "challenge_double");
    EXPECT_FALSE(client.is_rewarded_video_available());
    // More than three seconds. In ready mode the ad stays up until it is reported closed, whereas
    // auto mode would have ended it after two.
    frames(100);
    client.report(AdReport::reward);
    // The second reward of the same ad only logs a warning; the event list below holds a single
    // reward.
    client.report(AdReport::reward);  // once only
    client.report(AdReport::close);
    EXPECT_EQ(events, (std::vector<std::string>{"reward challenge_double", "closed challenge_double"}));
    EXPECT_EQ(client.showing(), nullptr);
    EXPECT_TRUE(client.is_rewarded_video_available());  // the client keeps one at hand
    EXPECT_EQ(warnings_with("already earned"), 1);
}

TEST_F(AdClientTest, ARewardedAdClosedEarlyClosesWithoutAReward) {
    start(AdFill::ready);
    int rewards = 0, closes = 0;
    client.rewarded.add([&](const std::string&, const services::AdInfo&) { ++rewards; });
    client.rewarded_closed.add([&](const services::AdInfo&) { ++closes; });
    client.show_rewarded_video("challenge_double");
    // The video is still showing here, and no reward has been reported when the close comes.
    frames(10);
    client.report(AdReport::close);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closes, 1);
}

// Checks that a close handler may call back into the client. The first report of a close runs the
// handler, which loads and shows a second ad before report() returns; the second close finds
// closes at 2 and shows nothing more.
TEST_F(AdClientTest, AnInterstitialIsUsedUpByShowingAndReadyAgainAfterALoad) {
    ad_starter& s = start(AdFill::ready);
    services::InterstitialAd& ad = *s.interstitial;
    int closes = 0;
    // The manager's pattern: on close, load the next one and show it at once; the state must
    // already be settled when the event comes.
    ad.closed.add([&](const services::AdInfo& info) {
        EXPECT_EQ(info.kind, AdKind::interstitial);
        // Only the first close shows another ad. Without the limit each close would put up a new
        // one and the test could not reach an empty screen.
        if (++closes == 1) {
            EXPECT_EQ(client.showing(), nullptr);
            ad.load();
            // In ready mode a load is complete as soon as it returns. A failed assertion here
            // leaves only the handler, not the test.
            ASSERT_TRUE(ad.is_ready());
            ad.show();
        }
    });
    ad.show();
    EXPECT_FALSE(ad.is_ready());
    ASSERT_NE(client.showing(), nullptr);
    // An interstitial is shown without a placement, so this is an empty optional and not an empty
    // string.
    EXPECT_EQ(client.showing()->placement, std::nullopt);
    client.report(AdReport::reward);  // an interstitial has none
    EXPECT_EQ(warnings_with("has no reward"), 1);
    client.report(AdReport::close);
    EXPECT_EQ(closes, 1);
    ASSERT_NE(client.showing(), nullptr);  // the second one, shown from the close event
    client.report(AdReport::close);
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(ad.is_ready());
    ad.show();  // not loaded again: nothing shows
    EXPECT_EQ(client.showing(), nullptr);
    EXPECT_EQ(warnings_with("not ready"), 1);
}

// Covers both kinds in auto mode, where no report() is needed. With the interstitial shown for
// frame 31, frames 31 to 90 keep it up and frame 91 closes it, which is shown_at + 60.
TEST_F(AdClientTest, AutoModeEndsEachAdTwoSecondsAfterItShows) {
    ad_starter& s = start(AdFill::automatic);
    std::vector<std::string> events;
    client.rewarded.add([&](const std::string&, const services::AdInfo&) { events.push_back("reward"); });
    client.rewarded_closed.add([&](const services::AdInfo&) { events.push_back("rewarded closed"); });
    s.interstitial->closed.add([&](const services::AdInfo&) { events.push_back("interstitial closed"); });

    const std::int64_t shown_at = frame() + 1;  // shown between frames: it belongs to the next one
    s.interstitial->show();
    frames(60);  // its own frame and the 59 after it
    EXPECT_NE(client.showing(), nullptr);
    frames(1);
    EXPECT_EQ(client.showing(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial closed"}));
    EXPECT_EQ(client.records().back().frame, shown_at + 60);

    client.show_rewarded_video("challenge_double");
    frames(60);
    EXPECT_EQ(events.size(), 1u);
    frames(1);
    // The automatic end gives the reward first and then the close, the same order as a video the
    // player watches to its end.
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial closed", "reward", "rewarded closed"}));
}

// Two reports come with nothing showing, one before init and one after, so the warning is counted
// twice. The two show calls fail because the fill is none, and neither leaves a record.
TEST_F(AdClientTest, ReportsWithNoAdShowingWarnAndChangeNothing) {
    client.report(AdReport::close);  // before anything
    ad_starter& s = start(AdFill::none);
    client.report(AdReport::reward);
    client.show_rewarded_video("challenge_double");
    s.interstitial->show();
    EXPECT_EQ(client.showing(), nullptr);
    EXPECT_EQ(warnings_with("no ad is showing"), 2);
    EXPECT_EQ(warnings_with("no rewarded video is available"), 1);
    ASSERT_EQ(client.records().size(), 1u);  // the banner only
    EXPECT_EQ(client.records()[0].kind, AdKind::banner);
}

// Traces the frame numbers of a whole session. Several entries may share a frame: the close and
// the next show both fall in 45, and frame 46 holds the end of one video and all of another, which
// closes without a reward.
TEST_F(AdClientTest, TheRecordListsEveryAdInOrderWithItsFrame) {
    ad_starter& s = start(AdFill::ready);  // initialised in frame 30: the banner shows then
    frames(9);                             // frames 31..39
    s.interstitial->show();                // between frames: frame 40, as a script numbers it
    frames(5);
    client.report(AdReport::close);  // frame 45
    client.show_rewarded_video("challenge_double");
    frames(1);
    client.report(AdReport::reward);  // frame 46
    client.report(AdReport::close);
    client.show_rewarded_video("challenge_double");
    client.report(AdReport::close);

    const nlohmann::json want = nlohmann::json::parse(R"([
        {"kind": "banner", "placement": null, "frame": 30, "outcome": "shown"},
        {"kind": "interstitial", "placement": null, "frame": 40, "outcome": "shown"},
        {"kind": "interstitial", "placement": null, "frame": 45, "outcome": "closed"},
        {"kind": "rewarded", "placement": "challenge_double", "frame": 45, "outcome": "shown"},
        {"kind": "rewarded", "placement": "challenge_double", "frame": 46, "outcome": "rewarded"},
        {"kind": "rewarded", "placement": "challenge_double", "frame": 46, "outcome": "closed"},
        {"kind": "rewarded", "placement": "challenge_double", "frame": 46, "outcome": "shown"},
        {"kind": "rewarded", "placement": "challenge_double", "frame": 46, "outcome": "closed"}
    ])");
    EXPECT_EQ(client.records_json(), want);
}

// The notices are kept as a list in order of arrival, not as one current state.
TEST_F(AdClientTest, PauseNoticesArePassedEachTime) {
    start(AdFill::ready);
    client.on_application_pause(true);
    client.on_application_pause(false);
    client.on_application_pause(true);
    EXPECT_EQ(client.pause_notices(), (std::vector<bool>{true, false, true}));
}

namespace {
// Every message of every level, to look for what must never be written.
class AllMessages final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Grows by one line for each message. The test reads it directly once the sink has been taken
    // off the logger.
    std::string text;

protected:
    // The base class holds its mutex around this call. The payload is only a view of the message,
    // so the characters are copied out before returning.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        text.append(msg.payload.begin(), msg.payload.end());
        text += '\n';
    }
    void flush_() override {}
};
}  // namespace

// Takes distinctive strings through initialisation, a banner, an interstitial and a rewarded
// video, then searches all that was logged and recorded for them. Auto mode closes the ads, so the
// closing messages are searched too.
TEST_F(AdClientTest, TheKeyUnitsAndUserNeverReachTheLogOrTheRecord) {
    auto sink = std::make_shared<AllMessages>();
    // Attached before init, so the messages of initialisation and the consent warning are captured
    // as well.
    engine::logger().sinks().push_back(sink);
    client.set_fill(AdFill::automatic);
    client.initialised.add([&] {
        client.create_banner("secretbannerunit").load();
        auto& i = client.create_interstitial("secretinterunit1");
        i.load();
        i.show();
    });
    client.init("secretkey", "secretuser001", {AdFormat::rewarded_video});  // no consent: a warning
    // Covers the second before initialisation and the two seconds of the interstitial, so nothing
    // is showing when the rewarded video is requested.
    frames(200);
    client.show_rewarded_video("challenge_double");
    frames(200);
    // Removes the sink added above, which is still the last one. The logger outlives this test and
    // would otherwise keep feeding it.
    engine::logger().sinks().pop_back();

    // Without this the searches below would pass on an empty text, for instance if the sink had
    // received nothing.
    EXPECT_NE(sink->text.find("ADS:"), std::string::npos);  // the client did speak
    const std::string recorded = client.records_json().dump();
    for (const char* secret : {"secretkey", "secretuser001", "secretbannerunit", "secretinterunit1"}) {
        EXPECT_EQ(sink->text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(recorded.find(secret), std::string::npos) << secret;
    }
}
