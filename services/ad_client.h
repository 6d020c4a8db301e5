// The in-house ad client: consent, initialisation, the application pause notice, a banner, an
// interstitial and rewarded video, each shown as a full-screen house ad that the player closes.
// Headless, an ad is state: what is showing, since when, its kind and placement; the renderer
// draws it from there and the player's close (or the script's `ad` action) comes in by report().
//
// Timing and events: the client drives itself with a task on the engine's main-loop queue, run once
// every frame in the task phase (nobody has to call update()). Initialisation completes 1 s of game
// time after init(); in `auto` mode a shown ad ends 2 s after it shows. Every event is raised on the
// main thread, either from that task or from report(); show() never raises one itself.
//
// Fill modes (--ads): `ready` keeps an interstitial ready (after each load) and a rewarded video
// available once initialised; `none` never has either (the banner still shows); `auto` is `ready`
// whose ads end by themselves: a rewarded ad earns its reward and closes, any other ad closes.
//
// The application key, ad unit identifiers and user identifier are secrets of the build: the client
// takes them, never logs them and never puts them in what it records.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "engine/event.h"

namespace services {

enum class AdKind { banner, interstitial, rewarded };
const char* ad_kind_name(AdKind kind);  // "banner", "interstitial", "rewarded"

// What the player does to the ad on screen: watches a rewarded one to its end, or dismisses it.
enum class AdReport { reward, close };
std::optional<AdReport> parse_ad_report(std::string_view text);  // "reward", "close"

// What the client is initialised to serve.
enum class AdFormat { banner, interstitial, rewarded_video };

enum class AdFill { ready, none, automatic };
// "ready", "none", "auto"; nullopt for anything else.
std::optional<AdFill> parse_ad_fill(std::string_view text);

// What an event says about its ad.
struct AdInfo {
    AdKind kind;
    std::optional<std::string> placement;  // none for the banner and an interstitial shown without one
};

// Multicast callbacks with arguments, with the rules of engine::Event: raised in subscription
// order; one removed while raising is not called; one added while raising waits for the next.
template <typename... Args>
class AdEvent {
public:
    using Id = std::uint64_t;
    Id add(std::function<void(Args...)> fn) {
        subs_.push_back({++last_id_, std::move(fn)});
        return last_id_;
    }
    void remove(Id id) {
        for (auto& s : subs_)
            if (s.id == id) s.fn = nullptr;
        if (depth_ == 0) compact();
    }
    void raise(Args... args) {
        ++depth_;
        const std::size_t n = subs_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (auto fn = subs_[i].fn) fn(args...);  // a copy: the subscriber may remove itself
        if (--depth_ == 0) compact();
    }
    void clear() {
        for (auto& s : subs_) s.fn = nullptr;
        if (depth_ == 0) compact();
    }

private:
    struct Sub {
        Id id;
        std::function<void(Args...)> fn;
    };
    void compact() {
        std::erase_if(subs_, [](const Sub& s) { return !s.fn; });
    }
    std::vector<Sub> subs_;
    Id last_id_ = 0;
    int depth_ = 0;
};

class AdClient;

// Options of a banner, as the game passes them (the defaults are what it asks for).
struct BannerOptions {
    std::optional<std::string> placement;
    bool display_when_loaded = true;
    bool respect_safe_area = false;
};

// A banner: shown at the bottom of the screen once loaded, when display_when_loaded is set.
class BannerAd {
public:
    void load();
    bool loaded() const { return loaded_; }
    bool visible() const { return visible_; }
    const BannerOptions& options() const { return options_; }

private:
    friend class AdClient;
    BannerAd(AdClient& client, BannerOptions o) : client_(&client), options_(std::move(o)) {}
    AdClient* client_;
    BannerOptions options_;
    bool load_asked_ = false;
    bool loaded_ = false;
    bool visible_ = false;
};

// An interstitial: ready after a load (when the fill allows), used up by show().
class InterstitialAd {
public:
    void load();
    bool is_ready() const;
    // Shows it if ready (with no placement name when none is given); otherwise warns and does nothing.
    void show(std::optional<std::string> placement = std::nullopt);
    // Raised when the player dismisses it.
    AdEvent<const AdInfo&> closed;

private:
    friend class AdClient;
    explicit InterstitialAd(AdClient& client) : client_(&client) {}
    AdClient* client_;
    bool load_asked_ = false;
    bool ready_ = false;
};

// The full-screen ad on screen.
struct ShowingAd {
    AdKind kind;
    std::optional<std::string> placement;
    double since = 0.0;  // game clock of the frame it showed in, seconds
    std::int64_t since_frame = 0;
    bool reward_earned = false;  // a rewarded ad watched to its end
};

// One line of the record kept for the dump.
struct AdRecord {
    AdKind kind;
    std::optional<std::string> placement;
    std::int64_t frame;   // the frame it happened in; input between frames belongs to the next one
    const char* outcome;  // "shown", "closed", "rewarded"
};

class AdClient {
public:
    static constexpr double INIT_DELAY = 1.0;  // seconds of game time from init() to initialised
    static constexpr double AUTO_END = 2.0;    // seconds an ad stays up in `auto` mode

    AdClient();
    ~AdClient();
    AdClient(const AdClient&) = delete;
    AdClient& operator=(const AdClient&) = delete;

    // The process-wide client (the ad manager survives scene loads; so does this).
    static AdClient& current();

    void set_fill(AdFill fill) { fill_ = fill; }
    AdFill fill() const { return fill_; }

    // --- the client's operations ---
    void set_consent(bool consent) { consent_ = consent; }
    std::optional<bool> consent() const { return consent_; }
    // Starts initialising; `initialised` is raised once, INIT_DELAY later. Calling it again starts over.
    void init(const std::string& app_key, const std::string& user_id, std::vector<AdFormat> formats);
    engine::Event initialised;
    bool is_initialised() const { return initialised_; }
    void on_application_pause(bool paused);
    // Every pause notice received, in order (true = paused).
    const std::vector<bool>& pause_notices() const { return pause_notices_; }

    // Owned by the client; valid until reset().
    BannerAd& create_banner(const std::string& ad_unit_id, BannerOptions options = {});
    InterstitialAd& create_interstitial(const std::string& ad_unit_id);

    // Raised with the placement when the player has earned a rewarded ad's reward (before its close).
    AdEvent<const std::string&, const AdInfo&> rewarded;
    AdEvent<const AdInfo&> rewarded_closed;
    bool is_rewarded_video_available() const;
    // Shows a rewarded video for the placement if one is available; otherwise warns.
    void show_rewarded_video(const std::string& placement);

    // --- what the player (or the script) does to the ad on screen ---
    // With no ad showing, or a reward from an ad that has none (or has paid it), warns and
    // changes nothing.
    void report(AdReport event);

    // --- for the renderer, the dump and tests ---
    const ShowingAd* showing() const { return showing_ ? &*showing_ : nullptr; }
    bool banner_visible() const;
    const std::vector<AdRecord>& records() const { return records_; }
    // The records as the dump writes them: [{"kind", "placement", "frame", "outcome"}, ...].
    nlohmann::json records_json() const;

    // One step of the client's timing; run by the client's own main-loop task every frame.
    void update();
    // Back to a client that was never initialised, with no ads, subscribers or records (tests).
    void reset();

private:
    friend class BannerAd;
    friend class InterstitialAd;
    void start_pump();
    static void post_pump(std::uint64_t generation);
    void pump(std::uint64_t generation);
    void become_initialised();
    void fill_requests();
    bool fills() const { return fill_ != AdFill::none; }
    void show(AdKind kind, std::optional<std::string> placement, InterstitialAd* source);
    void earn_reward();
    void close_showing();
    void record(AdKind kind, const std::optional<std::string>& placement, const char* outcome);
    bool between_frames() const;
    std::int64_t event_frame() const;  // the frame an event belongs to
    double now() const;                // ...and its game clock

    AdFill fill_ = AdFill::ready;
    std::optional<bool> consent_;
    bool initialising_ = false;
    bool initialised_ = false;
    double init_at_ = 0.0;
    bool rewarded_format_ = false;
    std::vector<bool> pause_notices_;
    std::vector<std::unique_ptr<BannerAd>> banners_;
    std::vector<std::unique_ptr<InterstitialAd>> interstitials_;
    std::optional<ShowingAd> showing_;
    InterstitialAd* showing_source_ = nullptr;
    std::vector<AdRecord> records_;
    std::uint64_t pump_generation_ = 0;  // a restarted pump retires the old task
    std::int64_t last_pumped_frame_ = -1;
};

}  // namespace services
