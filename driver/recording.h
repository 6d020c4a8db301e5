// Recordings: a session as JSON Lines that replays to the frame. The first line holds what the
// start needs (format and program versions, seed, start clock and TZ, the size, the preferences,
// the saved game as a save code); then the session in the script's own actions, each frame's time
// where it changes ({"frame": F, "dt": S}), and every second of game time a checkpoint of the
// rules' state ({"frame": F, "check": {...}}, taken once frame F has run), which a replay compares.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "driver/options.h"
#include "driver/script.h"
#include "engine/engine.h"

namespace driver {

class GameApp;

inline constexpr int RECORDING_FORMAT = 1;
// The first line's key that names a recording, with its format version as value.
inline constexpr const char* RECORDING_KEY = "irontap_recording";
const char* program_version();

// The rules' state as one JSON object's text (game_manager's and incremental_logic's fields),
// appended to `out`; allocates nothing while `out` has room.
void write_checkpoint(std::string& out);

// Writes a session as it goes: lines gather in a buffer reserved ahead and go out at each flush
// (each second of game time, and at quit) through the careful writer's append, so a kill loses at
// most the last second and never leaves a line cut. Without a file it keeps the session in memory.
class Recorder {
public:
    explicit Recorder(std::filesystem::path file);
    // The first line; a file is written afresh with it.
    void start(const nlohmann::ordered_json& header);
    void action(long frame, const Action& a);
    void frame_time(long frame, double dt);
    void checkpoint(long frame);
    void flush();
    // The whole session so far: what went out (in memory, or read back from the file) and what has not yet.
    std::string session_text() const;
    bool to_file() const { return !file_.empty(); }

private:
    std::filesystem::path file_;
    std::string buffer_;
    std::string kept_;  // memory only: what was flushed
    bool failed_ = false;
};

// "report a problem": the session so far with the log's warnings and errors (lines a replay
// passes over), as one file in reports/ of the data directory; the line for the player's toast.
std::string write_report(const Recorder& recorder, engine::Engine& engine);

// A temporary data directory that is removed with it.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// A recording read back.
struct Recording {
    nlohmann::json header;
    std::vector<Action> actions;  // sorted by frame
    struct FrameTime {
        long frame;
        double dt;
    };
    std::vector<FrameTime> times;  // in frame order
    struct Check {
        long frame;
        int line;
        nlohmann::ordered_json values;
    };
    std::vector<Check> checks;
    std::vector<std::string> lines;  // the file's lines, for --update
    long frames = 0;                 // frames it covers
    std::string error;               // "line N: ..." (or a refusal of the whole file)
    std::string warning;             // another program version
};
Recording parse_recording(const std::string& text);

// Steps a recording's game one frame at a time at the recorded frame times, comparing the
// checkpoints as it goes.
class Replay {
public:
    // The game's options from the recording (data directory as `options` names it).
    static Options game_options(const Recording& rec, const Options& options);
    // Writes the recording's preferences, saved game and cached tuning into `dir`.
    static bool prepare_data_dir(const Recording& rec, const std::filesystem::path& dir, std::string& why);

    Replay(GameApp& game, const Recording& rec) : game_(game), rec_(rec) {}
    // One frame; false once the game quits or the recording ends.
    bool step();
    long frames_run() const { return frame_; }
    double last_dt() const { return dt_; }
    // "" while the checkpoints agree, else the first departure.
    const std::string& departure() const { return departure_; }
    // The replay's own checkpoints, by frame (for --update).
    const std::vector<std::pair<long, std::string>>& own_checks() const { return own_; }

private:
    GameApp& game_;
    const Recording& rec_;
    std::size_t next_action_ = 0, next_time_ = 0, next_check_ = 0;
    long frame_ = 0;
    double dt_ = 0;
    std::string departure_;
    std::vector<std::pair<long, std::string>> own_;
    std::string scratch_;
};

// Reads and checks a recording file; prints why on standard error and returns false when bad.
bool load_recording(const std::string& file, Recording& rec);

// What a replay starts from: the recording read, the recorded zone set, and the game's options on
// a data directory made from it (a temporary one unless --data-dir names one).
struct ReplayStart {
    Recording rec;
    TempDir temp;
    Options options;
};
// -1 when ready, else the exit status (the reason printed on standard error).
int start_replay(const Options& options, ReplayStart& start);
// `irontap --replay FILE --headless`: 0 matches, 3 departs, 2 bad recording, 1 not written.
int run_replay(const Options& options);
// The recording's lines with `checks` in place of its checkpoints.
std::string rewrite_checks(const Recording& rec, const std::vector<std::pair<long, std::string>>& checks);


}  // namespace driver
