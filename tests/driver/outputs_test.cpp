// Every file the program writes goes through one writer: a FIFO, a device node, a directory or a
// symbolic link where an output goes is refused with a message, a non-zero exit where the user
// named it, and left as it was. (A FIFO as --dump used to be replaced, /dev/null too, exit 0;
// analytics.jsonl as a FIFO hung the game, as a link it was appended through.)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <chrono>
#include <functional>
#include <fstream>
#include <thread>
#include "sim/simulator.h"
#include "tests/driver/driver_fixture.h"

using Outputs = Driver;

namespace {

// What stands at a path, to tell that it was left as it was.
std::string kind_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return "dir";
    if (S_ISCHR(st.st_mode)) return "device";
    return "file";
}

int run_any(const std::vector<std::string>& args, std::string* err = nullptr, std::string* out = nullptr) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    auto parsed = parse_args(args);
    const int code = parsed.exit_code >= 0        ? parsed.exit_code
                     : parsed.options.sim         ? sim::run(parsed.options)
                                                  : driver::run_headless(parsed.options);
    const std::string e = ::testing::internal::GetCapturedStderr(), o = ::testing::internal::GetCapturedStdout();
    if (err) *err = e;
    if (out) *out = o;
    return code;
}

}  // namespace

TEST_F(Outputs, AnOutputThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    const fs::path victim = dir / "victim.txt";
    write("victim.txt", "keep me\n");
    struct Target {
        const char* kind;
        std::function<bool(const fs::path&)> make;
    };
    std::vector<Target> targets = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {"dir", [](const fs::path& p) { return fs::create_directory(p); }},
        {"link", [&](const fs::path& p) { return ::symlink(victim.c_str(), p.c_str()) == 0; }},
    };
    if (::geteuid() == 0)
        targets.push_back({"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }});
    else
        std::cout << "[ SKIPPED  ] a device node as the output: mknod needs root, and this test runs as uid "
                  << ::geteuid() << "\n";
    const std::vector<std::pair<const char*, std::vector<std::string>>> outputs = {
        {"--dump", {"--headless", "--frames", "1", "--data-dir", (dir / "data").string(), "--dump"}},
        {"--screenshot", {"--frames", "1", "--data-dir", (dir / "data").string(), "--screenshot"}},
        {"sim --report", {"sim", "--bot", "idle", "--minutes", "0.05", "--report"}},
        {"sim --csv", {"sim", "--bot", "idle", "--minutes", "0.05", "--csv"}},
        {"sim --plot", {"sim", "--bot", "idle", "--minutes", "0.05", "--plot"}},
        {"sim --html", {"sim", "--bot", "idle", "--minutes", "0.05", "--html"}},
    };
    int n = 0;
    for (const auto& t : targets)
        for (const auto& [name, args] : outputs) {
            SCOPED_TRACE(std::string(name) + " onto a " + t.kind);
            const fs::path p = dir / ("out-" + std::to_string(n++));
            ASSERT_TRUE(t.make(p));
            auto a = args;
            a.push_back(p.string());
            std::string err;
            EXPECT_NE(run_any(a, &err), 0);
            EXPECT_NE(err.find("will not write it"), std::string::npos) << err;
            EXPECT_EQ(kind_of(p), t.kind);
        }
    EXPECT_EQ(*engine::read_file(victim), "keep me\n");
}

// "-" is standard output for the dump and the simulator's report and table.
TEST_F(Outputs, ADashIsStandardOutput) {
    std::string out;
    ASSERT_EQ(run_any({"--headless", "--frames", "1", "--data-dir", (dir / "data").string(), "--dump", "-"}, nullptr,
                      &out),
              0);
    EXPECT_EQ(nlohmann::json::parse(out)["frame"], 1);
    ASSERT_EQ(run_any({"sim", "--bot", "idle", "--minutes", "0.05", "--report", "-"}, nullptr, &out), 0);
    EXPECT_NE(out.find("\"medians\""), std::string::npos);
    EXPECT_FALSE(fs::exists("-"));
}

// The game's own files in the data directory (itself a link, which is fine): analytics.jsonl as a
// link or a FIFO is not written through and does not hold the game up; the game plays on.
TEST_F(Outputs, TheAnalyticsQueueIsNeverAppendedThroughALinkOrAFifo) {
    const fs::path real = dir / "real-data";
    fs::create_directories(real);
    fs::create_directory_symlink(real, dir / "data");
    write("victim.txt", "keep me\n");
    for (const char* kind : {"link", "fifo"}) {
        SCOPED_TRACE(kind);
        fs::remove(real / "analytics.jsonl");
        if (std::string(kind) == "link") fs::create_symlink(dir / "victim.txt", real / "analytics.jsonl");
        else ASSERT_EQ(::mkfifo((real / "analytics.jsonl").c_str(), 0600), 0);
        // A set a repetition, one short of a level: the first set is a level and an event.
        write("data/save.json", R"({"format":1,"components":{"game_manager":{"current_level":0.99}}})");
        auto args = base("data", "d.json");
        args.insert(args.end(), {"--frames", "300", "--script", write("taps.jsonl", steady_taps(1, 300, 10)).string(),
                                 "--remote-config", write("tuning.json", R"({"reps_per_set": 1})").string()});
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(run(args), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        auto d = read_json(dir / "d.json");
        EXPECT_FALSE(d["analytics"].empty());
        EXPECT_NE(d["log"].dump().find("ANALYTICS: cannot write"), std::string::npos) << d["log"].dump();
        EXPECT_EQ(kind_of(real / "analytics.jsonl"), kind);
        EXPECT_TRUE(fs::exists(real / "save.json")) << "the game saved in the linked data directory";
    }
    EXPECT_EQ(*engine::read_file(dir / "victim.txt"), "keep me\n");
}

// A killed run's temporary files: the game's own pattern, a minute old, go at the next start; a
// fresh one (another run writing now) and names of any other pattern stay.
TEST_F(Outputs, StaleTemporariesOfTheGamesOwnPatternGoAtTheNextStart) {
    fs::create_directories(dir / "data" / "backups");
    const std::vector<std::pair<std::string, bool>> files = {
        {"data/prefs.json.tmp-4242-0123456789abcdef", true},
        {"data/backups/start-2026-06-01T12-00-00.000.json.tmp-4242-fedcba9876543210", true},
        {"data/remote_config.json.tmp-77-00000000000000ff", true},
        {"data/prefs.json.tmp-4242-0123456789abcdeX", false},  // not of the pattern
        {"data/notes.txt", false},
    };
    for (auto& [name, stale] : files) {
        write(name, "half");
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    }
    write("data/fresh.json.tmp-4242-0123456789abcdef", "being written");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "1"});
    ASSERT_EQ(run(args), 0);
    for (auto& [name, stale] : files) EXPECT_EQ(fs::exists(dir / name), !stale) << name;
    EXPECT_TRUE(fs::exists(dir / "data/fresh.json.tmp-4242-0123456789abcdef"));
}

// The game's own files as links: never written through or replaced, and the game still saves
// what it can (save.json itself when only its backup's name is taken).
TEST_F(Outputs, TheSavesBackupAsALinkIsLeftAndTheGameStillSaves) {
    write("victim.txt", "keep me\n");
    fs::create_directories(dir / "data");
    write("data/save.json", R"({"format":1,"components":{"game_manager":{"current_cash":12}}})");
    fs::create_symlink(dir / "victim.txt", dir / "data" / "save.json.bak");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "2"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(args), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("will not write"), std::string::npos) << err;
    EXPECT_EQ(kind_of(dir / "data" / "save.json.bak"), "link");
    EXPECT_EQ(*engine::read_file(dir / "victim.txt"), "keep me\n");
    EXPECT_NE(engine::read_file(dir / "data" / "save.json")->find("\"checksum\""), std::string::npos)
        << "save.json was written in the current format";
}
