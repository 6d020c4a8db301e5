// The remote-configuration client: registered defaults, a fetch of remote values, activation, and
// typed reads of a key's current value. The remote document is a JSON object of key -> number,
// read from the "remote_config_url" build setting: an http:// or https:// address (fetched on a
// worker thread, or by the browser's fetch in the web build; one overall deadline, 10 s by default,
// which a watchdog enforces however slowly the server drips its answer) or a file path; no
// address means no remote values. Activated values are kept in remote_config.json in the data
// directory and are the current values of later runs until another fetch is activated. Everything
// but the network wait happens on the main loop.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include "services/task.h"

namespace services {

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
// "Success", "Failure", "Pending".
const char* status_name(LastFetchStatus s);

// A registered default: boxed as a double or as a 32-bit integer.
using DefaultValue = std::variant<double, std::int32_t>;
// Whether a remote value may be used for a key: "" if so, else the rule it breaks, in words
// ("above 0", "a whole number from 1 to 1000").
using ValueCheck = std::function<std::string(const std::string& key, double value)>;

// A key's value, readable either way. A missing key reads 0.
class ConfigValue {
public:
    ConfigValue() = default;
    static ConfigValue of_double(double d);
    static ConfigValue of_int(std::int64_t i);
    double double_value() const;
    // Whole numbers as they are; a fraction is cut towards zero; out of range or not a number: 0.
    std::int64_t long_value() const;
    bool is_int() const { return is_int_; }
    std::string text() const;  // as the document gave it, for the log

private:
    bool is_int_ = true;
    std::int64_t i_ = 0;
    double d_ = 0.0;
};

class RemoteConfig {
public:
    static RemoteConfig& current();
    ~RemoteConfig();

    // Registers the defaults (replacing earlier ones) and reloads the values activated by an
    // earlier run from the data directory: registering defaults begins a run of the client.
    // `check` rules on every remote value, stored or fetched, before it is used or kept: a value
    // it refuses is logged once and dropped, so its key reads its default.
    Task set_defaults_async(std::map<std::string, DefaultValue> defaults, ValueCheck check = {});
    // Fetches the remote document; the values wait for activate_async. Status is Pending while it runs.
    Task fetch_async();
    LastFetchStatus last_fetch_status() const { return status_.load(std::memory_order_acquire); }
    // Makes the last fetched values current and stores them. The task succeeds if anything changed.
    Task activate_async();
    // The activated remote value of `key` if there is one, else its default, else 0.
    ConfigValue get_value(const std::string& key) const;

    // Waits for a fetch in flight to finish (its continuations are then queued on the main loop).
    // Once the engine quits, the fetch is stopped first: quitting never waits for the network.
    void wait_idle();
    // Ends a fetch in flight now, as a failure.
    void cancel();

    // The whole fetch's deadline, from the start to the last byte (tests shorten it).
    static constexpr double DEFAULT_DEADLINE_SECONDS = 10.0;
    static void set_deadline_seconds(double seconds);
    static double deadline_seconds();

    // For the headless driver: a file path to read instead of the setting, or "fail" (every fetch
    // fails). An empty text removes the override.
    static void set_source_override(std::string source);

private:
    struct Fetched {
        bool ok = false;
        std::map<std::string, ConfigValue> values;
    };
    struct InFlight;
    Fetched fetch_from(const std::string& source);
    static Fetched parse_document(const std::string& text, const std::string& origin);
    // An HTTP answer (`error` "" when the transfer completed) as fetched values, failures logged.
    static Fetched from_answer(const std::string& origin, int status, const std::string& body,
                               const std::string& error);
    void load_activated();
    // The values of `values` that are declared and pass the check, the others logged.
    std::map<std::string, ConfigValue> usable(const std::map<std::string, ConfigValue>& values,
                                              const std::string& origin) const;

    std::map<std::string, DefaultValue> defaults_;
    ValueCheck check_;
    std::map<std::string, ConfigValue> active_;
    // Written by the worker before status_ leaves Pending; read on the main loop after.
    Fetched fetched_;
    std::atomic<LastFetchStatus> status_{LastFetchStatus::Pending};
    std::thread worker_;
    std::mutex in_flight_mutex_;
    InFlight* in_flight_ = nullptr;
    bool cancel_requested_ = false;  // under in_flight_mutex_: a cancel() that came before the request
};

}  // namespace services
