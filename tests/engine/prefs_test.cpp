// The key-value store and atomic files: values survive restarts and torn writes.
#include <gtest/gtest.h>
#include <limits>
#include <cmath>
#include <climits>
#include <csignal>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include "engine/datetime.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"

namespace fs = std::filesystem;

namespace {
// Gives a test an empty directory of its own. The process id keeps runs side by side apart; within
// one run each test must pass a different name, since whatever stands under that name is wiped
// first.
fs::path fresh_dir(const char* name) {
    fs::path d = fs::temp_directory_path() / ("irontap-test-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}
}  // namespace

TEST(Prefs, SurvivesARestart) {
    auto dir = fresh_dir("prefs");
    {
        // The inner scope ends the first store before the second opens, so the value read below
        // must have come through the file.
        engine::Prefs p(dir / "prefs.json");
        EXPECT_EQ(p.get_int("GDPR", -1), -1);
        p.set_int("GDPR", 1);
    }
    engine::Prefs again(dir / "prefs.json");
    EXPECT_EQ(again.get_int("GDPR", 0), 1);
    EXPECT_TRUE(again.has_key("GDPR"));
}

TEST(Prefs, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    auto dir = fresh_dir("damaged");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // store opens the file.
    std::ofstream(dir / "prefs.json") << "{\"GDPR\": 1";  // truncated
    engine::clear_captured_log();
    engine::Prefs p(dir / "prefs.json");
    EXPECT_FALSE(p.has_key("GDPR"));
    bool aside = false;
    // Only the start of the name is matched, as what follows "damaged-" varies.
    for (auto& e : fs::directory_iterator(dir))
        aside |= e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0;
    EXPECT_TRUE(aside);
    ASSERT_FALSE(engine::captured_log().empty());
    EXPECT_NE(engine::captured_log().back().message.find("PREFS"), std::string::npos);
}

TEST(Prefs, KillDuringWriteLeavesTheOldOrTheNewValue) {
    auto dir = fresh_dir("torn");
    auto file = dir / "prefs.json";
    // Puts a whole file in place first, so a child killed before its first write still leaves
    // something to parse.
    engine::Prefs(file).set_int("n", 0);
    std::mt19937 rng(7);
    int last_seen = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            engine::Prefs p(file);
            // The child never leaves this loop, so it cannot run on into the rest of the test;
            // only the kill ends it. Counting on from the stored value makes n grow from round to
            // round.
            for (int i = p.get_int("n") + 1;; ++i) p.set_int("n", i);
        }
        // Waits 200 to 3199 microseconds, so that kills land at different points of a write.
        usleep(200 + rng() % 3000);
        kill(pid, SIGKILL);
        int st;
        // Once the child is reaped, nothing can still be writing the file read below.
        waitpid(pid, &st, 0);
        auto text = engine::read_file(file);
        ASSERT_TRUE(text.has_value());
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "torn file after kill " << round;
        int n = doc.at("n").get<int>();
        // Equal is allowed: the child may die before it has stored anything new.
        EXPECT_GE(n, last_seen);
        last_seen = n;
    }
}

TEST(DateTime, IsoRoundTripAndNever) {
    auto t = engine::DateTime::parse_iso("2026-06-01T12:00:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->iso(), "2026-06-01T12:00:00.000");
    EXPECT_EQ(t->plus_ms(450000).seconds_since(*t), 450.0);
    EXPECT_EQ(engine::DateTime::parse_iso("1999-12-31T23:59:59.5")->iso(), "1999-12-31T23:59:59.500");
    // Refused here: a missing time, month 13, a zone suffix, days the month lacks, one-digit
    // fields, and a space or sign where a digit belongs.
    for (const char* bad : {"", "2026-06-01", "2026-13-01T00:00:00", "2026-06-01T12:00:00Z", "x", "2026-02-30T00:00:00",
                            "2026-6-1T1:0:0", "2026-06-01T12:00: 0", "+026-06-01T12:00:00", "2025-02-29T00:00:00"})
        EXPECT_FALSE(engine::DateTime::parse_iso(bad)) << bad;
    EXPECT_TRUE(engine::DateTime::parse_iso("2028-02-29T00:00:00"));
    EXPECT_FALSE(engine::DateTime::parse_iso_utc("2026-06-01T12:00:00+ 2:00"));
    EXPECT_TRUE(engine::DateTime::never().is_never());
    EXPECT_LT(engine::DateTime::never(), *t);
}

TEST(RandomNumbers, SeededRunsRepeatAndStayInRange) {
    engine::Random a(5), b(5);
    for (int i = 0; i < 1000; ++i) {
        float x = a.value();
        EXPECT_EQ(x, b.value());
        EXPECT_GE(x, 0.f);
        EXPECT_LE(x, 1.f);
        auto u = a.on_unit_sphere();
        // b must make the same draws as a, in the same order, or its next value() would no longer
        // match.
        b.on_unit_sphere();
        EXPECT_NEAR(glm::length(u), 1.f, 1e-5f);
        auto p = a.inside_unit_sphere();
        b.inside_unit_sphere();
        EXPECT_LE(glm::length(p), 1.f + 1e-6f);
        int k = a.range_int(0, 3);
        b.range_int(0, 3);
        // The upper bound is exclusive: 0, 1 or 2.
        EXPECT_TRUE(k >= 0 && k < 3);
    }
}

// 1e300 seconds, or 9e15 twice, overflowed the arithmetic and wrote a close time that did not read
// back: the clock stays within the years 1 to 9999 and every date it gives reads back.
TEST(DateTime, ShiftedClockGivesOnlyDatesThatReadBack) {
    // 9e15 s is 9e18 ms, just under the signed 64-bit limit of about 9.22e18, so it takes the
    // second shift to pass it.
    for (double shift : {1e300, -1e300, 9e15, -9e15, std::numeric_limits<double>::infinity(), std::nan("")}) {
        engine::Clock c;
        c.set_fixed(*engine::DateTime::parse_iso("2026-06-01T12:00:00"), 0);
        c.shift(shift);
        c.shift(shift);
        const std::string iso = c.now().iso();
        ASSERT_TRUE(engine::DateTime::parse_iso(iso)) << shift << " gave " << iso;
        EXPECT_EQ(engine::DateTime::parse_iso(iso)->ms, c.now().ms);
    }
}

// 4294967297 wrapped to 1 and counted as consent.
TEST(Prefs, AnIntegerOutOfRangeIsNoStoredValue) {
    auto dir = fresh_dir("range");
    // "a" is one below INT_MIN, while "b" and "c" sit exactly on the limits and must be kept.
    std::ofstream(dir / "prefs.json") << R"({"GDPR": 4294967297, "a": -2147483649, "b": 2147483647, "c": -2147483648})";
    engine::clear_captured_log();
    engine::Prefs p(dir / "prefs.json");
    EXPECT_FALSE(p.has_key("GDPR"));
    EXPECT_FALSE(p.has_key("a"));
    EXPECT_EQ(p.get_int("b"), INT_MAX);
    EXPECT_EQ(p.get_int("c"), INT_MIN);
    // One message for each refused key, "GDPR" and "a".
    EXPECT_EQ(engine::captured_log().size(), 2u);
}
