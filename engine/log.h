// The engine log: spdlog to standard error, plus a sink that keeps warnings and errors
// so that tests and the headless dump can read what was reported.
#pragma once
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

namespace engine {

struct LogEntry {
    std::string level;  // "warning" or "error"
    std::string message;
};

spdlog::logger& logger();

// Warnings and errors since start (or since the last clear), oldest first.
std::vector<LogEntry> captured_log();
void clear_captured_log();
// Quiet mode lowers stderr output to errors only (tests, headless runs); capture is unaffected.
void set_log_to_stderr_level(spdlog::level::level_enum level);

template <typename... Args>
void log_info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().info(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void log_warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().warn(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void log_error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    logger().error(fmt, std::forward<Args>(args)...);
}

// A presentation call into a singleton that is not registered is skipped; this logs it once per name.
void warn_missing_once(const char* singleton_name);

}  // namespace engine
