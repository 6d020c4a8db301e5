// Recordings: a session recorded with --record replays with --replay to the frame; an edited one
// departs where it first matters; a damaged or cut one is a bad script naming its line.
#include <csignal>
#include <cstdlib>
#include <sstream>
#include "driver/recording.h"
#include "tests/driver/driver_fixture.h"

namespace {

// Each test runs a session through run() and checks what it left: the exit status, the text in out
// and err, and the files under dir. The statuses expected here are 0 for a finished run or a
// matching replay, 2 for a recording that cannot be read and 3 for a replay that departs from it.
struct Recordings : Driver {
    std::string out, err;

    // Runs the command line as main() does (replays and headless runs); the exit status.
    int run(std::vector<std::string> args) {
        auto parsed = parse_args(std::move(args));
        // A status of 0 or more means parsing already settled the outcome, so nothing runs and out
        // and err keep the text of the run before. The return stands ahead of the captures because
        // gtest allows one capture per stream at a time, ended by its GetCaptured call.
        if (parsed.exit_code >= 0) return parsed.exit_code;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const auto& o = parsed.options;
        int rc = o.replay.empty() ? driver::run_headless(o) : driver::run_replay(o);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    // The file must be there: the result is dereferenced without a check.
    std::string read(const fs::path& p) { return *engine::read_file(p); }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper, not
    // the test that called it.
    void write(const fs::path& p, const std::string& text) { ASSERT_TRUE(engine::write_file_atomic(p, text)); }

    // Consent, bursts of taps, a purchase in the upgrade menu, a pause and a clock jump.
    std::string session() {
        std::string s = click(3, "consent.canvas/accept.button");
        // Frames 40, 43 and so on to 697 give 220 lines of two taps. The line break sits in an
        // ordinary literal, since in the raw one it would stay a backslash and an n.
        for (int f = 40; f < 700; f += 3) s += R"({"frame": )" + std::to_string(f) + R"(, "action": "tap", "count": 2})" "\n";
        s += click(710, "game.menu/menus/upgrade.button");
        s += click(715, "upgrades.menu/upgrades.list/1/button");
        s += click(720, "upgrades.menu/close.button");
        s += line(730, "pause") + line(760, "resume");
        s += R"({"frame": 770, "action": "clock", "seconds": 600})" "\n";
        // 55 presses at a fixed point, frames 780 to 996, so the recording also holds input after
        // the clock jump.
        for (int f = 780; f < 1000; f += 4) s += R"({"frame": )" + std::to_string(f) + R"(, "action": "press", "x": 300, "y": 900})" "\n";
        return s;
    }
    // Records the session into rec.jsonl (its own data directory "live").
    void record() {
        write(dir / "script.jsonl", session());
        // The fixed clock makes the header's start time predictable, and 1100 frames leave the
        // game running for a while after the last press at 996.
        ASSERT_EQ(run({"--headless", "--frames", "1100", "--clock", "2026-06-01T12:00:00", "--data-dir",
                       (dir / "live").string(), "--script", (dir / "script.jsonl").string(), "--record",
                       (dir / "rec.jsonl").string()}),
                  0)
            << err;
    }
    // Names no data directory unless the caller adds one in more.
    int replay(const fs::path& file, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--headless", "--replay", file.string()};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
    std::vector<std::string> lines(const fs::path& p) {
        std::vector<std::string> v;
        std::istringstream in(read(p));
        // getline drops the line break, so a last line without one looks the same as a whole line;
        // the cut-off case therefore works on the joined text instead.
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    static std::string join(const std::vector<std::string>& v) {
        std::string s;
        for (auto& l : v) s += l + "\n";
        return s;
    }
};

TEST_F(Recordings, ReplayMatchesAndEndsWithTheSameSavedGame) {
    record();
    const auto rec = lines(dir / "rec.jsonl");
    auto header = nlohmann::json::parse(rec[0]);
    EXPECT_EQ(header[driver::RECORDING_KEY], driver::RECORDING_FORMAT);
    EXPECT_EQ(header["clock"], "2026-06-01T12:00:00.000Z");
    EXPECT_TRUE(header["save"].is_null());  // a first start
    EXPECT_EQ(rec.back(), R"({"frame": 1100, "action": "quit"})");
    int checks = 0;
    for (auto& l : rec) checks += l.find("\"check\"") != std::string::npos;
    EXPECT_EQ(checks, 36);  // a second's worth of frames each, the clock jump no game time

    // The replay gets a directory of its own, so that the save it ends with can be set beside the
    // one the live session left.
    ASSERT_EQ(replay(dir / "rec.jsonl", {"--data-dir", (dir / "again").string()}), 0) << err;
    EXPECT_EQ(out, "replay matches the recording (1100 frames)\n");
    // Compared as parsed JSON, so spacing and key order do not count. This has to come before the
    // next recording, which plays on in the live directory.
    EXPECT_EQ(nlohmann::json::parse(read(dir / "again/save.json")), nlohmann::json::parse(read(dir / "live/save.json")));

    // From the saved game it ended with: the next session starts from it, recorded as a save code.
    write(dir / "script2.jsonl", click(3, "welcome.card/ok.button") + line(40, "tap"));
    ASSERT_EQ(run({"--headless", "--frames", "200", "--clock", "2026-06-01T13:00:00", "--data-dir",
                   (dir / "live").string(), "--script", (dir / "script2.jsonl").string(), "--record",
                   (dir / "rec2.jsonl").string()}),
              0);
    EXPECT_TRUE(nlohmann::json::parse(lines(dir / "rec2.jsonl")[0])["save"].is_string());
    ASSERT_EQ(replay(dir / "rec2.jsonl"), 0) << err;
    EXPECT_EQ(out, "replay matches the recording (200 frames)\n");
}

TEST_F(Recordings, AReplayLeavesThePlayersDataAlone) {
    record();
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    ASSERT_EQ(replay(dir / "rec.jsonl"), 0) << err;
    unsetenv("XDG_DATA_HOME");
    // The folder must not even be created, which is stricter than finding no save in it.
    EXPECT_FALSE(fs::exists(dir / "xdg"));
}

TEST_F(Recordings, AnEditedRecordingDepartsWhereItFirstMatters) {
    record();
    auto rec = lines(dir / "rec.jsonl");
    // The first press of the tap control removed: the workout lags one repetition from the next checkpoint on.
    const auto first_tap = std::find(rec.begin(), rec.end(), R"({"frame": 40, "action": "tap", "count": 2})");
    ASSERT_NE(first_tap, rec.end());
    rec.erase(first_tap);
    write(dir / "edited.jsonl", join(rec));
    EXPECT_EQ(replay(dir / "edited.jsonl"), 3);
    long first_check_after = 0;
    for (auto& l : rec) {
        auto j = nlohmann::json::parse(l);
        // The check for the key comes first and passes over the header and the action lines.
        // Checkpoints before frame 40 still match, as the removed tap had not yet played a part.
        if (j.contains("check") && j["frame"] >= 40) {
            first_check_after = j["frame"];
            break;
        }
    }
    // rfind from position 0 finds the text only at the very start of the output.
    EXPECT_EQ(out.rfind("departs at frame " + std::to_string(first_check_after) + ": ", 0), 0u) << out;
    EXPECT_NE(out.find(" recorded, "), std::string::npos) << out;
    EXPECT_NE(out.find(" replayed"), std::string::npos) << out;

    // --update takes the replay's own checkpoints; then it matches.
    ASSERT_EQ(replay(dir / "edited.jsonl", {"--update"}), 0) << err;
    ASSERT_EQ(replay(dir / "edited.jsonl"), 0) << out << err;
    EXPECT_EQ(out, "replay matches the recording (1100 frames)\n");
}

TEST_F(Recordings, ABadRecordingIsABadScriptNamingItsLine) {
    record();
    const auto rec = lines(dir / "rec.jsonl");
    auto with = [&](std::size_t at, const std::string& text) {
        auto v = rec;
        v[at] = text;
        return join(v);
    };
    auto header = nlohmann::ordered_json::parse(rec[0]);
    header[driver::RECORDING_KEY] = 2;
    // Ends in a line break, so dropping ten characters cuts into the quit line and leaves
    // {"frame": 1100, "action" as the last one.
    const std::string whole = join(rec);
    struct Case {
        const char* what;
        std::string text;
        std::string says;
    } cases[] = {
        {"cut in the middle of a line", whole.substr(0, whole.size() - 10),
         "line " + std::to_string(rec.size()) + ": cut off"},
        {"a damaged line", with(5, R"({"frame": 40, "action": "tap", "co)"), "line 6: not JSON"},
        {"an unknown action", with(5, R"({"frame": 40, "action": "jump"})"), "line 6: unknown action"},
        {"not a recording", with(0, R"({"frame": 0, "action": "tap"})"), "line 1: not a recording"},
        {"another format version", with(0, header.dump()), "a recording of format version 2; this irontap reads version 1"},
        {"empty", "", "empty"},
        {"blank lines only", "\n \n", "empty"},
    };
    for (auto& c : cases) {
        const std::string& says = c.says;
        write(dir / "bad.jsonl", c.text);
        EXPECT_EQ(replay(dir / "bad.jsonl"), 2) << c.what;
        EXPECT_NE(err.find(says), std::string::npos) << c.what << ": " << err;
        // Standard output stays empty: the refusal goes to the error stream alone.
        EXPECT_EQ(out, "") << c.what;
    }
}

TEST_F(Recordings, AnotherProgramVersionReplaysWithAWarning) {
    record();
    auto rec = lines(dir / "rec.jsonl");
    // ordered_json keeps the header's keys in their recorded order when it is dumped again.
    auto header = nlohmann::ordered_json::parse(rec[0]);
    header["program"] = "0.0-old";
    rec[0] = header.dump();
    write(dir / "old.jsonl", join(rec));
    ASSERT_EQ(replay(dir / "old.jsonl"), 0) << err;
    EXPECT_NE(err.find("warning: the recording was made by irontap \"0.0-old\""), std::string::npos) << err;
    EXPECT_EQ(out, "replay matches the recording (1100 frames)\n");
}

TEST_F(Recordings, AKilledRecordingReplaysToItsLastSecond) {
    // A long run killed part way: every line but the last second's is there, and whole.
    std::string taps;
    // Over 57,000 taps across 400,000 frames, meant to keep the program busy when the kill comes
    // after one second.
    for (int f = 40; f < 400000; f += 7) taps += R"({"frame": )" + std::to_string(f) + R"(, "action": "tap"})" "\n";
    write(dir / "taps.jsonl", click(3, "consent.canvas/accept.button") + taps);
    // Runs the real program as a process of its own, since a SIGKILL within run() would end the
    // tests too.
    const std::string cmd = "timeout -s KILL 1 " + std::string(IRONTAP_BINARY) +
                            " --headless --frames 400000 --clock 2026-06-01T12:00:00 --data-dir " +
                            (dir / "live").string() + " --script " + (dir / "taps.jsonl").string() + " --record " +
                            (dir / "killed.jsonl").string() + " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // 128 + 9 = 137 shows that the kill struck. A run that finished within the second gives
    // another status and fails here, as it would prove nothing about a cut recording.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) << status;
    const auto rec = lines(dir / "killed.jsonl");
    ASSERT_GT(rec.size(), 3u);
    const auto last = nlohmann::json::parse(rec.back());
    ASSERT_TRUE(last.contains("check")) << rec.back();  // flushed at a second's end, never mid-line
    ASSERT_EQ(replay(dir / "killed.jsonl"), 0) << err;
    // A checkpoint names the frame it was taken in, counted from 0, so one at frame 299 stands for
    // 300 frames. The quit line of a finished recording holds the count itself, 1100 for 1100
    // frames.
    EXPECT_EQ(out, "replay matches the recording (" + std::to_string(last["frame"].get<long>() + 1) + " frames)\n");
}

TEST_F(Recordings, ScriptActionsReadBackAsTheyAreWritten) {
    // What a window records (pointer halves, keys, an ad's reward) is a script line like any other.
    const char* texts[] = {
        R"({"frame": 7, "action": "down", "x": 540.5, "y": -20, "pointer": -1})",
        R"({"frame": 9, "action": "up", "x": 12, "y": 1900.25, "pointer": 3})",
        R"({"frame": 3, "action": "key", "key": "Escape"})",
        R"({"frame": 3, "action": "ad", "event": "reward"})",
        R"({"frame": 4, "action": "clock", "seconds": -1.5})",
        R"({"frame": 5, "action": "click", "target": "a \"quoted\"/b"})",
        R"({"frame": 6, "action": "tap", "count": 4})",
    };
    for (const char* t : texts) {
        driver::Action a;
        // parse_action returns the reason for a refusal, and an empty text means the line was
        // read.
        ASSERT_EQ(driver::parse_action(nlohmann::json::parse(t), a), "") << t;
        std::string back;
        driver::write_action(a, a.frame, back);
        // Compared character by character, so field order, spacing, escaped quotes and number
        // forms such as -20 and 540.5 must all survive the round trip.
        EXPECT_EQ(back, t);
    }
    driver::Action a;
    // A line that is sound JSON can still be refused, here with x at 1e9; only the presence of a
    // reason is tested, not its wording.
    EXPECT_NE(driver::parse_action(nlohmann::json::parse(R"({"frame": 1, "action": "down", "x": 1e9, "y": 0})"), a), "");
}

}  // namespace
