/*
 * Sends log messages to coloured stderr and to an in-memory capture of warnings and errors, and
 * makes text fit to store or quote. A message goes through one shared logger to both sinks; the
 * capture sink cleans it and adds it to the LogCapture of the engine current on the calling
 * thread, or to that thread's own when there is none. Reading and clearing the captured log choose
 * the capture the same way, so both depend on the calling thread and its current engine.
 */
#include "engine/log.h"
#include <algorithm>
#include <cstdio>
#include "engine/engine.h"
#include <mutex>
#include <set>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine {
namespace {

LogCapture& current_capture();

// Hands warnings and errors to the capture of the engine current on the logging thread.
class CaptureSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    // The null mutex means the sink itself takes no lock: it keeps no state, and LogCapture::add
    // locks for the entries.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level < spdlog::level::warn) return;
        // The raw payload is stored, without the "[level]" prefix of the pattern; critical
        // messages count as "error" too.
        current_capture().add({msg.level == spdlog::level::warn ? "warning" : "error",
                               valid_utf8(std::string_view(msg.payload.data(), msg.payload.size()))});
    }
    void flush_() override {}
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
    // Built on first use, so logging works even from another file's static initialiser.
    static LogState s;
    return s;
}

LogCapture& current_capture() {
    Engine* e = Engine::current();
    return e ? e->log_capture() : thread_log_capture();
}

}  // namespace

spdlog::logger& logger() { return *state().log; }

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out += (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f ? '?' : char(c);
            ++i;
            continue;
        }
        // The length and the range of the second byte, as RFC 3629 has them (no overlongs, no
        // surrogates, nothing past U+10FFFF).
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        // The length test comes before the reads, so a sequence cut off at the end of the text
        // never reads past it.
        bool ok = len != 0 && i + len <= n && p[i + 1] >= lo && p[i + 1] <= hi;
        for (std::size_t k = 2; ok && k < len; ++k) ok = p[i + k] >= 0x80 && p[i + k] <= 0xBF;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Skips one byte only, so valid text after a bad lead byte survives: E2 41 gives
            // U+FFFD, then "A".
            ++i;
        }
    }
    return out;
}

LogCapture& thread_log_capture() {
    thread_local LogCapture capture;
    return capture;
}

std::string escaped(std::string_view text, std::size_t max) {
    std::string out;
    // Adding 3 to npos would wrap round to 2, hence the separate case.
    out.reserve(std::min(text.size(), max == std::string_view::npos ? text.size() : max + 3));
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Characters, not bytes, count; a cut never splits one.
        if ((c & 0xC0) != 0x80 && shown++ == max) {
            // With `max` 3, "abc" stays whole and "abcd" becomes "abc..."; an escape counts as the
            // one character it stands for.
            out += "...";
            break;
        }
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            // U+0080 to U+009F: the 8-bit controls, which some terminals obey too.
            char hex[7];
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(text[++i]));
            out += hex;
        } else if (c < 0x20 || c == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string quoted(std::string_view text, std::size_t max) {
    std::string out(1, '"');
    out += escaped(text, max);
    out += '"';
    return out;
}

std::vector<LogEntry> captured_log() { return current_capture().copy(); }

void clear_captured_log() { current_capture().clear(); }

void LogCapture::add(LogEntry e) {
    std::lock_guard lock(m_);
    entries_.push_back(std::move(e));
}
std::vector<LogEntry> LogCapture::copy() const {
    std::lock_guard lock(m_);
    return entries_;
}
void LogCapture::clear() {
    std::lock_guard lock(m_);
    entries_.clear();
}

// Changes the stderr sink alone, so warnings are still captured when stderr is quieter.
void set_log_to_stderr_level(spdlog::level::level_enum level) { state().err->set_level(level); }

bool LogOnce::first(std::string_view key) {
    // One lock spans the lookup and the insertion, so of several threads bringing the same new key
    // just one gets true.
    std::lock_guard lock(mutex_);
    if (seen_.find(key) != seen_.end()) return false;
    seen_.emplace(key);
    return true;
}

}  // namespace engine
