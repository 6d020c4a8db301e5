#include "sim/sweep.h"
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include "engine/files.h"
#include "engine/log.h"

namespace sim {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string t = (fs::temp_directory_path() / "irontap-sim-XXXXXX").string();
    if (::mkdtemp(t.data())) path = t;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

std::vector<Combination> combinations(const std::vector<SweepKey>& sweep) {
    std::vector<Combination> all = {{}};
    for (const auto& k : sweep) {
        std::vector<Combination> next;
        for (const auto& c : all)
            for (double v : k.values) {
                next.push_back(c);
                next.back().emplace_back(k.key, v);
            }
        all = std::move(next);
    }
    return all;
}

std::string combination_text(const Combination& c) {
    std::string s;
    for (const auto& [k, v] : c) s += (s.empty() ? "" : ", ") + k + "=" + clean(v);
    return s;
}

namespace {

bool whole_text(std::string_view t, std::uint64_t& n) {
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

}  // namespace

bool parse_sweep(const std::string& text, SweepKey& out, std::string& error) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "wants KEY=V1,V2,... (a tuning key, then its values), not " + engine::quoted(text);
        return false;
    }
    out.key = text.substr(0, eq);
    out.values.clear();
    std::string_view rest(text);
    rest.remove_prefix(eq + 1);
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view v = rest.substr(0, comma);
        double d = 0.0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        if (ec == std::errc::result_out_of_range && end == v.data() + v.size()) {
            error = engine::quoted(out.key) + ": " + engine::quoted(v) + " is beyond a double's range";
            return false;
        }
        if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) {
            error = engine::quoted(out.key) + ": " + engine::quoted(v) + " is not a number (in " +
                    engine::quoted(text) + ")";
            return false;
        }
        out.values.push_back(d);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return true;
}

bool parse_seeds(const std::string& text, std::uint64_t& first, std::uint64_t& last, std::string& error) {
    const auto dots = text.find("..");
    const std::string_view a = std::string_view(text).substr(0, dots);
    const std::string_view b = dots == std::string::npos ? a : std::string_view(text).substr(dots + 2);
    if (!whole_text(a, first) || !whole_text(b, last)) {
        error = "wants A..B, whole numbers from 0 to 2^64 - 1, not \"" + text + "\"";
        return false;
    }
    if (first > last) {
        error = "wants A..B with A no greater than B, not \"" + text + "\"";
        return false;
    }
    return true;
}

namespace {

void draw_progress(std::size_t done, std::size_t count) {
    constexpr std::size_t WIDTH = 30;
    const std::size_t filled = count ? done * WIDTH / count : WIDTH;
    std::string bar(filled, '#');
    bar.resize(WIDTH, '.');
    std::cerr << "\rsim: [" << bar << "] " << done << "/" << count << " simulations" << (done == count ? "\n" : "")
              << std::flush;
}

}  // namespace

void run_in_processes(std::size_t count, unsigned at_once,
                      const std::function<std::optional<nlohmann::json>(std::size_t)>& work,
                      const std::function<void(std::size_t, std::optional<nlohmann::json>)>& ready, bool progress) {
    ScratchDir dir;
    std::vector<std::optional<nlohmann::json>> results(count);
    std::vector<bool> finished(count, false);
    std::vector<pid_t> pids(count, -1);
    std::size_t handed = 0, done = 0, next = 0, running = 0;
    auto finish = [&](std::size_t i, std::optional<nlohmann::json> r) {
        results[i] = std::move(r);
        finished[i] = true;
        ++done;
        if (progress) draw_progress(done, count);
        for (; handed < count && finished[handed]; ++handed) ready(handed, std::move(results[handed]));
    };
    auto file_of = [&](std::size_t i) { return dir.path / ("run-" + std::to_string(i) + ".json"); };
    const std::size_t slots = std::max(1u, at_once);
    if (progress) draw_progress(0, count);
    std::cout.flush();
    std::cerr.flush();
    while (next < count || running > 0) {
        if (next < count && running < slots) {
            const std::size_t i = next++;
            const pid_t pid = dir.path.empty() ? -1 : ::fork();
            if (pid == 0) {
                auto out = work(i);
                const bool ok = out && engine::write_file_atomic(file_of(i), out->dump(), "SIM");
                std::_Exit(ok ? 0 : 1);  // no exit handlers: they belong to the parent
            }
            if (pid < 0) {
                finish(i, work(i));  // no process to spare: play it here
            } else {
                pids[i] = pid;
                ++running;
            }
            continue;
        }
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0) break;
        for (std::size_t i = 0; i < count; ++i) {
            if (pids[i] != ended) continue;
            --running;
            pids[i] = -1;
            std::optional<nlohmann::json> r;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                auto text = engine::read_file(file_of(i));
                auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
                if (j.is_object()) r = std::move(j);
            }
            finish(i, std::move(r));
        }
    }
}

}  // namespace sim
