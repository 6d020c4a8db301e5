/*
 * Turns a game session into JSON text, one object a line, and plays such text back to see whether
 * the rules' state comes out the same. The recorder gathers the header, actions, frame times and
 * checkpoints in a buffer that goes to a file or, with no file named, stays in memory. Parsing
 * checks that text and sorts it into lists by frame; the replay sets options, time zone and data
 * directory from the header before the game is made, then walks the lists one frame at a time.
 * Recording and replaying share one checkpoint writer, so their values can be compared as text. A
 * replay stops at the first difference, unless it is rewriting the checkpoints.
 */
#include "driver/recording.h"
#include <fmt/format.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <type_traits>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "driver/game_app.h"
#include "engine/datetime.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "services/save_package.h"
#include "services/save_tools.h"

#ifndef IRONTAP_VERSION
#define IRONTAP_VERSION "0.1"
#endif

namespace driver {

// Compared with the header's "program" when a recording is parsed; a difference gives a warning
// there, not an error.
const char* program_version() { return IRONTAP_VERSION; }

namespace {

// A second of a window's lines is a few kilobytes; this is far more, so steady frames never grow it.
constexpr std::size_t BUFFER_RESERVE = 256u << 10;
// A recording of hours of play at 240 frames a second stays well below this.
constexpr std::size_t MAX_RECORDING_BYTES = 512u << 20;

// Writes the fields that T::FIELDS names, in that order, each with its key. `first` belongs to the
// caller, so that several objects can share one pair of braces with the commas still right.
template <typename T>
void write_fields(const T& c, bool& first, std::string& out) {
    auto put = std::back_inserter(out);
    auto one = [&](const auto& f) {
        using V = std::decay_t<decltype(c.*f.member)>;
        const auto& v = c.*f.member;
        if constexpr (std::is_same_v<V, engine::DateTime>) {
            fmt::format_to(put, "{}\"{}\": {}", first ? "" : ", ", f.key, v.ms);
        } else if constexpr (std::is_same_v<V, bool>) {
            fmt::format_to(put, "{}\"{}\": {}", first ? "" : ", ", f.key, v ? "true" : "false");
        } else if constexpr (std::is_floating_point_v<V>) {
            // JSON has no infinity or NaN, so such a value goes out as a quoted string; bare, it
            // would make the whole line unparsable.
            if (std::isfinite(v)) fmt::format_to(put, "{}\"{}\": {}", first ? "" : ", ", f.key, v);
            else fmt::format_to(put, "{}\"{}\": \"{}\"", first ? "" : ", ", f.key, v);
        } else if constexpr (std::is_arithmetic_v<V>) {
            fmt::format_to(put, "{}\"{}\": {}", first ? "" : ", ", f.key, v);
        } else {
            // Leaves before `first` is cleared: a skipped text must not cause a comma before the
            // first field really written.
            return;  // texts are no rule's state
        }
        first = false;
    };
    std::apply([&](const auto&... f) { (one(f), ...); }, T::FIELDS);
}

}  // namespace

// Appends one JSON object holding the fields of both rule objects, without a line end. An object
// that has no instance adds nothing, so with neither the result is "{}". The two share one set of
// keys: a key in both would appear twice.
void write_checkpoint(std::string& out) {
    out += '{';
    bool first = true;
    if (auto* gm = core::game_manager::instance()) write_fields(*gm, first, out);
    if (auto* il = core::incremental_logic::instance()) write_fields(*il, first, out);
    out += '}';
}

// --- recording ----------------------------------------------------------------------------------

Recorder::Recorder(std::filesystem::path file) : file_(std::move(file)) { buffer_.reserve(BUFFER_RESERVE); }

void Recorder::start(const nlohmann::ordered_json& header) {
    std::string line = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (file_.empty()) {
        kept_.reserve(BUFFER_RESERVE);
        kept_ = line;
    } else if (!engine::write_file_atomic(file_, line, "RECORD")) {
        // With no header on file, later lines would be no recording: flush sees this flag and
        // drops them.
        failed_ = true;
    }
}

// This and the next two methods only fill the buffer; nothing reaches the file until flush. Each
// ends its line, so a flush between calls hands over whole lines.
void Recorder::action(long frame, const Action& a) {
    write_action(a, frame, buffer_);
    buffer_ += '\n';
}

void Recorder::frame_time(long frame, double dt) {
    fmt::format_to(std::back_inserter(buffer_), "{{\"frame\": {}, \"dt\": {}}}\n", frame, dt);
}

void Recorder::checkpoint(long frame) {
    fmt::format_to(std::back_inserter(buffer_), "{{\"frame\": {}, \"check\": ", frame);
    write_checkpoint(buffer_);
    buffer_ += "}\n";
}

// Moves the buffered lines to the file, or to the kept text when there is no file. The buffer is
// emptied even after a failure, so a session that can no longer be written does not pile up lines
// in memory.
void Recorder::flush() {
    if (buffer_.empty()) return;
    if (file_.empty()) {
        kept_ += buffer_;
    } else if (!failed_) {
        std::string why;
        if (!engine::append_file(file_, buffer_, why)) {
            // Said once: the session plays on, unrecorded.
            engine::log_warn("RECORD: {} could not be written ({}); the rest of this session is not recorded",
                             file_.string(), why);
            failed_ = true;
        }
    }
    buffer_.clear();  // the capacity stays
}

// The session so far, with the lines not yet flushed at its end. A file that cannot be read counts
// as empty, which leaves just those lines.
std::string Recorder::session_text() const {
    if (file_.empty()) return kept_ + buffer_;
    return engine::read_file(file_, MAX_RECORDING_BYTES).value_or("") + buffer_;
}

std::string write_report(const Recorder& recorder, engine::Engine& engine) {
    std::string text = recorder.session_text();
    for (const auto& e : engine::captured_log())
        text += nlohmann::json{{"log", e.level}, {"text", e.message}}.dump(-1, ' ', false,
                                                                           nlohmann::json::error_handler_t::replace) +
                "\n";
    // The first 19 characters of an ISO time end at the seconds: 2030-01-02T03:04:05 becomes
    // 2030-01-02T03-04-05, since a colon is not allowed in file names on every system.
    std::string stamp = engine.clock().now().iso().substr(0, 19);
    for (auto& c : stamp)
        if (c == ':') c = '-';
    const auto dir = engine.data_dir() / "reports";
    std::error_code ec;
    // The error code is there to keep this from throwing; if the directory could not be made, the
    // write below fails and its message is returned.
    std::filesystem::create_directories(dir, ec);
    const std::string name = "report-" + stamp + ".jsonl";
    if (!engine::write_file_atomic(dir / name, text, "REPORT")) return "the report could not be written";
    engine::log_info("REPORT: wrote {}", (dir / name).string());
    return "report written in the data folder: reports/" + name;
}

// --- reading ------------------------------------------------------------------------------------

Recording parse_recording(const std::string& text) {
    Recording r;
    std::string line;
    int n = 0;
    auto fail = [&](const std::string& why) {
        r.error = "line " + std::to_string(n) + ": " + why;
        return r;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        ++n;
        if (end == std::string::npos) return fail("cut off in the middle (no end of line)");
        line.assign(text, at, end - at);
        at = end + 1;
        // Kept before any check and without its line end: rewrite_checks puts the file together
        // again from these, blank lines included.
        r.lines.push_back(line);
        if (line.find('\0') != std::string::npos) return fail("holds a NUL byte");
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        nlohmann::json j;
        if (!engine::parse_json_limited(line, j).empty()) return fail("not JSON");
        if (!j.is_object()) return fail("not a JSON object");
        if (n == 1) {
            if (!j.contains(RECORDING_KEY)) return fail("not a recording (its first line names no \"irontap_recording\")");
            const auto& v = j[RECORDING_KEY];
            if (!v.is_number_integer() || v.get<long>() != RECORDING_FORMAT) {
                r.error = "a recording of format version " + v.dump() + "; this irontap reads version " +
                          std::to_string(RECORDING_FORMAT);
                return r;
            }
            auto number = [&](const char* key) { return j.contains(key) && j[key].is_number_integer(); };
            // Replay::game_options reads these three without looking again. "dt" must be above 0
            // there because the frame rate is 1 / dt.
            if (!number("seed") || !number("clock_utc_ms") || !j.contains("dt") || !j["dt"].is_number() ||
                !(j["dt"].get<double>() > 0 && j["dt"].get<double>() <= 1))
                return fail("the first line needs \"seed\", \"clock_utc_ms\" and \"dt\" (seconds, up to 1)");
            if (j.contains("program") && j["program"] != program_version())
                r.warning = "the recording was made by irontap " + j["program"].dump() + ", this is " +
                            program_version() + "; the checkpoints say whether it still agrees";
            r.header = std::move(j);
            continue;
        }
        if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<long>() < 0)
            return fail("needs \"frame\", a whole number from 0");
        const long frame = j["frame"].get<long>();
        if (j.contains("log")) continue;  // a report's warnings and errors, for the reader
        if (j.contains("check")) {
            if (!j["check"].is_object()) return fail("\"check\" must be an object");
            // In the file's order, so the first value that differs is the first the line names.
            r.checks.push_back({frame, n, nlohmann::ordered_json::parse(line)["check"]});
            // One more than the highest frame seen, as frames count from 0: a last checkpoint at
            // frame 59 makes 60 frames to run.
            r.frames = std::max(r.frames, frame + 1);
        } else if (j.contains("dt")) {
            if (!j["dt"].is_number() || !(j["dt"].get<double>() >= 0 && j["dt"].get<double>() <= 1))
                return fail("\"dt\" must be seconds from 0 to 1");
            // Times are not sorted later, unlike actions and checks, and Replay::step walks them
            // once forwards, so each frame must be above the one before; a repeated frame is
            // refused too.
            if (!r.times.empty() && r.times.back().frame >= frame) return fail("frame times out of order");
            r.times.push_back({frame, j["dt"].get<double>()});
            r.frames = std::max(r.frames, frame + 1);
        } else {
            Action a;
            a.line = n;
            if (auto why = parse_action(j, a); !why.empty()) return fail(why);
            r.frames = std::max(r.frames, a.frame + 1);
            r.actions.push_back(std::move(a));
        }
    }
    if (r.header.is_null()) {
        r.error = "empty: not a recording";
        return r;
    }
    // Stable, so that actions of the same frame keep the order of their lines, which is the order
    // the replay applies them in.
    std::stable_sort(r.actions.begin(), r.actions.end(),
                     [](const Action& x, const Action& y) { return x.frame < y.frame; });
    std::stable_sort(r.checks.begin(), r.checks.end(), [](const auto& x, const auto& y) { return x.frame < y.frame; });
    return r;
}

bool load_recording(const std::string& file, Recording& rec) {
    std::string why;
    auto text = engine::read_file(file, MAX_RECORDING_BYTES, &why);
    if (!text) {
        std::cerr << "irontap: cannot read the recording " << file << (why.empty() ? "" : " (" + why + ")") << "\n";
        return false;
    }
    rec = parse_recording(*text);
    if (!rec.error.empty()) {
        std::cerr << "irontap: bad recording " << file << ", " << rec.error << "\n";
        return false;
    }
    if (!rec.warning.empty()) std::cerr << "irontap: warning: " << rec.warning << "\n";
    return true;
}

// --- replaying ----------------------------------------------------------------------------------

Options Replay::game_options(const Recording& rec, const Options& options) {
    // Starts from the caller's options and replaces what shaped the recorded session, with
    // defaults for the optional header keys. Expects a header that parse_recording accepted.
    Options o = options;
    const auto& h = rec.header;
    o.seed = h["seed"].get<std::uint64_t>();
    o.clock.clear();
    o.clock_utc_ms = h["clock_utc_ms"].get<std::int64_t>();
    // Rounded, since the inverse of a written fraction is seldom whole: a "dt" of 0.0333 gives
    // 30.03 and so 30.
    o.fps = int(std::lround(1.0 / h["dt"].get<double>()));
    o.ads = h.value("ads", std::string("ready"));
    o.consented = false;  // the preferences carry the consent
    o.demo = h.value("demo", false);
    o.escape_quits = h.value("escape_quits", true);
    o.script.clear();
    o.record.clear();
    return o;
}

// Writes the preferences, saved game and remote tuning that the header carries into `dir`,
// replacing files of those names. A part the header lacks is passed over. On false, `why` says
// what failed.
bool Replay::prepare_data_dir(const Recording& rec, const std::filesystem::path& dir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto& h = rec.header;
    if (h.contains("preferences") && h["preferences"].is_object() &&
        !engine::write_file_atomic(dir / "prefs.json", h["preferences"].dump(2) + "\n", "REPLAY")) {
        why = "cannot write the preferences into " + dir.string();
        return false;
    }
    if (h.contains("save") && h["save"].is_string()) {
        // The header holds the save as a code, not as the file's text, so it is decoded first; a
        // code that cannot be read stops the replay before any frame.
        auto doc = services::read_save_code(h["save"].get<std::string>(), why);
        if (!doc) {
            why = "the recording's saved game: " + why;
            return false;
        }
        if (!engine::write_file_atomic(dir / services::SaveSystem::FILE_NAME, *doc, "REPLAY")) {
            why = "cannot write the saved game into " + dir.string();
            return false;
        }
    }
    if (h.contains("remote_config") && h["remote_config"].is_string() &&
        !engine::write_file_atomic(dir / "remote_config.json", h["remote_config"].get<std::string>(), "REPLAY")) {
        why = "cannot write the remote tuning into " + dir.string();
        return false;
    }
    return true;
}

// Runs one frame: its actions first, then its time step, then the game, then the comparison if the
// game took a checkpoint. False means that no frame was run, because the recording is over or the
// game is quitting. A departure still returns true; the caller looks at it.
bool Replay::step() {
    if (frame_ >= rec_.frames || game_.quitting()) return false;
    const long f = frame_;
    while (next_action_ < rec_.actions.size() && rec_.actions[next_action_].frame == f && !game_.quitting())
        game_.apply(rec_.actions[next_action_++]);
    if (game_.quitting()) return false;
    // The header's step holds until a recorded time replaces it, and each time holds until the
    // next: with times at frames 0 and 10, frames 0 to 9 all use the first.
    if (f == 0) dt_ = rec_.header["dt"].get<double>();
    while (next_time_ < rec_.times.size() && rec_.times[next_time_].frame == f) dt_ = rec_.times[next_time_++].dt;
    game_.frame(dt_);
    ++frame_;
    if (!game_.checked_last_frame()) return true;
    scratch_.clear();
    {
        engine::Engine::Scope scope(game_.engine());
        write_checkpoint(scratch_);
    }
    // Kept whether or not the recording has a check here, for --update to write out.
    own_.emplace_back(f, scratch_);
    while (next_check_ < rec_.checks.size() && rec_.checks[next_check_].frame < f) ++next_check_;
    // Once a departure is noted nothing more is compared, so the message stays that of the first.
    if (next_check_ >= rec_.checks.size() || rec_.checks[next_check_].frame != f || !departure_.empty()) return true;
    const auto& recorded = rec_.checks[next_check_++].values;
    const auto replayed = nlohmann::ordered_json::parse(scratch_);
    for (const auto& [key, value] : recorded.items()) {
        // Both sides were parsed and are printed by the same library, so spelling in the file does
        // not matter. The keys walked are the recorded ones: one that only the replay has is not
        // reported, and one that the replay lacks reads "nothing".
        const std::string mine = replayed.contains(key) ? replayed[key].dump() : "nothing";
        if (mine != value.dump()) {
            departure_ = "departs at frame " + std::to_string(f) + ": " + key + " " + value.dump() + " recorded, " +
                         mine + " replayed";
            return true;
        }
    }
    return true;
}

// Copies the recording without its old check lines and merges in the given ones, which must be in
// frame order. With checks for frames 59 and 119, a line of frame 59 is copied first, and the
// check for 59 goes in before the first line of frame 60 or later.
std::string rewrite_checks(const Recording& rec, const std::vector<std::pair<long, std::string>>& checks) {
    std::string out;
    std::size_t next = 0;
    auto checks_before = [&](long frame) {
        for (; next < checks.size() && checks[next].first < frame; ++next)
            out += "{\"frame\": " + std::to_string(checks[next].first) + ", \"check\": " + checks[next].second + "}\n";
    };
    for (std::size_t i = 0; i < rec.lines.size(); ++i) {
        const std::string& line = rec.lines[i];
        if (i > 0 && line.find_first_not_of(" \t\r") != std::string::npos) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("check")) continue;
            // A check of frame F is taken once F has run: before every line of a later frame.
            if (j.is_object() && j.contains("frame") && j["frame"].is_number_integer()) checks_before(j["frame"].get<long>());
        }
        out += line + "\n";
    }
    // No line of a later frame follows the last checks, so they go at the end.
    checks_before(std::numeric_limits<long>::max());
    return out;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "irontap-replay-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, hence the writable string. On failure `path`
    // stays empty, which start_replay tests.
    if (char* made = ::mkdtemp(pattern.data())) path = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

// Readies everything the game needs before it is made. Returns -1 to go on, or the exit status: 2
// for a recording that cannot be used, 1 when the data directory cannot be made or filled.
int start_replay(const Options& options, ReplayStart& start) {
    if (!load_recording(options.replay, start.rec)) return 2;
    const auto& h = start.rec.header;
    // The recorded zone, as the session had it.
    if (h.contains("tz") && h["tz"].is_string()) setenv("TZ", h["tz"].get<std::string>().c_str(), 1);
    else if (h.contains("tz")) unsetenv("TZ");
    // After TZ is set and before the game is made, so that local times follow the recorded zone
    // from the first frame.
    engine::time_zone_changed();
    // Never the player's own data: a temporary copy unless --data-dir names one.
    start.options = Replay::game_options(start.rec, options);
    if (options.data_dir.empty()) {
        if (start.temp.path.empty()) {
            std::cerr << "irontap: cannot make a temporary data directory for the replay\n";
            return 1;
        }
        start.options.data_dir = start.temp.path.string();
    }
    std::string why;
    if (!Replay::prepare_data_dir(start.rec, start.options.data_dir, why)) {
        std::cerr << "irontap: " << why << "\n";
        return 1;
    }
    return -1;
}

// Exit status: 0 when the replay matches or the checkpoints were rewritten, 1 when something could
// not be written or set up, 2 for an unusable recording, 3 for a departure.
int run_replay(const Options& options) {
    engine::set_log_to_stderr_level(spdlog::level::err);
    engine::clear_captured_log();
    // Declared before the game, so it is destroyed after it: the temporary directory outlives the
    // game that uses it, and `replay` refers to the recording in it.
    ReplayStart start;
    if (int status = start_replay(options, start); status >= 0) return status;
    const Recording& rec = start.rec;
    const Options& o = start.options;
    GameApp game(o, true);
    Replay replay(game, rec);
    // --frames can only shorten the run; its default of -1 means the whole recording.
    const long limit = options.frames >= 0 ? std::min(options.frames, rec.frames) : rec.frames;
    // With --update a departure is expected, and the run goes on past it to collect the later
    // checkpoints too.
    while (replay.frames_run() < limit && (options.update || replay.departure().empty()))
        if (!replay.step()) break;
    game.quit();
    // Written before the departure is reported, so a replay that departs still leaves the state it
    // stopped in.
    if (!options.dump.empty()) {
        const std::string text = game.dump().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (!engine::write_output(options.dump, text, "REPLAY")) return 1;
    }
    if (options.update) {
        if (!engine::write_file_atomic(options.replay, rewrite_checks(rec, replay.own_checks()), "REPLAY")) return 1;
        std::cout << "replay checkpoints rewritten (" << replay.frames_run() << " frames, "
                  << replay.own_checks().size() << " checkpoints)\n";
        return 0;
    }
    if (!replay.departure().empty()) {
        std::cout << replay.departure() << "\n";
        return 3;
    }
    std::cout << "replay matches the recording (" << replay.frames_run() << " frames)\n";
    return 0;
}

}  // namespace driver
