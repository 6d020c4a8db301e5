// The in-house ad client: its timing task, the ad objects, the ad on screen and the record.
#include "services/ad_client.h"
#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include "engine/engine.h"
#include "engine/log.h"
#include "services/game_services.h"

namespace services {

namespace {
// The game clock counts whole frames; a deadline met to within this counts as met.
constexpr double TIME_EPSILON = 1e-6;
}  // namespace

const char* ad_kind_name(AdKind kind) {
    switch (kind) {
        case AdKind::banner: return "banner";
        case AdKind::interstitial: return "interstitial";
        case AdKind::rewarded: return "rewarded";
    }
    return "?";
}

std::optional<AdReport> parse_ad_report(std::string_view text) {
    if (text == "reward") return AdReport::reward;
    if (text == "close") return AdReport::close;
    return std::nullopt;
}

std::optional<AdFill> parse_ad_fill(std::string_view text) {
    if (text == "ready") return AdFill::ready;
    if (text == "none") return AdFill::none;
    if (text == "auto") return AdFill::automatic;
    return std::nullopt;
}

// --- ad objects ---------------------------------------------------------------------------------

void BannerAd::load() {
    load_asked_ = true;
    if (client_->initialised_) client_->fill_requests();
}

void InterstitialAd::load() {
    load_asked_ = true;
    if (client_->initialised_) client_->fill_requests();
}

bool InterstitialAd::is_ready() const { return ready_; }

void InterstitialAd::show(std::optional<std::string> placement) {
    if (!ready_) {
        engine::log_warn("ADS: an interstitial that is not ready was asked to show; nothing shows");
        return;
    }
    if (client_->showing_) {
        engine::log_warn("ADS: an interstitial was asked to show over the ad on screen; nothing shows");
        return;
    }
    ready_ = false;  // used up; the next one needs a load
    client_->show(AdKind::interstitial, std::move(placement), this);
}

// --- the client ---------------------------------------------------------------------------------

namespace {
// The clients alive, for a queued pump to find its own: the pump's task holds only its generation,
// which keeps it small enough for std::function to store without an allocation every frame.
// Per thread: a game's tasks run on the thread that runs its frames.
std::vector<AdClient*>& live_clients() {
    thread_local std::vector<AdClient*> all;
    return all;
}
// Unique across clients, so a task never pumps another client made at the same address.
std::atomic<std::uint64_t> last_generation{0};
}  // namespace

AdClient::AdClient() { live_clients().push_back(this); }
AdClient::~AdClient() { std::erase(live_clients(), this); }

void AdClient::post_pump(std::uint64_t generation) {
    auto* e = engine::Engine::current();
    if (!e) return;
    e->post([generation] {
        for (AdClient* c : live_clients())
            if (c->pump_generation_ == generation) return c->pump(generation);
    });
}

AdClient& AdClient::current() { return game_services().ads; }

// Input arrives between frames, after the task phase of the frame before: it belongs to the next
// frame, as the headless script numbers it, and to that frame's clock (one frame time on). Anything
// inside a frame belongs to that frame.
bool AdClient::between_frames() const {
    auto* e = engine::Engine::current();
    return e && e->time().frame == last_pumped_frame_;
}

double AdClient::now() const {
    auto* e = engine::Engine::current();
    if (!e) return 0.0;
    return e->time().clock + (between_frames() ? double(e->time().delta) : 0.0);
}

std::int64_t AdClient::event_frame() const {
    auto* e = engine::Engine::current();
    if (!e) return 0;
    return e->time().frame + (between_frames() ? 1 : 0);
}

void AdClient::init(const std::string& /*app_key*/, const std::string& /*user_id*/, std::vector<AdFormat> formats) {
    // The house client serves its own ads: the key and the user are not needed past this point,
    // and are kept nowhere.
    if (!consent_) engine::log_warn("ADS: initialised before the consent was passed; treated as no consent");
    initialising_ = true;
    initialised_ = false;
    init_at_ = now();
    rewarded_format_ = std::find(formats.begin(), formats.end(), AdFormat::rewarded_video) != formats.end();
    engine::log_info("ADS: initialising (consent {})", consent_.value_or(false) ? "given" : "not given");
    start_pump();
}

void AdClient::start_pump() {
    if (!engine::Engine::current()) return;
    pump_generation_ = ++last_generation;
    post_pump(pump_generation_);
}

void AdClient::pump(std::uint64_t generation) {
    if (generation != pump_generation_) return;
    update();
    auto* e = engine::Engine::current();
    if (!e || generation != pump_generation_) return;
    last_pumped_frame_ = e->time().frame;
    post_pump(generation);
}

void AdClient::update() {
    if (initialising_ && now() + TIME_EPSILON >= init_at_ + INIT_DELAY) become_initialised();
    if (showing_ && fill_ == AdFill::automatic && now() + TIME_EPSILON >= showing_->since + AUTO_END) {
        if (showing_->kind == AdKind::rewarded && !showing_->reward_earned) earn_reward();
        if (showing_) close_showing();  // a reward subscriber may have closed it already
    }
}

void AdClient::become_initialised() {
    initialising_ = false;
    initialised_ = true;
    engine::log_info("ADS: initialised");
    fill_requests();
    initialised.raise();
}

// Loads asked for are answered at once once initialised: the house ads are always at hand.
void AdClient::fill_requests() {
    for (auto& b : banners_)
        if (b->load_asked_ && !b->loaded_) {
            b->loaded_ = true;
            if (b->options_.display_when_loaded && !b->visible_) {
                b->visible_ = true;
                record(AdKind::banner, b->options_.placement, "shown");
            }
        }
    for (auto& i : interstitials_)
        if (i->load_asked_) {
            i->load_asked_ = false;
            i->ready_ = fills();
        }
}

void AdClient::on_application_pause(bool paused) { pause_notices_.push_back(paused); }

BannerAd& AdClient::create_banner(const std::string& /*ad_unit_id*/, BannerOptions options) {
    banners_.push_back(std::unique_ptr<BannerAd>(new BannerAd(*this, std::move(options))));
    return *banners_.back();
}

InterstitialAd& AdClient::create_interstitial(const std::string& /*ad_unit_id*/) {
    interstitials_.push_back(std::unique_ptr<InterstitialAd>(new InterstitialAd(*this)));
    return *interstitials_.back();
}

bool AdClient::is_rewarded_video_available() const {
    if (!initialised_ || !rewarded_format_ || !fills()) return false;
    return !(showing_ && showing_->kind == AdKind::rewarded);
}

void AdClient::show_rewarded_video(const std::string& placement) {
    if (!is_rewarded_video_available()) {
        engine::log_warn("ADS: no rewarded video is available for \"{}\"; nothing shows", placement);
        return;
    }
    if (showing_) {
        engine::log_warn("ADS: a rewarded video was asked to show over the ad on screen; nothing shows");
        return;
    }
    show(AdKind::rewarded, placement, nullptr);
}

void AdClient::show(AdKind kind, std::optional<std::string> placement, InterstitialAd* source) {
    showing_ = ShowingAd{kind, std::move(placement), now(), event_frame(), false};
    showing_source_ = source;
    record(kind, showing_->placement, "shown");
}

void AdClient::report(AdReport event) {
    if (!showing_) {
        engine::log_warn("ADS: no ad is showing; \"{}\" is ignored", event == AdReport::reward ? "reward" : "close");
        return;
    }
    if (event == AdReport::reward) {
        if (showing_->kind != AdKind::rewarded)
            engine::log_warn("ADS: the {} on screen has no reward; \"reward\" is ignored",
                             ad_kind_name(showing_->kind));
        else if (showing_->reward_earned)
            engine::log_warn("ADS: the reward of the ad on screen was already earned; \"reward\" is ignored");
        else earn_reward();
    } else {
        close_showing();
    }
}

void AdClient::earn_reward() {
    showing_->reward_earned = true;
    record(AdKind::rewarded, showing_->placement, "rewarded");
    AdInfo info{AdKind::rewarded, showing_->placement};
    rewarded.raise(showing_->placement.value_or(""), info);
}

void AdClient::close_showing() {
    // The state is settled before anyone hears of it: a subscriber may show the next ad at once.
    AdInfo info{showing_->kind, showing_->placement};
    InterstitialAd* source = showing_source_;
    showing_.reset();
    showing_source_ = nullptr;
    record(info.kind, info.placement, "closed");
    if (info.kind == AdKind::interstitial && source) source->closed.raise(info);
    else if (info.kind == AdKind::rewarded) rewarded_closed.raise(info);
}

void AdClient::record(AdKind kind, const std::optional<std::string>& placement, const char* outcome) {
    records_.push_back({kind, placement, event_frame(), outcome});
}

bool AdClient::banner_visible() const {
    return std::any_of(banners_.begin(), banners_.end(), [](auto& b) { return b->visible_; });
}

nlohmann::json AdClient::records_json() const {
    nlohmann::json out = nlohmann::json::array();
    for (auto& r : records_) {
        nlohmann::json e;
        e["kind"] = ad_kind_name(r.kind);
        e["placement"] = r.placement ? nlohmann::json(*r.placement) : nlohmann::json(nullptr);
        e["frame"] = r.frame;
        e["outcome"] = r.outcome;
        out.push_back(std::move(e));
    }
    return out;
}

void AdClient::reset() {
    pump_generation_ = ++last_generation;
    fill_ = AdFill::ready;
    consent_.reset();
    initialising_ = initialised_ = false;
    init_at_ = 0.0;
    rewarded_format_ = false;
    pause_notices_.clear();
    showing_.reset();
    showing_source_ = nullptr;
    banners_.clear();
    interstitials_.clear();
    records_.clear();
    initialised = engine::Event{};
    rewarded.clear();
    rewarded_closed.clear();
    last_pumped_frame_ = -1;
}

}  // namespace services
