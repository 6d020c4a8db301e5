// The headless driver as a maintainer uses it: exit codes, scripts, dumps, reproducibility.
#include <sys/stat.h>
#include "engine/web.h"
#include "services/remote_config.h"
#include "tests/driver/driver_fixture.h"
#include "tests/services/raw_server.h"

// Drives the headless program through whole command lines and judges it by what a caller can
// observe: the exit code, standard error and the JSON dump. A test usually takes the common
// arguments from base(), appends its own, calls run() and reads the dump back from its own
// directory. Exit code 0 means the run went through, 1 that its final save failed, and 2 that the
// arguments or the script were refused. The tuning source and its deadline are process-wide, so
// the tests that change them put them back for those that follow.
TEST_F(Driver, RunsTheRequestedFramesAndDumps) {
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "30"});
    // ASSERT rather than EXPECT, because read_json dereferences the file's contents unchecked, and
    // a failed run may have left no dump.
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    EXPECT_EQ(d["frame"], 30);
    for (const char* k : {"ui", "objects", "analytics", "log", "ads"}) EXPECT_TRUE(d.contains(k)) << k;
    // The "ui" part is keyed by object path. Finding the tap area under the game canvas shows that
    // 30 frames were enough to get past the consent gate.
    EXPECT_TRUE(d["ui"].contains("game.canvas/tap.area"));
}

TEST_F(Driver, BadScriptsStopBeforeTheFirstFrameNamingTheLine) {
    struct Case {
        std::string script;
        const char* names;
    };
    const Case cases[] = {
        {"{\"frame\":0,\"action\":\"tap\"}\n{\"frame\":1,\"action\":\"jump\"}\n", "line 2"},
        {"not json\n", "line 1"},
        {"{\"frame\":0,\"action\":\"click\"}\n", "line 1"},
        {"{\"action\":\"tap\"}\n", "line 1"},
        {"{\"frame\":0,\"action\":\"press\",\"x\":540}\n", "line 1"},
        {"{\"frame\":0,\"action\":\"press\",\"x\":540,\"y\":\"top\"}\n", "line 1"},
        {"{\"frame\":0,\"action\":\"tap\"}\n{\"frame\":0,\"action\":\"press\",\"x\":1081,\"y\":5}\n", "line 2"},
        {"{\"frame\":0,\"action\":\"press\",\"x\":5,\"y\":-0.5}\n", "line 1"},
        // A shift beyond 100 years overflowed the dates.
        {"{\"frame\":0,\"action\":\"tap\"}\n{\"frame\":1,\"action\":\"clock\",\"seconds\":1e300}\n", "line 2"},
        {"{\"frame\":1,\"action\":\"clock\",\"seconds\":-3155760001}\n", "line 1"},
        {"{\"frame\":0,\"action\":\"import\",\"code\":7}\n", "line 1"},
        // A NUL ended the parser's input: the line, and what followed, went unread.
        {std::string("{\"frame\":0,\"action\":\"tap\"}\n{\"frame\":1,\"action\":\"tap\"}\0{\"frame\":2,\"action\":\"quit\"}\n", 82), "line 2"},
        // A million presses took 11 s and counted as one tap.
        {"{\"frame\":0,\"action\":\"tap\",\"count\":1001}\n", "line 1"},
        {"{\"frame\":0,\"action\":\"\\u001b[2Jtap\"}\n", "\\x1b[2Jtap"},
    };
    for (auto& c : cases) {
        auto script = write("bad.jsonl", c.script);
        testing::internal::CaptureStderr();
        auto args = base("data", "bad.json");
        args.insert(args.end(), {"--frames", "5", "--script", script.string()});
        EXPECT_EQ(run(args), 2) << c.script;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.names), std::string::npos) << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << "a control sequence reached the terminal";
        EXPECT_FALSE(fs::exists(dir / "bad.json"));
    }
}

TEST_F(Driver, BadArgumentsExitWithTwo) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--headless", "--frames", "3", "--fps", "10"}), 2);
    for (const char* clock : {"noon", "2026-06-01T12:00:00+2", "2026-06-01T12:00:00+19:00", "2026-06-01T12:00:00 Z",
                              "2026-02-30T12:00:00", "2026-6-1T1:0:0",
                              // Year 0 is no year of the clock; 12:00:60 was taken as 12:01:00.
                              "0000-06-01T12:00:00", "2026-06-01T12:00:60", "2026-06-01T23:59:60Z"})
        EXPECT_EQ(run({"--headless", "--frames", "3", "--clock", clock}), 2) << clock;
    EXPECT_EQ(run({"--headless", "--frames", "3", "--seed", "-1"}), 2);  // not wrapped round to a huge seed
    EXPECT_EQ(run({"--headless"}), 2);
    // An empty data directory fell back to the player's own save folder.
    EXPECT_EQ(run({"--headless", "--frames", "3", "--data-dir", ""}), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("--data-dir wants a directory"), std::string::npos) << err;
}

TEST_F(Driver, AClickThatFindsNothingLogsAWarning) {
    auto script = write("s.jsonl", "{\"frame\":3,\"action\":\"click\",\"target\":\"no.such/button\"}\n");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "5", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    auto log = read_json(dir / "d.json")["log"];
    // Exactly one entry: the missing target is reported once, and an otherwise ordinary run logs
    // nothing. It also guards the log[0] below.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["level"], "warning");
    EXPECT_NE(log[0]["message"].get<std::string>().find("no.such/button"), std::string::npos);
}

TEST_F(Driver, APressActionPressesThatPointOfTheScreen) {
    // The load button's middle, then a point of the bare screen beside the character.
    auto script = write("s.jsonl",
                        "{\"frame\":10,\"action\":\"press\",\"x\":540,\"y\":270}\n"
                        "{\"frame\":11,\"action\":\"press\",\"x\":100,\"y\":1000.5}\n");
    auto args = base("data", "d.json");
    // Twelve frames are numbered 0 to 11, so the second press falls in the last one.
    args.insert(args.end(), {"--frames", "12", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    EXPECT_TRUE(d["ui"]["game.canvas/load.menu"]["active"].get<bool>());
    // Neither press may count as a tap: the first lands on a button, the second on the panel that
    // button opened.
    EXPECT_EQ(d["tap_manager"]["clickTimestamps"], 0) << "the second press met the open panel";
    EXPECT_TRUE(d["log"].empty()) << d["log"];
}

TEST_F(Driver, SameSeedClockAndScriptGiveTheSameDump) {
    auto script = write("s.jsonl",
                        "{\"frame\":2,\"action\":\"tap\",\"count\":3}\n"
                        "{\"frame\":40,\"action\":\"clock\",\"seconds\":450}\n"
                        "{\"frame\":50,\"action\":\"pause\"}\n{\"frame\":51,\"action\":\"resume\"}\n");
    for (const char* out : {"a.json", "b.json"}) {
        // Each run gets a data directory of its own; with a shared one, the second would start
        // from the first one's save and could not match.
        auto args = base(std::string("data-") + out, out);
        args.insert(args.end(), {"--frames", "120", "--seed", "9", "--script", script.string()});
        ASSERT_EQ(run(args), 0);
    }
    // Compares parsed values, so the layout of the text plays no part.
    EXPECT_EQ(read_json(dir / "a.json"), read_json(dir / "b.json"));
}

TEST_F(Driver, QuitEndsTheRunAtItsFrame) {
    auto script = write("s.jsonl", "{\"frame\":7,\"action\":\"quit\"}\n");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "100", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    // A quit still writes the dump, and its frame is that of the quit action, not the 100 allowed.
    EXPECT_EQ(read_json(dir / "d.json")["frame"], 7);
}

// One byte that is not UTF-8 in prefs.json or settings.json made writing the dump throw; a final save
// that failed was reported as success.
TEST_F(Driver, HostileFilesStillGiveAValidDumpAndAFailedFinalSaveExitsWithOne) {
    const std::string bad = "{\"GDPR\": 1, \"\xff\xfe\": 2";  // truncated, and not UTF-8
    // write() creates no parent directories; without this the stream would fail silently and the
    // run would meet no damaged prefs file.
    fs::create_directories(dir / "data");
    write("data/prefs.json", bad);
    auto settings = write("settings.json", bad);
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "5", "--settings", settings.string()});
    testing::internal::CaptureStderr();
    ASSERT_EQ(run(args), 0);
    testing::internal::GetCapturedStderr();
    auto d = read_json(dir / "d.json");  // parses: valid UTF-8 throughout
    // Two damaged files, so at least two entries; others may join them.
    EXPECT_GE(d["log"].size(), 2u);

    // The data directory is a file: nothing can be saved, and the run says so.
    write("blocked", "");
    auto blocked = base("blocked", "b.json");
    blocked.insert(blocked.end(), {"--frames", "5"});
    testing::internal::CaptureStderr();
    // Not 2: the command line was fine and the frames ran, only the save was lost.
    EXPECT_EQ(run(blocked), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not be saved"), std::string::npos) << err;
}

// A tuning server that never answers held the headless run for good; now the fetch fails at its
// deadline and the run ends on the default values.
TEST_F(Driver, AHeadlessRunEndsWhateverTheTuningServerDoes) {
    irontap_test::RawServer server([](int, const auto& stop) { irontap_test::hang(stop); });
    // Shortened so that the test waits about a second for the fetch to give up.
    services::RemoteConfig::set_deadline_seconds(1.0);
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "5", "--remote-config", server.url()});
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(run(args), 0);
    // One second for the deadline plus ten for everything else, a loose bound that a slow machine
    // can still meet.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0 + 10);
    // Both settings are static and outlast the run. The checks above are EXPECTs so that these
    // lines are reached even when one fails.
    services::RemoteConfig::set_deadline_seconds(services::RemoteConfig::DEFAULT_DEADLINE_SECONDS);
    services::RemoteConfig::set_source_override("");
    bool failed = false;
    const auto d = read_json(dir / "d.json");
    for (auto& e : d["log"]) failed |= e["message"].get<std::string>().find("CONFIG: fetch from") != std::string::npos;
    EXPECT_TRUE(failed);
}

// /dev/zero as the script, the settings or the tuning file ran out of memory; a FIFO blocked.
TEST_F(Driver, SpecialFilesAreRefusedNotRead) {
    const fs::path fifo = dir / "fifo";
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait for good.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        const char* option;
        std::string file;
        // The expected exit code: a script that cannot be read stops the run with 2, while
        // unreadable settings or tuning values let it go on and end with 0.
        int status;
    };
    const Case cases[] = {
        {"--script", "/dev/zero", 2},     {"--script", fifo.string(), 2},      {"--settings", "/dev/zero", 0},
        {"--settings", fifo.string(), 0}, {"--remote-config", "/dev/zero", 0}, {"--remote-config", fifo.string(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.file);
        auto args = base("data", "d.json");
        args.insert(args.end(), {"--frames", "3", c.option, c.file});
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(args), c.status);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.status == 2) {
            EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
        }
        // Cleared after each case, so that a tuning file named in one is not still the source in
        // the next.
        services::RemoteConfig::set_source_override("");
    }
}

// Pressing a legal page's link in a run without a window started xdg-open; now it only says
// which page it would have opened.
TEST_F(Driver, ARunWithoutAWindowStartsNoBrowser) {
    const std::string page = "https://example.invalid/terms";
    auto settings = write("settings.json", nlohmann::json{{"terms_url", page}}.dump());
    auto script = write("terms.jsonl", click(20, names::path::CONSENT_TC));
    int started = 0;
    auto previous = engine::set_url_opener([&](const std::string&) { return ++started, true; });
    auto args = std::vector<std::string>{"--headless",          "--data-dir", (dir / "data").string(), "--dump",
                                         (dir / "d.json").string(), "--frames", "30",
                                         "--script",            script.string(), "--settings", settings.string()};
    ASSERT_EQ(run(args), 0);
    engine::set_url_opener(previous);
    EXPECT_EQ(started, 0) << "the opener of the system was asked";
    int said = 0;
    const auto log = read_json(dir / "d.json")["log"];
    for (auto& e : log)
        said += e["message"].get<std::string>().find("opens no browser; the page is " + page) != std::string::npos;
    EXPECT_EQ(said, 1) << log.dump();
}

// Log lines that outside text cannot forge or flood: each is one line, a control character from a
// file is written escaped, a value quoted is cut short, and a setting out of range is named once.
// (A prefs key "a\nPREFS: fake line" printed a forged line; a 3,000,000-digit number a 3 MB one.)
TEST_F(Driver, LogLinesCannotBeForgedOrFlooded) {
    struct Case {
        const char* name;
        std::string prefs;
        std::string said;  // in one line of the dump's log
    };
    const Case cases[] = {
        {"a forged line", R"({"GDPR": 1, "a\nPREFS: fake line": "x"})", "ignoring \"a\\nPREFS: fake line\""},
        {"an escape", R"({"GDPR": 1, "\u001b[2J": "x"})", "ignoring \"\\x1b[2J\""},
        {"a huge number", "{\"GDPR\": 1, \"volume\": 1" + std::string(3000000, '0') + "}", "more than the"},
        {"a long number", "{\"GDPR\": 1, \"volume\": 1" + std::string(900000, '0') + "}", "\"volume\" is beyond"},
        {"a long key", "{\"GDPR\": 1, \"" + std::string(100000, 'k') + "\": \"x\"}",
         ("ignoring \"" + std::string(80, 'k') + "...\" in").c_str()},
        {"volume 500", R"({"GDPR": 1, "volume": 500})", "volume = 500 is outside 0 to 100; using 100"},
        {"number format 7", R"({"GDPR": 1, "number_format": 7})", "number_format = 7 is outside 0 to 2; using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        write("data/prefs.json", c.prefs);
        auto args = std::vector<std::string>{"--headless", "--data-dir", (dir / "data").string(), "--dump",
                                             (dir / "d.json").string(), "--frames", "80"};
        testing::internal::CaptureStderr();
        ASSERT_EQ(run(args), 0);
        testing::internal::GetCapturedStderr();
        int said = 0;
        const auto log = read_json(dir / "d.json")["log"];
        for (auto& e : log) {
            const std::string m = e["message"];
            EXPECT_EQ(m.find('\n'), std::string::npos) << m;
            EXPECT_EQ(m.find('\x1b'), std::string::npos) << m;
            EXPECT_LT(m.size(), 1000u) << m.substr(0, 200);
            said += m.find(c.said) != std::string::npos;
        }
        EXPECT_EQ(said, 1) << log.dump().substr(0, 2000);
    }
}
