/*
 * Turns a sweep into its combinations of values, reads the text forms of sweeps and seed ranges,
 * and plays numbered simulations on a pool of threads. The parsers return false with the reason in
 * `error`. In run_in_threads the workers draw indexes from one atomic counter and leave their
 * results in slots under a mutex, while the calling thread alone hands them on in index order.
 * Until the pool is joined, fatal signals go to a handler that names what the crashing thread was
 * playing, read from a thread-local buffer.
 */
#include "sim/sweep.h"
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include "engine/log.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// Where the scratch folders go: TMPDIR if set, else memory (/dev/shm) where there is one, since a
// game writes its save with a flush to the disk every 30 seconds of play and the folder is thrown
// away; else the system's temporary folder.
fs::path scratch_root() {
    std::error_code ec;
    // The error_code form makes a missing /dev/shm read as false instead of throwing. The
    // directory can exist and still refuse this user, hence access().
    if (!std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

}  // namespace

ScratchDir::ScratchDir() {
    std::string t = (scratch_root() / "irontap-sim-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so `t` holds the real path afterwards.
    // On failure `path` stays empty, which the destructor tests.
    if (::mkdtemp(t.data())) path = t;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

std::vector<Combination> combinations(const std::vector<SweepKey>& sweep) {
    // The single empty combination gives the first key something to extend. Sweeping a=1,2 and
    // b=3,4 gives (1,3), (1,4), (2,3), (2,4); a key without values would leave no combination at
    // all.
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
    // from_chars stops quietly at the first character it cannot use, so "12x" is refused only by
    // the comparison of `end`. A sign or a leading space fails at once for an unsigned type.
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

}  // namespace

bool parse_sweep(const std::string& text, SweepKey& out, std::string& error) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "wants KEY=V1,V2,... (a tuning key, then its values), not " + engine::quoted(text);
        return false;
    }
    // `out` is filled along the way: after a failure it may hold the key and the values before the
    // bad one.
    out.key = text.substr(0, eq);
    out.values.clear();
    std::string_view rest(text);
    rest.remove_prefix(eq + 1);
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view v = rest.substr(0, comma);
        double d = 0.0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        // Tested before the general check, so that 1e999 is reported as too large and not as
        // something other than a number.
        if (ec == std::errc::result_out_of_range && end == v.data() + v.size()) {
            error = engine::quoted(out.key) + ": " + engine::quoted(v) + " is beyond a double's range";
            return false;
        }
        // from_chars takes "inf" and "nan" as numbers, which isfinite refuses. An empty value, as
        // in "k=1," or "k=1,,2", is refused too.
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
    // Without "..", `a` is the whole text and `b` repeats it, so "7" gives first = last = 7. "3.."
    // leaves `b` empty, which whole_text refuses.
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
    // Whole-number division: 7 of 20 fills 7 * 30 / 20 = 10 cells. A count of 0 shows a full bar
    // and avoids dividing by zero.
    const std::size_t filled = count ? done * WIDTH / count : WIDTH;
    std::string bar(filled, '#');
    bar.resize(WIDTH, '.');
    std::cerr << "\rsim: [" << bar << "] " << done << "/" << count << " simulations" << (done == count ? "\n" : "")
              << std::flush;
}

}  // namespace

namespace {

// What the thread is playing, for a crash to name: written before each simulation, read only by
// the signal handler (which may call nothing but write and the like).
thread_local char playing[256] = "";

void name_the_crash(int sig) {
    const char head[] = "\nirontap sim: crashed while playing ";
    ssize_t ignored = ::write(STDERR_FILENO, head, sizeof head - 1);
    ignored = ::write(STDERR_FILENO, playing, ::strnlen(playing, sizeof playing));
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    // With the default action back in place, the raised signal ends the process as the original
    // fault would have, and this handler is not entered again.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Names the simulation in play if the process dies of a fault while these are in force.
class CrashNames {
public:
    CrashNames() {
        // Signal handlers belong to the whole process, so the former ones are kept, in the order
        // of SIGNALS, for the destructor to put back.
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) previous_[i] = std::signal(SIGNALS[i], name_the_crash);
    }
    ~CrashNames() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) std::signal(SIGNALS[i], previous_[i]);
    }
    CrashNames(const CrashNames&) = delete;
    CrashNames& operator=(const CrashNames&) = delete;

private:
    static constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    void (*previous_[std::size(SIGNALS)])(int) = {};
};

}  // namespace

void run_in_threads(std::size_t count, unsigned at_once, const std::function<std::string(std::size_t)>& name,
                    const std::function<std::optional<nlohmann::json>(std::size_t)>& work,
                    const std::function<void(std::size_t, std::optional<nlohmann::json>)>& ready, bool progress) {
    std::vector<std::optional<nlohmann::json>> results(count);
    // Kept apart from `results`, since a failed simulation leaves an empty optional, just like one
    // still to be played.
    std::vector<char> finished(count, 0);
    std::mutex m;
    std::condition_variable cv;
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    const CrashNames crash_names;
    auto play = [&] {
        for (std::size_t i; (i = next++) < count;) {
            // `name` and `work` run on the pool's threads, several calls at a time, so whatever
            // they share must bear that.
            const std::string what = name(i);
            std::snprintf(playing, sizeof playing, "%s", what.c_str());
            std::optional<nlohmann::json> r;
            try {
                // If this throws a std::exception, `r` stays empty and the index is still marked
                // finished below; otherwise the calling thread would wait for it forever.
                r = work(i);
            } catch (const std::exception& e) {
                std::cerr << "irontap sim: " << what << ": " << e.what() << "\n";
            }
            playing[0] = '\0';
            std::lock_guard lock(m);
            results[i] = std::move(r);
            finished[i] = 1;
            ++done;
            cv.notify_one();
        }
    };
    // An `at_once` of 0 counts as 1, and there are never more threads than simulations: 8 at once
    // for 3 simulations starts 3.
    const std::size_t threads = std::min<std::size_t>(std::max(1u, at_once), count);
    if (progress) draw_progress(0, count);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(play);
    // Results are handed on here, on the calling thread, in the order of the simulations.
    std::size_t handed = 0, shown = 0;
    while (handed < count) {
        std::unique_lock lock(m);
        // Woken by the next result in order, or by any result while the progress line shows.
        cv.wait(lock, [&] { return finished[handed] || (progress && done > shown); });
        if (progress && done > shown) draw_progress(shown = done, count);
        // Results that finished early wait here for their turn: if 1 and 2 are done before 0, all
        // three go out in one pass once 0 arrives.
        while (handed < count && finished[handed]) {
            auto r = std::move(results[handed]);
            const std::size_t i = handed++;
            // `ready` runs without the lock, so a slow one does not keep the workers from storing
            // their results.
            lock.unlock();
            ready(i, std::move(r));
            lock.lock();
        }
    }
    for (auto& t : pool) t.join();
}

}  // namespace sim
