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
// The process id keeps test processes running at the same time apart, and the wipe gives a caller
// an empty directory even when the name was used before. Two stores that must live side by side
// therefore need different names.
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
        // The inner scope ends the first store before the second one opens, so the value can only
        // come back through the file. The fallbacks, -1 and then 0, differ from the stored 1, so a
        // missing key cannot pass for a stored one.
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
    // The stream is a temporary, closed and flushed at the end of this statement, so the store
    // below finds the text on disk.
    std::ofstream(dir / "prefs.json") << "{\"GDPR\": 1";  // truncated
    // The captured log outlives a single test; without clearing it, back() below could be a
    // message left by an earlier one.
    engine::clear_captured_log();
    engine::Prefs p(dir / "prefs.json");
    EXPECT_FALSE(p.has_key("GDPR"));
    bool aside = false;
    for (auto& e : fs::directory_iterator(dir))
        aside |= e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0;
    EXPECT_TRUE(aside);
    ASSERT_FALSE(engine::captured_log().empty());
    EXPECT_NE(engine::captured_log().back().message.find("PREFS"), std::string::npos);
}

TEST(Prefs, KillDuringWriteLeavesTheOldOrTheNewValue) {
    auto dir = fresh_dir("torn");
    auto file = dir / "prefs.json";
    // Puts a complete file in place before the first fork. A child killed before its first write
    // would otherwise leave nothing to read.
    engine::Prefs(file).set_int("n", 0);
    // The fixed seed repeats the same series of delays, each from 200 to 3199 microseconds, so the
    // kills fall at varied points of the child's writing.
    std::mt19937 rng(7);
    int last_seen = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child opens its own store and counts on from the value on disk. Its loop has no
            // exit, so it never returns into the test framework; only the kill ends it.
            engine::Prefs p(file);
            for (int i = p.get_int("n") + 1;; ++i) p.set_int("n", i);
        }
        usleep(200 + rng() % 3000);
        kill(pid, SIGKILL);
        int st;
        // Waits until the child is really gone, so that nothing is still writing when the file is
        // read, and no zombie is left behind.
        waitpid(pid, &st, 0);
        auto text = engine::read_file(file);
        ASSERT_TRUE(text.has_value());
        // With exceptions switched off, a parse failure comes back as a discarded value, which the
        // next line can report with its round number.
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "torn file after kill " << round;
        int n = doc.at("n").get<int>();
        // Equal is allowed: a child killed before its first completed write leaves the previous
        // number.
        EXPECT_GE(n, last_seen);
        last_seen = n;
    }
}

TEST(DateTime, IsoRoundTripAndNever) {
    auto t = engine::DateTime::parse_iso("2026-06-01T12:00:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->iso(), "2026-06-01T12:00:00.000");
    EXPECT_EQ(t->plus_ms(450000).seconds_since(*t), 450.0);
    // The digits after the point are a fraction of a second, so .5 reads as 500 ms and not as 5.
    EXPECT_EQ(engine::DateTime::parse_iso("1999-12-31T23:59:59.5")->iso(), "1999-12-31T23:59:59.500");
    // Parsing is strict: beside impossible dates such as 30 February, it refuses a missing time, a
    // zone suffix, unpadded fields, and a space or sign where a digit belongs.
    for (const char* bad : {"", "2026-06-01", "2026-13-01T00:00:00", "2026-06-01T12:00:00Z", "x", "2026-02-30T00:00:00",
                            "2026-6-1T1:0:0", "2026-06-01T12:00: 0", "+026-06-01T12:00:00", "2025-02-29T00:00:00"})
        EXPECT_FALSE(engine::DateTime::parse_iso(bad)) << bad;
    EXPECT_TRUE(engine::DateTime::parse_iso("2028-02-29T00:00:00"));
    EXPECT_FALSE(engine::DateTime::parse_iso_utc("2026-06-01T12:00:00+ 2:00"));
    EXPECT_TRUE(engine::DateTime::never().is_never());
    // The "never" value sorts before a real date.
    EXPECT_LT(engine::DateTime::never(), *t);
}

TEST(RandomNumbers, SeededRunsRepeatAndStayInRange) {
    // Both generators must make the same draws in the same order. That is why b's results are
    // discarded below rather than its calls left out: one skipped draw would put the next
    // comparison out of step.
    engine::Random a(5), b(5);
    for (int i = 0; i < 1000; ++i) {
        float x = a.value();
        EXPECT_EQ(x, b.value());
        EXPECT_GE(x, 0.f);
        EXPECT_LE(x, 1.f);
        auto u = a.on_unit_sphere();
        b.on_unit_sphere();
        EXPECT_NEAR(glm::length(u), 1.f, 1e-5f);
        auto p = a.inside_unit_sphere();
        b.inside_unit_sphere();
        EXPECT_LE(glm::length(p), 1.f + 1e-6f);
        // The upper bound is exclusive: 0, 1 and 2 may come, 3 may not.
        int k = a.range_int(0, 3);
        b.range_int(0, 3);
        EXPECT_TRUE(k >= 0 && k < 3);
    }
}

// 1e300 seconds, or 9e15 twice, overflowed the arithmetic and wrote a close time that did not read
// back: the clock stays within the years 1 to 9999 and every date it gives reads back.
TEST(DateTime, ShiftedClockGivesOnlyDatesThatReadBack) {
    for (double shift : {1e300, -1e300, 9e15, -9e15, std::numeric_limits<double>::infinity(), std::nan("")}) {
        engine::Clock c;
        c.set_fixed(*engine::DateTime::parse_iso("2026-06-01T12:00:00"), 0);
        c.shift(shift);
        // The second shift tests the sum as well: a clock already moved far must hold when moved
        // as far again.
        c.shift(shift);
        const std::string iso = c.now().iso();
        ASSERT_TRUE(engine::DateTime::parse_iso(iso)) << shift << " gave " << iso;
        EXPECT_EQ(engine::DateTime::parse_iso(iso)->ms, c.now().ms);
    }
}

// 4294967297 wrapped to 1 and counted as consent.
TEST(Prefs, AnIntegerOutOfRangeIsNoStoredValue) {
    auto dir = fresh_dir("range");
    // The values sit on both sides of the int limits: a is one below INT_MIN, while b and c are
    // exactly INT_MAX and INT_MIN and must still be read.
    std::ofstream(dir / "prefs.json") << R"({"GDPR": 4294967297, "a": -2147483649, "b": 2147483647, "c": -2147483648})";
    engine::clear_captured_log();
    engine::Prefs p(dir / "prefs.json");
    EXPECT_FALSE(p.has_key("GDPR"));
    EXPECT_FALSE(p.has_key("a"));
    EXPECT_EQ(p.get_int("b"), INT_MAX);
    EXPECT_EQ(p.get_int("c"), INT_MIN);
    // One message for each refused key; the two good values log nothing.
    EXPECT_EQ(engine::captured_log().size(), 2u);
}

// A document nested 70,000 deep overflowed the stack when written back or quoted; a byte that is
// not UTF-8 reached the log and made the dump throw. Both stores start empty, the file moved aside.
TEST(Prefs, ADeepOrNonUtf8FileIsMovedAsideAndTheLogStaysValid) {
    const std::string cases[] = {"{\"GDPR\": " + std::string(70000, '[') + std::string(70000, ']') + "}",
                                 "{\"GDPR\": 1, \"\xff\xfe\": 2}", "{\"GDPR\": 1 \xc3"};
    for (const auto& text : cases) {
        auto dir = fresh_dir("hostile");
        std::ofstream(dir / "prefs.json") << text;
        engine::clear_captured_log();
        engine::Prefs p(dir / "prefs.json");
        EXPECT_FALSE(p.has_key("GDPR"));
        ASSERT_EQ(engine::captured_log().size(), 1u);
        // By default dump() throws on a string that is not valid UTF-8, so this proves that the
        // message quoting the file was made valid first.
        EXPECT_NO_THROW(nlohmann::json(engine::captured_log()[0].message).dump());
        EXPECT_FALSE(fs::exists(dir / "prefs.json"));
    }
}

TEST(Log, EveryLineIsValidUtf8) {
    struct Case {
        std::string in, out;
    };
    // Each byte that cannot be decoded becomes its own U+FFFD (ef bf bd), so the two-byte overlong
    // form gives two. Tab and newline stay, while NUL and escape turn into question marks. The
    // last input gives its length because the NUL would otherwise end it.
    const Case cases[] = {
        {"plain\ttext\n", "plain\ttext\n"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xaa", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xaa"},
        {"\xff", "\xef\xbf\xbd"},
        {"\xc3", "\xef\xbf\xbd"},                                                  // cut short
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                                  // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                  // a surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // past U+10FFFF
        {std::string("a\0b\x1b", 4), "a?b?"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::valid_utf8(c.in), c.out) << c.in;
    engine::clear_captured_log();
    engine::log_warn("TEST: {}", std::string("\xff\xfe"));
    EXPECT_NO_THROW(nlohmann::json(engine::captured_log().at(0).message).dump());
}

TEST(Log, OutsideTextStaysOnOneShortLine) {
    struct Case {
        std::string in, out;
    };
    const std::string e_acute = "\xc3\xa9";
    // The limit is 80 characters, not bytes: 79 x's and two accented letters make 81 characters,
    // so the first accented letter stays whole and the second gives way to the dots. The split
    // literal keeps "31" from being read as part of the hex escape.
    const Case cases[] = {
        {"a\nPREFS: fake line", "\"a\\nPREFS: fake line\""},
        {"\x1b[2J\r\t\x7f", "\"\\x1b[2J\\r\\t\\x7f\""},
        {"\xc2\x9b" "31m", "\"\\u009b31m\""},  // an 8-bit control sequence introducer
        {std::string(100, 'x'), "\"" + std::string(80, 'x') + "...\""},
        // Characters are counted, and a cut never splits one.
        {std::string(79, 'x') + e_acute + e_acute, "\"" + std::string(79, 'x') + e_acute + "...\""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::quoted(c.in), c.out) << c.in;
    engine::clear_captured_log();
    // Text passed as std::string is quoted and cut, so neither the newline in the key nor the 5000
    // characters reach the line whole. The literals passed to log_error below go through
    // unchanged, newline included.
    engine::log_warn("TEST: key {} in {}", std::string("k\nTEST: forged"), std::string(5000, 'p'));
    const auto line = engine::captured_log().at(0).message;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_LT(line.size(), 500u);
    engine::log_error("{0} was unsuccessful\n{1}", "Fetch", "status");  // the game's own wording is kept
    EXPECT_EQ(engine::captured_log().at(1).message, "Fetch was unsuccessful\nstatus");
}
