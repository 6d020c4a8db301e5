// The engine log: spdlog to standard error, plus a sink that keeps warnings and errors
// so that tests and the headless dump can read what was reported.
#pragma once
#include <spdlog/spdlog.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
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

// How much of a value from outside a message quotes.
inline constexpr std::size_t QUOTE_MAX = 80;
// `text` on one line: a line break, an escape (a terminal's control sequence) or any other control
// character is written as \n, \r, \t or \xHH, and past `max` characters the rest becomes "...".
std::string escaped(std::string_view text, std::size_t max = std::string_view::npos);
// A value from outside as a message quotes it: in double quotes, escaped, at most QUOTE_MAX
// characters of it.
std::string quoted(std::string_view text, std::size_t max = QUOTE_MAX);

namespace detail {
// Texts given to a log line come from anywhere (a key of a file, a parser's view of it): each is
// escaped onto the line and cut far short of a flood; the line's own wording is the caller's.
inline constexpr std::size_t LOG_ARG_MAX = 400;
inline std::string log_arg(std::string_view text) { return escaped(text, LOG_ARG_MAX); }
template <typename T>
const T& log_arg(const T& v)
    requires(!std::is_convertible_v<const T&, std::string_view>)
{
    return v;
}
template <typename... Args>
std::string log_line(fmt::string_view fmt, const Args&... args) {
    return valid_utf8(fmt::vformat(fmt, fmt::make_format_args(log_arg(args)...)));
}
}  // namespace detail

template <typename... Args>
void log_info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().info(detail::log_line(fmt::string_view(fmt), args...));
}
template <typename... Args>
void log_warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().warn(detail::log_line(fmt::string_view(fmt), args...));
}
template <typename... Args>
void log_error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().error(detail::log_line(fmt::string_view(fmt), args...));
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
