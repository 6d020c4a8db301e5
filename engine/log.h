// The engine log: spdlog to standard error, plus a sink that keeps warnings and errors
// so that tests and the headless dump can read what was reported.
#pragma once
#include <spdlog/spdlog.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct LogEntry {
    std::string level;  // "warning" or "error"
    std::string message;
};

spdlog::logger& logger();

// The warnings and errors of one game (each engine holds one); lines logged with no engine
// current go to the one kept for the thread.
class LogCapture {
public:
    void add(LogEntry e);
    std::vector<LogEntry> copy() const;
    void clear();

private:
    mutable std::mutex m_;
    std::vector<LogEntry> entries_;
};

LogCapture& thread_log_capture();

// Warnings and errors under the current engine since it began (or since the last clear), oldest first.
std::vector<LogEntry> captured_log();
void clear_captured_log();
// Quiet mode lowers stderr output to errors only (tests, headless runs); capture is unaffected.
void set_log_to_stderr_level(spdlog::level::level_enum level);

// `text` as valid UTF-8: a byte that starts no well-formed character becomes U+FFFD and a control
// character other than tab and newline '?'. Every log line goes through it, as messages quote outside input
// (a parser's view of a damaged file) and the dump must stay writable as JSON.
std::string valid_utf8(std::string_view text);

template <typename... Args>
void log_info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().info(valid_utf8(fmt::format(fmt, std::forward<Args>(args)...)));
}
template <typename... Args>
void log_warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().warn(valid_utf8(fmt::format(fmt, std::forward<Args>(args)...)));
}
template <typename... Args>
void log_error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().error(valid_utf8(fmt::format(fmt, std::forward<Args>(args)...)));
}

// The reports a run has made once: each engine holds one, so a new game (or a new test) reports
// afresh. Use warn_once / error_once below rather than a flag of your own.
class LogOnce {
public:
    // True the first time `key` is met.
    bool first(std::string_view key);

private:
    std::mutex mutex_;
    std::set<std::string, std::less<>> seen_;
};

// True the first time `key` is met under the current engine (always, with no engine).
bool first_time(std::string_view key);

// A warning or an error logged the first time its `key` is met under the current engine: for a
// fault that would otherwise repeat every frame.
template <typename... Args>
void warn_once(std::string_view key, spdlog::format_string_t<Args...> fmt, Args&&... args) {
    if (first_time(key)) log_warn(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void error_once(std::string_view key, spdlog::format_string_t<Args...> fmt, Args&&... args) {
    if (first_time(key)) log_error(fmt, std::forward<Args>(args)...);
}

}  // namespace engine
