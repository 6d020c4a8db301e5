// The save package: the document's shape, reading rules, references, damage and backups, and the
// moments of saving and restoring.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include "services/save_point.h"
#include "tests/services/save_test_kinds.h"

using namespace save_test;
using services::SaveDoc;

namespace {

// The 789 ms make a lost fraction of a second show up when the time is written as text and read
// back.
engine::DateTime sample_time() { return engine::DateTime::from_civil(2026, 6, 1, 12, 34, 56, 789); }

// Serves both as the state to save and, on a fresh object, as the state expected back. The saved
// values differ from the initial ones the other tests rely on (reps 0, cash 0, stamina 100, name
// "initial"), so a field that was never restored cannot pass by luck. The quotes in the name need
// escaping in the document, and neither 0.1 nor 1/3 has an exact binary form.
void set_sample(test_stats& s) {
    // The lowest 32-bit integer, spelled as a difference because 2147483648 does not fit an int
    // before the minus sign is applied.
    s.reps = -2147483647 - 1;
    s.cash = 0.1f;
    s.flag = true;
    s.name = "lifter \"one\"";
    s.stamina = 1.f / 3.f;
    s.when = sample_time();
    // Set to something other than its initial 7, so that the 7 found after the restore shows this
    // field never reached the document.
    s.not_saved = 99;
}

}  // namespace

TEST_F(SaveFixture, RoundTripWritesTheMemberKeysInOrderAndReadsThemBackExactly) {
    {
        GameRun run(dir);
        run.load();
        set_sample(run.stats());
        test_logic::instance()->level = 11;
        ASSERT_TRUE(run.save.save_now());
    }
    SaveDoc doc = read_doc(file());
    EXPECT_EQ(doc["format"], 2);
    const SaveDoc& comps = doc["components"];
    std::vector<std::string> kinds, stats_keys, logic_keys;
    for (auto& [k, v] : comps.items()) kinds.push_back(k);
    for (auto& [k, v] : comps["test_stats"].items()) stats_keys.push_back(k);
    for (auto& [k, v] : comps["test_logic"].items()) logic_keys.push_back(k);
    EXPECT_EQ(kinds, (std::vector<std::string>{"test_stats", "test_logic"}));
    EXPECT_EQ(stats_keys, (std::vector<std::string>{"reps", "when", "cash", "flag", "name", "stamina"}));
    EXPECT_EQ(logic_keys, (std::vector<std::string>{"instance", "level"}));
    EXPECT_EQ(comps["test_stats"]["when"], "2026-06-01T12:34:56.789");
    EXPECT_EQ(comps["test_stats"]["cash"].dump(), "0.1");  // the short form, not 0.10000000149011612
    EXPECT_EQ(comps["test_logic"]["instance"], (SaveDoc{{"object", "managers"}, {"kind", "test_logic"}}));

    GameRun run(dir);
    run.load();
    test_stats& s = run.stats();
    test_stats want;
    set_sample(want);
    EXPECT_EQ(s.reps, want.reps);
    EXPECT_EQ(s.cash, want.cash);
    EXPECT_EQ(s.flag, want.flag);
    EXPECT_EQ(s.name, want.name);
    EXPECT_EQ(s.stamina, want.stamina);
    EXPECT_EQ(s.when, want.when);
    EXPECT_EQ(s.not_saved, 7);
    EXPECT_EQ(test_logic::instance()->level, 11);
    EXPECT_TRUE(engine::captured_log().empty());
}

namespace {
// Every value of `fixed`, then random finite values of both signs (`Bits` wide, up to `max_bits`),
// written as a document holds them and read back: the same bits.
template <typename V, typename Bits>
void same_number_back(std::vector<V> all, Bits max_bits) {
    // A fixed seed gives the same 2000 values in every run, so a failure can be repeated.
    std::mt19937 gen(7);
    // Drawing bit patterns instead of numbers spreads the samples over all exponents, subnormals
    // included. The limits the callers pass are the patterns of the largest finite value: for a
    // float 0x7f7fffff, one below 0x7f800000, which is infinity. So every pattern drawn is finite
    // and has its sign bit clear.
    std::uniform_int_distribution<Bits> bits(0, max_bits);
    for (int i = 0; i < 2000; ++i) {
        Bits b = bits(gen);
        V v;
        // Copying the bytes is the defined way to view an integer's bits as a floating-point
        // value. It needs V and Bits to be of the same size, as float with uint32_t and double
        // with uint64_t are.
        std::memcpy(&v, &b, sizeof v);
        // The drawn values carry no sign, so every second one is negated to cover the negative
        // half too.
        all.push_back(i % 2 ? v : -v);
    }
    for (V v : all) {
        // Goes through dump and parse, because digits could be lost in the text form, which a
        // comparison of in-memory documents would not notice.
        SaveDoc j = SaveDoc::parse(services::SaveValue<V>::write(v).dump());
        ASSERT_TRUE(j.is_number()) << v;
        // Starts at a value that is not among the fixed ones, so a read that reports success
        // without storing anything is caught.
        V back = -1;
        ASSERT_TRUE(services::SaveValue<V>::read(j, back)) << v;
        // Compares bytes because == holds between 0 and -0 and would let a lost sign pass.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << j.dump();
    }
}
}  // namespace

TEST_F(SaveFixture, FloatsAndDoublesReadBackAsTheSameNumber) {
    // The fixed floats sit on the edges: both zeros, the smallest subnormal (1e-45), the smallest
    // normal and the largest finite value. 16777217 is 2^24 + 1, which a float cannot hold, so the
    // literal already is 16777216 and that is what must come back.
    same_number_back<float, std::uint32_t>(
        {0.f, -0.f, 1e-45f, 1.17549435e-38f, 3.40282347e+38f, 16777217.f, 0.3f, 123456.789f, -2.5e-7f, 9.99999944e-11f},
        0x7f7fffff);
    // The running totals: plain numbers in the document, the same double back.
    same_number_back<double, std::uint64_t>(
        {0.0, 134217733.0, 1073741829.0, 0.1, 2.0 + 10 * double(0.1f), 1.7976931348623157e308}, 0x7fefffffffffffffull);
    // 134217733 is 2^27 + 5. Floats are 16 apart at that size, so passing through one would give
    // 134217728. The text must also stay a plain number with ".0", not an exponent form.
    EXPECT_EQ(services::SaveValue<double>::write(134217733.0).dump(), "134217733.0");
}

// A value that is not finite never reaches the document (it used to be written as null and read
// back as the initial value: cash 0): the key keeps what the saved game holds, else the field's
// initial value, and the log says so once.
TEST_F(SaveFixture, AValueThatIsNotFiniteIsNeverSaved) {
    const float inf = std::numeric_limits<float>::infinity();
    {
        GameRun run(dir);
        run.load();
        // With no saved game on disk there is no earlier value to keep, so this save has to fall
        // back on the field's initial 100.
        run.stats().stamina = inf;  // nothing saved yet
        ASSERT_TRUE(run.save.save_now());
        EXPECT_EQ(read_doc(file())["components"]["test_stats"]["stamina"], 100.0) << "the initial value";
        EXPECT_EQ(count_log("warning",
                            "test_stats.stamina is inf, which a saved game cannot hold; saving its "
                            "initial value instead (100.0)"),
                  1);
        // Finite again, so this save puts 40 and 12 in the document. Those are the values the next
        // two saves must carry over once both fields have gone bad.
        run.stats().stamina = 40.f;
        run.stats().cash = 12.f;
        ASSERT_TRUE(run.save.save_now());
        run.stats().cash = std::nanf("");
        run.stats().stamina = -inf;
        run.stats().reps = 5;
        ASSERT_TRUE(run.save.save_now());
        // Cash is still nan in this second save, so the count below would be 2 if the warning were
        // given per save. The changed reps shows that the save itself still goes through.
        run.stats().reps = 6;
        ASSERT_TRUE(run.save.save_now());
        EXPECT_EQ(count_log("warning",
                            "test_stats.cash is nan, which a saved game cannot hold; saving what the "
                            "saved game holds instead (12.0)"),
                  1)
            << "once";
    }
    // Held by value: read_doc returns a temporary, and a reference into it would dangle after this
    // statement.
    const SaveDoc stats = read_doc(file())["components"]["test_stats"];
    EXPECT_EQ(stats["cash"], 12.0);
    EXPECT_EQ(stats["stamina"], 40.0);
    EXPECT_EQ(stats["reps"], 6) << "the rest is saved as ever";
    engine::clear_captured_log();
    GameRun run(dir);
    run.load();
    EXPECT_EQ(run.stats().cash, 12.f);
    EXPECT_EQ(run.stats().stamina, 40.f);
    EXPECT_TRUE(engine::captured_log().empty());
}

// What a stored object can hold, and what reading makes of it; the scene starts at the initial values.
TEST_F(SaveFixture, ReadingSkipsUnknownKeysAndLeavesMissingOrMistypedFieldsUntouched) {
    struct Case {
        const char* stored;  // the test_stats object
        int reps;
        float cash;
        float stamina;
        const char* warning;  // expected in the log, or nullptr for none
    };
    const Case cases[] = {
        {R"({"reps": 5, "cash": 2.5, "stamina": 40})", 5, 2.5f, 40.f, nullptr},
        {R"({"old_field": [1, 2, {"x": 3}], "reps": 5})", 5, 0.f, 100.f, nullptr},  // extra key skipped
        {R"({"reps": 5, "cash": 2.5})", 5, 2.5f, 100.f, nullptr},                   // no stamina: stays 100
        {R"({"reps": "five", "cash": 2.5})", 0, 2.5f, 100.f, "test_stats.reps"},
        {R"({"reps": 3.5})", 0, 0.f, 100.f, "test_stats.reps"},
        {R"({"reps": 4294967296})", 0, 0.f, 100.f, "test_stats.reps"},
        {R"({"cash": 1e300})", 0, 0.f, 100.f, "test_stats.cash"},
        {R"({"when": "yesterday", "reps": 1})", 1, 0.f, 100.f, "test_stats.when"},
        {R"({"reps": 1, "reps": 2})", 2, 0.f, 100.f, nullptr},
        {R"({})", 0, 0.f, 100.f, nullptr},
        {R"([1, 2])", 0, 0.f, 100.f, "test_stats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::clear_captured_log();
        write(file(), std::string(R"({"format": 1, "components": {"test_stats": )") + c.stored + "}}");
        GameRun run(dir);
        run.load();
        test_stats& s = run.stats();
        EXPECT_EQ(s.reps, c.reps);
        EXPECT_EQ(s.cash, c.cash);
        EXPECT_EQ(s.stamina, c.stamina);
        EXPECT_EQ(s.name, "initial");
        EXPECT_TRUE(s.when.is_never());
        auto log = engine::captured_log();
        // A mistyped value is damage: named in a warning, the document kept aside.
        EXPECT_EQ(run.save.last_restore_damaged(), c.warning != nullptr);
        if (c.warning) {
            ASSERT_FALSE(log.empty());
            for (auto& e : log) EXPECT_EQ(e.level, "warning") << e.message;
            EXPECT_NE(log[0].message.find(c.warning), std::string::npos) << log[0].message;
        } else {
            // A key the kind does not know is named, beside the keys it lacks; nothing else is said.
            for (auto& e : log) EXPECT_NE(e.message.find("the unknown key \"old_field\""), std::string::npos) << e.message;
        }
    }
}

TEST_F(SaveFixture, RestoreRunsBeforeStartHooksAndNoDocumentLeavesInitialValues) {
    {
        GameRun run(dir);
        run.load();
        run.engine.frame(1.0 / 30);
        EXPECT_EQ(run.stats().started_with_reps, 0);
        EXPECT_TRUE(run.stats().when.is_never());
        EXPECT_FALSE(std::filesystem::exists(file()));  // nothing is written until a save moment
        EXPECT_TRUE(engine::captured_log().empty());
        run.stats().reps = 6;
        ASSERT_TRUE(run.save.save_now());
    }
    GameRun run(dir);
    run.load();
    run.engine.frame(1.0 / 30);
    // A 6 here means the stored value was already in the component when started_with_reps was
    // taken; a restore that ran after the start hooks would leave the initial 0.
    EXPECT_EQ(run.stats().started_with_reps, 6);
}

TEST_F(SaveFixture, AReferenceResolvesThroughTheSceneOrKeepsTheRegisteredInstance) {
    {
        GameRun run(dir);
        run.load();
        ASSERT_TRUE(run.save.save_now());
    }
    {
        GameRun run(dir);
        engine::Scene& s = run.load();
        services::SaveRefs refs(s, &run.save);
        auto* second = s.objects()[1]->get_component<test_logic>();
        SaveDoc ref = refs.write(second);
        EXPECT_EQ(ref["object"], "managers#1");
        EXPECT_EQ(refs.resolve<test_logic>(ref), second);
        EXPECT_EQ(refs.resolve<test_stats>(ref), nullptr);
        EXPECT_EQ(refs.resolve<test_logic>(SaveDoc{{"object", "managers#2"}}), nullptr);
        EXPECT_EQ(refs.resolve<test_logic>(SaveDoc(nullptr)), nullptr);
        EXPECT_EQ(refs.write(nullptr), SaveDoc(nullptr));
    }
    // The saved reference names "managers", which in this build holds no test_logic: the registered
    // instance (on "managers#1") stays.
    GameRun run(dir, /*with_logic=*/false);
    engine::Scene& s = run.load();
    ASSERT_NE(test_logic::instance(), nullptr);
    EXPECT_EQ(&test_logic::instance()->game_object(), s.objects()[1]);
}

TEST_F(SaveFixture, RestoredValuesOutOfRangeAreClampedWithAWarning) {
    write(file(), R"({"format": 1, "components": {"test_logic": {"level": 12}}})");
    GameRun run(dir);
    run.load();
    EXPECT_EQ(test_logic::instance()->level, 11);
    EXPECT_EQ(count_log("warning", "test_logic.level = 12 is outside 0 to 11; using 11"), 1);

    EXPECT_EQ(services::clamp_restored(-3, 0, INT_MAX, "x"), 0);
    EXPECT_EQ(services::clamp_restored(2.5f, 0.f, 1.f, "y"), 1.f);
    EXPECT_EQ(services::clamp_restored(4, 0, 11, "z"), 4);
    EXPECT_EQ(count_log("warning", "is outside"), 3);
    EXPECT_TRUE(run.save.last_restore_damaged());
}

// Damage of every kind: moved aside, an error logged, and the game goes on from the backup or
// from the initial values.
TEST_F(SaveFixture, ADamagedDocumentIsMovedAsideAndTheBackupUsed) {
    std::mt19937 gen(3);
    std::string random_bytes(300, '\0');
    for (auto& ch : random_bytes) ch = char(gen());
    // The byte 0xff never occurs in valid UTF-8, so this input is certain not to be text whatever
    // the generator yields.
    random_bytes[0] = '\xff';  // not text at all: must not reach the log as it is
    const std::string good = R"({"format": 1, "components": {"test_stats": {"reps": 4}}})";
    // Each entry fails for a different reason: broken syntax, no text at all, no content, the
    // wrong top-level type, a "components" that is no object, and sheer size. The last one is
    // otherwise well formed, with 5 MiB of padding, so only a size limit can reject it. An empty
    // file is damage, not the same as a missing one.
    const struct {
        const char* what;
        std::string main;
    } damages[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"random bytes", random_bytes},
        {"empty", ""},
        {"not a saved game", "[1, 2, 3]"},
        {"no components object", R"({"format": 1, "components": 5})"},
        {"too large", "{\"format\": 1, \"components\": {}, \"pad\": \"" + std::string(5 << 20, 'x') + "\"}"},
    };
    for (bool with_backup : {true, false}) {
        for (auto& d : damages) {
            SCOPED_TRACE(std::string(d.what) + (with_backup ? " with a backup" : " without a backup"));
            // A fresh directory for each round; files moved aside in an earlier round would upset
            // the count of exactly one.
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            engine::clear_captured_log();
            write(file(), d.main);
            // The backup holds 3 where the truncated document held 4, so the result tells which of
            // the two was used.
            if (with_backup) write(backup(), R"({"format": 1, "components": {"test_stats": {"reps": 3}}})");

            GameRun run(dir);
            run.load();
            EXPECT_EQ(run.stats().reps, with_backup ? 3 : 0);
            auto moved = damaged_files();
            // Has to stop the test, because moved[0] is read next.
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_EQ(*engine::read_file(moved[0]), d.main);  // kept as it was, for a look later
            EXPECT_FALSE(std::filesystem::exists(file()));
            EXPECT_EQ(count_log("error", "SAVE: save.json is damaged"), 1);
            // dump throws on a string that is not valid UTF-8, so this shows that no raw byte of
            // the damaged file got into a message.
            for (auto& e : engine::captured_log()) EXPECT_NO_THROW(SaveDoc(e.message).dump()) << e.message;

            // The next save writes a whole document and keeps the backup a good one.
            run.stats().reps = 8;
            ASSERT_TRUE(run.save.save_now());
            // The damaged file is already out of the way, so there is no sound previous document
            // to turn into a backup. An existing backup keeps its 3, and where there was none,
            // none appears.
            EXPECT_EQ(read_doc(file())["components"]["test_stats"]["reps"], 8);
            if (with_backup) EXPECT_EQ(read_doc(backup())["components"]["test_stats"]["reps"], 3);
            else EXPECT_FALSE(std::filesystem::exists(backup()));
        }
    }
}

TEST_F(SaveFixture, EachSaveKeepsThePreviousDocumentAsTheBackup) {
    GameRun run(dir);
    run.load();
    for (int reps : {1, 2, 3}) {
        run.stats().reps = reps;
        ASSERT_TRUE(run.save.save_now());
    }
    // Three saves leave the last two states: 3 in the file and 2 in the backup. The 1 is gone, as
    // only one earlier document is kept.
    EXPECT_EQ(read_doc(file())["components"]["test_stats"]["reps"], 3);
    EXPECT_EQ(read_doc(backup())["components"]["test_stats"]["reps"], 2);

    // Both damaged: both moved aside, initial values.
    write(file(), "{\"format\": 1, \"comp");
    write(backup(), "\x01\x02");
    engine::clear_captured_log();
    GameRun again(dir);
    again.load();
    EXPECT_EQ(again.stats().reps, 0);
    EXPECT_EQ(damaged_files().size(), 2u);
    EXPECT_EQ(count_log("error", "SAVE:"), 3);  // two damaged files and no usable backup
}

TEST_F(SaveFixture, AMissingMainDocumentFallsBackToTheBackup) {
    write(backup(), R"({"format": 1, "components": {"test_stats": {"reps": 9}}})");
    GameRun run(dir);
    run.load();
    EXPECT_EQ(run.stats().reps, 9);
    EXPECT_EQ(count_log("warning", "save.json is missing"), 1);
}

TEST_F(SaveFixture, ASceneWithoutASavedKindKeepsWhatWasSavedOfIt) {
    write(file(), R"({"format": 1, "components": {"test_stats": {"reps": 4}, "test_logic": {"level": 3}}})");
    GameRun run(dir, /*with_logic=*/false);
    run.load(0);  // the gate: nothing saved lives there
    // Nothing was written from this scene, and save_now says so by returning false. The game on
    // disk must come through the visit, since the next load still builds on it.
    EXPECT_FALSE(run.save.save_now());
    run.load();
    run.stats().reps = 5;
    ASSERT_TRUE(run.save.save_now());
    SaveDoc doc = read_doc(file());
    EXPECT_EQ(doc["components"]["test_stats"]["reps"], 5);
    EXPECT_EQ(doc["components"]["test_logic"]["level"], 3);
    EXPECT_FALSE(doc["components"].contains("test_other"));
}

TEST_F(SaveFixture, ASceneThatWasNeverRestoredIsNotSavedOverTheGame) {
    write(file(), R"({"format": 1, "components": {"test_stats": {"reps": 4}}})");
    GameRun run(dir);
    // The scene is made by hand, without run.load, so its stats hold the initial 0 and not the
    // stored 4. Saving it would wipe the player's progress, hence the refusal and the error.
    engine::Scene& s = run.engine.make_test_scene();
    s.create("managers")->add_component<test_stats>();
    EXPECT_FALSE(run.save.save_now());
    EXPECT_EQ(count_log("error", "not restored"), 1);
    EXPECT_EQ(read_doc(file())["components"]["test_stats"]["reps"], 4);
}

TEST_F(SaveFixture, StaleTemporaryFilesOfAKilledWriteAreRemoved) {
    // The number after ".tmp-" is the pid of the process that was writing. Both the save and its
    // backup can leave such a file behind, so both forms are cleared. The match has to include the
    // name in front, or the temporary file of the preferences would go too.
    write(dir / "save.json.tmp-999999", "{\"half");
    write(dir / "save.json.bak.tmp-999998", "{\"half");
    write(dir / "prefs.json.tmp-999997", "{}");
    GameRun run(dir);
    run.load();
    EXPECT_FALSE(std::filesystem::exists(dir / "save.json.tmp-999999"));
    EXPECT_FALSE(std::filesystem::exists(dir / "save.json.bak.tmp-999998"));
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.tmp-999997"));  // not ours
}

// --- the moments ----------------------------------------------------------------------------------

class SaveMoments : public SaveFixture {
protected:
    // Reads the file anew on each call, so the tests see what has reached the disk and not what
    // the component holds.
    int saved_reps() { return read_doc(file())["components"]["test_stats"]["reps"]; }
};

TEST_F(SaveMoments, ASavePointSavesOnPauseOnQuitAndEvery30SecondsOfPlay) {
    GameRun run(dir);
    run.engine.register_scene(2, [](engine::Scene& s) {
        s.create("managers")->add_component<test_stats>();
        s.create("save")->add_component<services::save_point>();
    });
    run.load(2);
    run.engine.frame(1.0 / 30);

    run.stats().reps = 1;
    run.engine.send_pause(false);
    EXPECT_FALSE(std::filesystem::exists(file()));  // resuming saves nothing
    run.engine.send_pause(true);
    EXPECT_EQ(saved_reps(), 1);

    // 30 s of play at 30 fps: the autosave falls in frame 900.
    run.stats().reps = 2;
    // 899 frames after the first one make 899/30 = 29.97 s, just short of the interval, so the
    // file still holds the 1 saved on pause. The single frame after the loop completes 30 s.
    for (int f = 1; f < 900; ++f) run.engine.frame(1.0 / 30);
    EXPECT_EQ(saved_reps(), 1);
    run.engine.frame(1.0 / 30);
    EXPECT_EQ(saved_reps(), 2);

    run.stats().reps = 3;
    // No frame runs after the change to 3, so the value can only have been written by quitting.
    run.engine.quit();
    EXPECT_EQ(saved_reps(), 3);
}

TEST_F(SaveMoments, RequestedSavesAreWrittenOnceAtTheEndOfTheFrame) {
    GameRun run(dir);
    run.load();
    run.engine.frame(1.0 / 30);
    run.stats().reps = 1;
    // A request only marks that a save is wanted. The file must not exist until the frame has run,
    // and the second request must not cause a second write.
    services::request_save();
    services::request_save();
    EXPECT_FALSE(std::filesystem::exists(file()));
    run.engine.frame(1.0 / 30);
    EXPECT_EQ(saved_reps(), 1);
    EXPECT_FALSE(std::filesystem::exists(backup()));  // one write, so no previous document yet
}

// A handler on its own: an empty member list writes an empty object and skips all it reads; a
// component of another kind is the caller's mistake.
TEST_F(SaveFixture, AHandlerWithNoMembersAndAHandlerGivenTheWrongKind) {
    engine::Engine engine;
    engine::Scene& scene = engine.make_test_scene();
    auto* other = scene.create("o")->add_component<test_other>();
    auto* stats = scene.create("s")->add_component<test_stats>();
    // No save system is passed: with an empty member list there is no reference to write or
    // resolve.
    services::SaveRefs refs(scene, nullptr);

    services::SaveHandler<test_other> empty("test_other", {});
    SaveDoc out;
    EXPECT_TRUE(empty.write_component(*other, out, refs));
    // A default SaveDoc is null, so equality with an empty object shows that the handler did
    // write, even with no members.
    EXPECT_EQ(out, SaveDoc::object());
    EXPECT_TRUE(empty.read_component(SaveDoc{{"anything", 1}, {"else", "x"}}, *other, refs));
    EXPECT_TRUE(engine::captured_log().empty());

    SaveDoc in = SaveDoc{{"reps", 1}};
    // In a debug build the statement must die with this message, and it runs in a child process.
    // With NDEBUG it runs in place instead, and the inner EXPECT_FALSE checks that the call
    // returns false.
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(empty.read_component(in, *stats, refs)), "another kind");
}

// One field table gives the dump every field, the saved game the saved ones in table order, and the
// restored values their bounds, a bound the component decides included.
TEST_F(SaveFixture, AFieldTableFeedsTheDumpTheSavedKeysAndTheRestoredBounds) {
    engine::Engine engine;
    engine::Scene& scene = engine.make_test_scene();
    auto* t = scene.create("t")->add_component<test_table>();
    services::SaveSystem save(engine);
    auto& handler = save.register_fields<test_table>();
    EXPECT_EQ(handler.kind(), "test_table");
    // flag and phase are missing here although the dump below has them: the table marks which
    // fields are saved, and the handler takes only those.
    EXPECT_EQ(handler.keys(), (std::vector<std::string>{"level", "when", "slot"}));

    nlohmann::json dump;
    services::dump_fields(test_table::FIELDS, *t, dump);
    // A time that was never set is dumped as null. Dumping again into the same object, as below,
    // replaces the entry with the text form.
    EXPECT_EQ(dump, (nlohmann::json{{"level", 1}, {"flag", false}, {"when", nullptr}, {"slot", 0}, {"phase", 0.25}}));
    t->when = sample_time();
    services::dump_fields(test_table::FIELDS, *t, dump);
    EXPECT_EQ(dump["when"], "2026-06-01T12:34:56.789");

    struct Case {
        const char* doc;
        std::int32_t level, slot;
        int warnings;
    };
    // The first document also carries flag and phase, which must be ignored without a warning. In
    // the second, level 40 is cut to 9 and slot 3 to 2; in the third, 0 is raised to 1 and -1 to
    // 0, two warnings each. The component is reused between cases, which works because each
    // document sets both level and slot.
    for (Case c : {Case{R"({"level": 4, "slot": 2, "flag": true, "phase": 1})", 4, 2, 0},
                   Case{R"({"level": 40, "slot": 3})", 9, 2, 2}, Case{R"({"level": 0, "slot": -1})", 1, 0, 2}}) {
        SCOPED_TRACE(c.doc);
        engine::clear_captured_log();
        services::SaveRefs refs(scene, &save);
        ASSERT_TRUE(handler.read_component(SaveDoc::parse(c.doc), *t, refs));
        EXPECT_EQ(t->level, c.level);
        EXPECT_EQ(t->slot, c.slot);
        EXPECT_FALSE(t->flag) << "only dumped, never restored";
        EXPECT_EQ(t->phase, 0.25f);
        EXPECT_EQ(int(engine::captured_log().size()), c.warnings);
    }
    // The log is cleared at the start of each case, so it now holds only the warnings of the last
    // one.
    EXPECT_EQ(count_log("warning", "test_table.slot = -1 is outside 0 to 2; using 0"), 1);
    // One more entry in slots moves the upper bound of slot. The 3 that was cut to 2 in the second
    // case is now accepted, so the bound is worked out from the component at the time of reading
    // and not fixed when the table is registered.
    t->slots.push_back(40);
    services::SaveRefs refs(scene, &save);
    ASSERT_TRUE(handler.read_component(SaveDoc::parse(R"({"slot": 3})"), *t, refs));
    EXPECT_EQ(t->slot, 3) << "the bound follows the component";
}
