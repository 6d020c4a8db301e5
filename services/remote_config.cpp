/*
 * Lays remotely supplied numbers over the declared defaults. set_defaults_async comes first: it
 * installs the defaults and the check, then reloads the last activated values. fetch_async only
 * fills fetched_; get_value sees nothing of it until activate_async has filtered it into active_
 * and stored it for the next run. An http(s) source is fetched by a worker thread, or by the
 * browser in a web build, while other sources finish within the call. status_ hands the result to
 * the main loop, and in_flight_mutex_ guards the pointer through which cancel reaches a running
 * request.
 */
#include "services/remote_config.h"
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "services/build_settings.h"
#include "services/game_services.h"
#ifdef __EMSCRIPTEN__
#include "services/browser_fetch.h"
#else
#include <httplib.h>
#endif

namespace services {
namespace {

constexpr const char* CACHE_FILE = "remote_config.json";
constexpr double TIMEOUT_SECONDS = 5;                // for one read or write, within the deadline
constexpr std::size_t MAX_DOCUMENT_BYTES = 1 << 20;  // a tuning document is a few hundred bytes

// Atomic, because the worker reads it in fetch_from while another thread may set it. There is one
// value for the whole process, not one per game.
std::atomic<double>& deadline() {
    static std::atomic<double> d{RemoteConfig::DEFAULT_DEADLINE_SECONDS};
    return d;
}

bool is_http(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

// The address without path, query or credentials: what may appear in the log.
std::string loggable_origin(const std::string& url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return "the configured address";
    auto host_start = scheme_end + 3;
    auto host_end = url.find_first_of("/?#", host_start);
    std::string host =
        url.substr(host_start, host_end == std::string::npos ? std::string::npos : host_end - host_start);
    // The last '@' is taken, so a password that itself holds one isn't left partly in the log:
    // u:p@q@h:80 becomes h:80.
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    return url.substr(0, host_start) + host;
}

std::filesystem::path cache_path() {
    auto* e = engine::Engine::current();
    // An empty path means there is nowhere to keep a cache: load_activated then leaves active_
    // empty, and activate_async skips the write.
    if (!e || e->data_dir().empty()) return {};
    return e->data_dir() / CACHE_FILE;
}

std::optional<ConfigValue> value_of(const nlohmann::json& v) {
    if (v.is_number_integer()) return ConfigValue::of_int(v.get<std::int64_t>());
    if (v.is_number_unsigned()) return ConfigValue::of_double(v.get<double>());
    if (v.is_number_float()) return ConfigValue::of_double(v.get<double>());
    // A boolean, text, null, list or object gives nothing, and parse_document then drops that key
    // alone.
    return std::nullopt;
}

}  // namespace

// The fetch in flight, for the watchdog and for cancel(): httplib's timeouts are per read, so a
// server that drips a byte every few seconds keeps a plain Get going for ever; stop() ends it.
struct RemoteConfig::InFlight {
    // Guards done and cancelled; cv wakes the watchdog when either changes. Where in_flight_mutex_
    // is needed too, it is taken first.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool cancelled = false;
};

const char* status_name(LastFetchStatus s) {
    switch (s) {
        case LastFetchStatus::Success: return "Success";
        case LastFetchStatus::Failure: return "Failure";
        case LastFetchStatus::Pending: return "Pending";
    }
    return "Failure";
}

ConfigValue ConfigValue::of_double(double d) {
    ConfigValue v;
    v.is_int_ = false;
    v.d_ = d;
    return v;
}

ConfigValue ConfigValue::of_int(std::int64_t i) {
    ConfigValue v;
    v.i_ = i;
    return v;
}

double ConfigValue::double_value() const { return is_int_ ? double(i_) : d_; }

std::int64_t ConfigValue::long_value() const {
    // A double is cut toward zero, 2.9 to 2 and -2.9 to -2. The upper test is >= because 2^63 is
    // one more than the largest int64, while -2^63 itself still fits.
    if (is_int_) return i_;
    // Converting a double outside the range of int64 is undefined behaviour.
    if (!std::isfinite(d_) || d_ >= 9223372036854775808.0 || d_ < -9223372036854775808.0) return 0;
    return std::int64_t(d_);
}

std::string ConfigValue::text() const {
    if (is_int_) return std::to_string(i_);
    char buf[32];
    // Seventeen significant digits tell any two doubles apart, so different values get different
    // warning keys in usable; 0.1 prints as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", d_);
    return buf;
}

RemoteConfig& RemoteConfig::current() { return game_services().remote; }

RemoteConfig::~RemoteConfig() {
    // The worker uses this object, and destroying a thread that is still joinable ends the
    // program, so the request is stopped and then joined.
    cancel();
    wait_idle();
}

void RemoteConfig::wait_idle() {
    // When the game quits, the request is cut short; otherwise the join waits until the worker has
    // finished, at worst for about the deadline.
    if (auto* e = engine::Engine::current(); e && e->quitting()) cancel();
    if (worker_.joinable()) worker_.join();
}

void RemoteConfig::cancel() {
    std::lock_guard lock(in_flight_mutex_);
    // Covers a worker that has started but not yet set in_flight_: fetch_from copies this flag
    // into its own record. With no worker there is nothing to stop, and the flag becomes false.
    cancel_requested_ = worker_.joinable();
    if (!in_flight_) return;
    {
        std::lock_guard l(in_flight_->m);
        in_flight_->cancelled = true;
    }
    // in_flight_mutex_ is still held here. fetch_from must take it to clear the pointer before its
    // InFlight goes out of scope, so the record can't vanish under this call.
    in_flight_->cv.notify_all();
}

void RemoteConfig::set_deadline_seconds(double seconds) {
    // Zero, a negative number and NaN all fail the comparison and select the default.
    deadline() = seconds > 0 ? seconds : DEFAULT_DEADLINE_SECONDS;
}
double RemoteConfig::deadline_seconds() { return deadline(); }

void RemoteConfig::set_source_override(std::string source) {
    game_services().remote_source_override = std::move(source);
}

Task RemoteConfig::set_defaults_async(std::map<std::string, DefaultValue> defaults, ValueCheck check) {
    defaults_ = std::move(defaults);
    check_ = std::move(check);
    // Must follow the two assignments: usable, which filters the stored values, consults both
    // defaults_ and check_.
    load_activated();
    return Task::done(true);
}

void RemoteConfig::load_activated() {
    // Cleared first, so that every early return below leaves the declared defaults in force.
    active_.clear();
    auto path = cache_path();
    if (path.empty()) return;
    std::string why;
    auto text = engine::read_file(path, MAX_DOCUMENT_BYTES, &why);
    if (!text && why.empty()) return;  // first run, or nothing was ever activated
    // A file that exists but can't be read is treated like a malformed one, as both end with ok
    // false.
    Fetched f = text ? parse_document(*text, "the stored remote values") : Fetched{};
    if (!f.ok) {
        auto to = engine::move_aside(path, std::to_string(engine::DateTime::real_now().ms));
        engine::log_warn("CONFIG: the stored remote values are damaged and were moved aside{}; using the defaults",
                         to.empty() ? "" : " to " + to.filename().string());
        return;
    }
    // Filtered again on loading, since the declared names or the check may have changed since the
    // values were stored.
    active_ = usable(f.values, "the stored remote values");
}

std::map<std::string, ConfigValue> RemoteConfig::usable(const std::map<std::string, ConfigValue>& values,
                                                        const std::string& origin) const {
    std::map<std::string, ConfigValue> out;
    for (auto& [k, v] : values) {
        // Remote values may only override names that are declared.
        if (!defaults_.count(k)) {
            engine::log_warn("CONFIG: unknown key \"{}\" in {} is ignored", k, origin);
            continue;
        }
        // The check answers with what the value must be, and "" means accepted. A refused key is
        // left out of the result, so get_value falls through to its default.
        const std::string broken = check_ ? check_(k, v.double_value()) : "";
        if (broken.empty()) {
            out[k] = v;
            continue;
        }
        // The key includes the value, so the same bad value warns once over repeated fetches,
        // while a different one warns anew.
        engine::warn_once("config.refused." + k + "=" + v.text(),
                          "CONFIG: \"{}\" = {} in {} is not used: it must be {}; its default stays", k, v.text(),
                          origin, broken);
    }
    return out;
}

RemoteConfig::Fetched RemoteConfig::parse_document(const std::string& text, const std::string& origin) {
    Fetched out;
    nlohmann::json doc;
    // A malformed document fails as a whole, but a bad entry costs only itself: {"a": 1, "b": "x"}
    // succeeds with a alone.
    if (!engine::parse_json_limited(text, doc).empty() || !doc.is_object()) {
        engine::log_error("CONFIG: {} is not a JSON object of key -> number", origin);
        return out;
    }
    for (auto& [key, v] : doc.items()) {
        auto value = value_of(v);
        if (!value) {
            engine::log_warn("CONFIG: \"{}\" from {} is not a number and is ignored", key, origin);
            continue;
        }
        out.values[key] = *value;
    }
    out.ok = true;
    return out;
}

RemoteConfig::Fetched RemoteConfig::fetch_from(const std::string& source) {
    // Success with no values: a following activate_async empties active_ and stores an empty
    // object, so values from an earlier source stop applying.
    if (source.empty()) return Fetched{true, {}};  // no remote tuning configured
    if (source == "fail") {
        engine::log_warn("CONFIG: fetch made to fail on request");
        return Fetched{};
    }
    if (!is_http(source)) {
        std::string why;
        auto text = engine::read_file(source, MAX_DOCUMENT_BYTES, &why);
        if (!text) {
            engine::log_error("CONFIG: cannot read the remote values file {}{}", source,
                              why.empty() ? "" : " (" + why + ")");
            return Fetched{};
        }
        return parse_document(*text, source);
    }
#ifdef __EMSCRIPTEN__
    engine::log_error("CONFIG: an http(s) address is fetched by the browser, not here");
    return Fetched{};
#else
    const std::string origin = loggable_origin(source);
    // The search begins after "://" so that the scheme's own slashes aren't taken for the path.
    // With host/a/b after the scheme, the client gets scheme and host, and path is /a/b.
    auto path_start = source.find('/', source.find("://") + 3);
    std::string path = path_start == std::string::npos ? "/" : source.substr(path_start);
    httplib::Client cli(source.substr(0, path_start));
    if (!cli.is_valid()) {
        engine::log_error("CONFIG: the remote address {} is not usable", origin);
        return Fetched{};
    }
    const double limit = deadline();
    // A deadline of 2 s gives 2000 ms per step; one of 30 s still gives 5000 ms, and the watchdog
    // enforces the total.
    const auto per_step = std::chrono::milliseconds(std::llround(std::min(TIMEOUT_SECONDS, limit) * 1000.0));
    cli.set_connection_timeout(per_step);
    cli.set_read_timeout(per_step);
    cli.set_write_timeout(per_step);

    InFlight watch;
    {
        std::lock_guard lock(in_flight_mutex_);
        in_flight_ = &watch;
        // Done under the same lock as setting the pointer, so a cancel arriving earlier is seen
        // here and a later one finds the record.
        watch.cancelled = cancel_requested_;
    }
    // Written by the watchdog only, and read after dog.join(), so they need no lock.
    bool timed_out = false, cancelled = false;
    // The watchdog: at the deadline, or on cancel(), stops the client, again and again until the
    // request returns (a stop before the socket opens would otherwise be lost).
    std::thread dog([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::llround(limit * 1000.0));
        std::unique_lock l(watch.m);
        // Returns only if the request is done, even when a cancel came too. At the deadline
        // wait_until gives false, and on a cancel done is still false; both go on to stop the
        // client.
        if (watch.cv.wait_until(l, end, [&] { return watch.done || watch.cancelled; }) && watch.done) return;
        (watch.cancelled ? cancelled : timed_out) = true;
        while (!watch.done) {
            cli.stop();
            // The wait releases the mutex, which lets the fetching thread set done; sleeping with
            // it held would block that thread.
            watch.cv.wait_for(l, std::chrono::milliseconds(20));
        }
    });
    std::string body;
    int status = 0;
    auto res = cli.Get(
        path,
        [&](const httplib::Response& r) {
            // Kept separately, because returning false makes Get report an error and the status
            // would be lost with the response.
            status = r.status;
            return r.status == 200;
        },
        [&](const char* data, std::size_t len) {
            // Appended before the test, so an oversized body ends up longer than the limit, which
            // is how the error text below recognises it.
            body.append(data, len);
            return body.size() <= MAX_DOCUMENT_BYTES;
        });
    {
        std::lock_guard lock(in_flight_mutex_);
        // Cleared before done is set and before watch goes out of scope, so a later cancel finds
        // null rather than a dead record. The locks are taken in the same order as in cancel.
        in_flight_ = nullptr;
        std::lock_guard l(watch.m);
        watch.done = true;
    }
    watch.cv.notify_all();
    // Must come before the flags are read and before cli and watch, which the watchdog uses, are
    // destroyed.
    dog.join();
    std::string error;
    if (timed_out) error = "no whole answer within " + ConfigValue::of_double(limit).text() + " s";
    else if (cancelled) error = "stopped, as the game quits";
    // A status other than 200 stops the read at its head (as a cancel): the status says what happened.
    else if (!res && !(status != 0 && status != 200))
        error = body.size() > MAX_DOCUMENT_BYTES ? "document too large" : httplib::to_string(res.error());
    // from_answer looks at the status first. If a 200 head arrives and the body then times out,
    // the zero makes it report the timeout; a 404 leaves error empty and keeps its status.
    if (!error.empty()) status = 0;
    return from_answer(origin, status, body, error);
#endif
}

RemoteConfig::Fetched RemoteConfig::from_answer(const std::string& origin, int status, const std::string& body,
                                                const std::string& error) {
    if (status != 0 && status != 200) {
        engine::log_error("CONFIG: fetch from {} answered HTTP {}", origin, status);
        return Fetched{};
    }
    if (!error.empty()) {
        engine::log_error("CONFIG: fetch from {} failed: {}", origin, error);
        return Fetched{};
    }
    return parse_document(body, origin);
}

Task RemoteConfig::fetch_async() {
    wait_idle();  // one fetch at a time
    {
        std::lock_guard lock(in_flight_mutex_);
        // Reset only after the join: a cancel that came when the old worker had finished but
        // wasn't joined leaves the flag true, which would stop the new fetch at once.
        cancel_requested_ = false;
    }
    status_ = LastFetchStatus::Pending;
    const std::string& ov = game_services().remote_source_override;
    // Copied here, on the calling thread, so the worker doesn't read the settings while they may
    // change.
    std::string source = ov.empty() ? BuildSettings::current().get("remote_config_url") : ov;
    Task task = Task::pending();
    auto finish = [this, task](Fetched f) {
        const bool ok = f.ok;
        fetched_ = std::move(f);
        // The release store pairs with the acquire load in activate_async: whoever sees Success
        // also sees the complete fetched_. The task is completed last, so code that waits for it
        // finds both in place.
        status_.store(ok ? LastFetchStatus::Success : LastFetchStatus::Failure, std::memory_order_release);
        task.complete(ok);
    };
    if (!is_http(source)) {
        // No thread is used for a file, "fail" or an empty source, so the task has been completed
        // by the time it is returned.
        finish(fetch_from(source));
        return task;
    }
    engine::Engine* eng = engine::Engine::current();
    // Each begin is matched by an end after finish, in the browser's callback or in the worker.
    if (eng) eng->begin_background_work();
#ifdef __EMSCRIPTEN__
    // In a browser: its fetch, no thread; the answer arrives on the main loop.
    browser_fetch(source, deadline(), MAX_DOCUMENT_BYTES,
                  [finish, origin = loggable_origin(source), eng](int status, std::string body, std::string error) {
                      finish(from_answer(origin, status, body, error));
                      if (eng) eng->end_background_work();
                  });
#else
    // The worker writes fetched_ and then status_; the main loop reads fetched_ only once status_
    // has left Pending, and fetch_async joins the worker before starting another.
    worker_ = std::thread([this, source, finish, eng] {
        // What the fetch logs belongs to this game's log.
        std::optional<engine::Engine::Scope> scope;
        if (eng) scope.emplace(*eng);
        finish(fetch_from(source));
        if (eng) eng->end_background_work();
    });
#endif
    return task;
}

Task RemoteConfig::activate_async() {
    // A fetch that is pending or failed leaves active_ and the cache untouched.
    if (status_.load(std::memory_order_acquire) != LastFetchStatus::Success || !fetched_.ok) return Task::done(false);
    std::map<std::string, ConfigValue> next = usable(fetched_.values, "the remote values");
    // Resets ok as well, so a second activation without a new fetch answers false.
    fetched_ = Fetched{};
    // The size shows a dropped key and the loop an added or altered one: {a:1, b:2} to {a:1}
    // differs in size, {a:1, b:2} to {a:1, c:2} differs at c. An integer 4 and a 4.0 count as
    // equal.
    bool changed = next.size() != active_.size();
    for (auto& [k, v] : next) {
        auto it = active_.find(k);
        changed |= it == active_.end() || it->second.double_value() != v.double_value();
    }
    // A replacement, not a merge: a key absent from the new document goes back to its default.
    active_ = std::move(next);
    if (auto path = cache_path(); !path.empty()) {
        nlohmann::json doc = nlohmann::json::object();
        for (auto& [k, v] : active_) {
            // Integers are written as integers, so they load again as integers and long_value
            // stays exact beyond 2^53.
            if (v.is_int()) doc[k] = v.long_value();
            else doc[k] = v.double_value();
        }
        engine::write_file_atomic(path, doc.dump(2) + "\n", "CONFIG");
    }
    return Task::done(changed);
}

ConfigValue RemoteConfig::get_value(const std::string& key) const {
    if (auto it = active_.find(key); it != active_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end())
        return std::visit(
            [](auto v) {
                // The variant's double keeps its kind, and other alternatives become integers, so
                // a default has the same two forms as a remote value.
                if constexpr (std::is_same_v<decltype(v), double>) return ConfigValue::of_double(v);
                else return ConfigValue::of_int(v);
            },
            it->second);
    // Neither remote nor declared: the caller gets a default-constructed value, not an error.
    return ConfigValue{};
}

}  // namespace services
