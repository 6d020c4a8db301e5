#include "engine/log.h"
#include <mutex>
#include <set>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine {
namespace {

// Keeps warnings and errors; its own lock so readers can copy safely.
class CaptureSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    std::vector<LogEntry> copy() {
        std::lock_guard lock(m_);
        return entries_;
    }
    void clear() {
        std::lock_guard lock(m_);
        entries_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level < spdlog::level::warn) return;
        std::lock_guard lock(m_);
        entries_.push_back({msg.level == spdlog::level::warn ? "warning" : "error",
                            std::string(msg.payload.begin(), msg.payload.end())});
    }
    void flush_() override {}

private:
    std::mutex m_;
    std::vector<LogEntry> entries_;
};

struct LogState {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    std::shared_ptr<spdlog::logger> log;
    LogState() {
        err->set_level(spdlog::level::info);
        log = std::make_shared<spdlog::logger>("irontap", spdlog::sinks_init_list{capture, err});
        log->set_level(spdlog::level::info);
        log->set_pattern("[%l] %v");
    }
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

spdlog::logger& logger() { return *state().log; }

std::vector<LogEntry> captured_log() { return state().capture->copy(); }

void clear_captured_log() { state().capture->clear(); }

void set_log_to_stderr_level(spdlog::level::level_enum level) { state().err->set_level(level); }

bool LogOnce::first(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (seen_.find(key) != seen_.end()) return false;
    seen_.emplace(key);
    return true;
}

}  // namespace engine
