// Saved games made to hurt: nested too deep to write back, damaged but still parsing, special
// files in the save's place, planted temporary names. Each keeps the game starting and the last
// good backup whole.
#include <sys/stat.h>
#include <unistd.h>
#include "engine/json_read.h"
#include "tests/services/save_test_kinds.h"

namespace save_test {
namespace {

using services::SaveDoc;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const char* GOOD = R"({"format": 1, "components": {"test_stats": {"reps": 2}}})";

TEST_F(SaveFixture, ADocumentNestedTooDeepIsMovedAsideAndTheBackupUsed) {
    // About 70,000 deep (140 KB) used to overflow the stack when written back or quoted.
    const std::string deep = nested(70000);
    const std::string cases[] = {
        std::string(R"({"format": 1, "components": {"test_stats": {"reps": 1, "name": )") + deep + "}}}",
        std::string(R"({"format": 1, "components": {"test_stats": {"reps": 1}, "other_kind": )") + deep + "}}",
        std::string(R"({"format": 1, "components": {"test_stats": {"reps": 1}, "x": )") + nested(65) + "}}",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write(file(), text);
        write(backup(), GOOD);
        engine::clear_captured_log();
        GameRun run(dir);
        run.load();
        EXPECT_EQ(run.stats().reps, 2);
        EXPECT_EQ(damaged_files().size(), 1u);
        EXPECT_EQ(count_log("error", "levels deep"), 1);
        run.stats().reps = 3;
        EXPECT_TRUE(run.save.save_now());
    }
    // What the game writes nests far less deep than the limit.
    GameRun run(dir);
    run.load();
    EXPECT_LE(engine::json_depth(run.save.build_document(*run.engine.scene())), 8u);
}

// Damage that parses: a value of the wrong type, a kind renamed by damage, a value out of bounds.
// Each is named, the document is kept aside, and the good backup outlives the next saves.
TEST_F(SaveFixture, ARestoreThatMetDamageKeepsItAsideAndSparesTheBackup) {
    struct Case {
        const char* stored;
        const char* named;  // in the warning; nullptr: no damage
        const char* unknown_key = nullptr;  // no damage, but named beside the keys it lacks
    };
    const Case cases[] = {
        {R"({"test_stats": {"reps": "5"}})", "test_stats.reps holds \"5\", which is not an integer"},
        {R"({"test_stats": {"reps": 5}, "gaoe_manager": {"reps": 5}})", "unknown component kind \"gaoe_manager\""},
        {R"({"test_stats": {"reps": 5}, "test_logic": {"level": 99}})", "test_logic.level = 99 is outside 0 to 11"},
        {R"({"test_stats": {"reps": 5, "cash": {"a": 1}}})", "test_stats.cash holds an object"},
        // Keys missing or extra within a known kind: an older or a newer game, not damage.
        {R"({"test_stats": {"reps": 5, "brand_new": 1}})", nullptr, "\"brand_new\""},
        {R"({"test_logic": {}})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write(backup(), GOOD);
        const std::string text = std::string(R"({"format": 1, "components": )") + c.stored + "}";
        write(file(), text);
        engine::clear_captured_log();
        {
            GameRun run(dir);
            run.load();
            EXPECT_EQ(run.save.last_restore_damaged(), c.named != nullptr);
            run.stats().reps = 7;
            ASSERT_TRUE(run.save.save_now());
            run.stats().reps = 8;
            ASSERT_TRUE(run.save.save_now());  // the document just written may become the backup
        }
        if (c.named) {
            EXPECT_EQ(count_log("warning", c.named), 1);
            ASSERT_EQ(damaged_files().size(), 1u);
            EXPECT_EQ(*engine::read_file(damaged_files()[0]), text);
            // The backup is the sound document written after the damaged one, never the damaged one.
            EXPECT_EQ(read_doc(backup())["components"]["test_stats"]["reps"], 7);
            EXPECT_FALSE(read_doc(file())["components"].contains("gaoe_manager"));
        } else {
            EXPECT_TRUE(damaged_files().empty());
            if (c.unknown_key) {
                ASSERT_EQ(engine::captured_log().size(), 1u);
                EXPECT_EQ(count_log("warning", c.unknown_key), 1) << engine::captured_log()[0].message;
            } else {
                EXPECT_TRUE(engine::captured_log().empty()) << engine::captured_log()[0].message;
            }
        }
        // The next start is clean.
        engine::clear_captured_log();
        GameRun again(dir);
        again.load();
        EXPECT_FALSE(again.save.last_restore_damaged());
        EXPECT_EQ(again.stats().reps, 8);
    }
}

// The check an imported code goes through: the same as a restore's, and no scene is touched.
TEST_F(SaveFixture, CheckingADocumentNamesItsDamageWithoutAScene) {
    engine::Engine eng;
    services::SaveSystem save{eng};
    register_test_handlers(save);
    save.register_fields<test_table>();
    struct Case {
        std::string doc;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {R"({"format": 1, "components": {"test_stats": {"reps": 3}, "test_table": {"level": 9, "slot": 400}}})", {}},
        {R"({"format": 1, "components": {"test_table": {"level": 10}}})", {"test_table.level = 10 is outside 1 to 9"}},
        {R"({"format": 1, "components": {"test_table": {"slot": -1, "when": 5}}})",
         {"test_table.slot = -1 is below 0", "test_table.when holds 5, which is not a date-time"}},
        {R"({"format": 3, "components": {"gaoe_manager": 1}})",
         {"its \"format\" is 3, not 1 to 2", "unknown component kind \"gaoe_manager\""}},
        {R"({"format": 1, "components": {"test_stats": [1]}})", {"test_stats is array, not an object"}},
        {R"({"format": 1})", {"it holds no \"components\" object"}},
        {R"([])", {"it holds no \"components\" object"}},
        {R"({"format": 1, "components": {"test_stats": {"name": )" + nested(70) + "}}}",
         {"it is nested more than 64 levels deep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc.substr(0, 100));
        SaveDoc doc;
        ASSERT_EQ(engine::parse_json_limited(c.doc, doc, 1000), "");
        auto lines = save.check_document(doc);
        ASSERT_EQ(lines.size(), c.lines.size()) << (lines.empty() ? "" : lines[0]);
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    }
    // A document damaged all over is summed up, not listed whole.
    SaveDoc many = SaveDoc::parse(R"({"format": 1, "components": {}})");
    for (int i = 0; i < 1000; ++i) many["components"]["kind" + std::to_string(i)] = i;
    EXPECT_LE(save.check_document(many).size(), 5u);
    EXPECT_TRUE(engine::captured_log().empty());
}

// A FIFO blocked the start for ever; /dev/zero filled memory.
TEST_F(SaveFixture, ASpecialFileInTheSavesPlaceIsDamageNotAHang) {
    write(backup(), GOOD);
    ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
    {
        GameRun run(dir);
        run.load();
        EXPECT_EQ(run.stats().reps, 2);
        EXPECT_EQ(count_log("error", "not a regular file"), 1);
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write(backup(), GOOD);
    std::filesystem::create_symlink("/dev/zero", file());
    engine::clear_captured_log();
    GameRun run(dir);
    run.load();
    EXPECT_EQ(run.stats().reps, 2);
    EXPECT_EQ(count_log("error", "not a regular file"), 1);
}

// A planted temporary name is neither written through nor mistaken for the game's.
TEST_F(SaveFixture, APlantedTemporaryLinkIsNotWrittenThrough) {
    const std::filesystem::path victim = dir / "victim.txt";
    write(victim, "keep");
    for (const std::string& suffix : {".tmp-" + std::to_string(::getpid()), ".tmp-" + std::to_string(::getpid()) + "-0"})
        std::filesystem::create_symlink(victim, dir / ("save.json" + suffix));
    GameRun run(dir);
    run.load();
    run.stats().reps = 4;
    ASSERT_TRUE(run.save.save_now());
    EXPECT_EQ(*engine::read_file(victim), "keep");
    EXPECT_EQ(read_doc(file())["components"]["test_stats"]["reps"], 4);
    // A dead run's name is cleared away; one under our own pid could be a write in flight.
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().filename().string().find(".tmp-") != std::string::npos) {
            EXPECT_EQ(e.path().filename(), "save.json.tmp-" + std::to_string(::getpid()) + "-0");
        }
    }
}

// The backup is kept by a hard link to save.json as it is on disk; a file changed behind the game's
// back must not be what becomes the backup.
TEST_F(SaveFixture, TheBackupIsTheDocumentKnownToBeSoundNotWhatIsOnDisk) {
    GameRun run(dir);
    run.load();
    run.stats().reps = 1;
    ASSERT_TRUE(run.save.save_now());
    run.stats().reps = 2;
    ASSERT_TRUE(run.save.save_now());
    EXPECT_EQ(read_doc(backup())["components"]["test_stats"]["reps"], 1);
    write(file(), "{ edited");
    run.stats().reps = 3;
    ASSERT_TRUE(run.save.save_now());
    EXPECT_EQ(read_doc(backup())["components"]["test_stats"]["reps"], 2);
    EXPECT_EQ(read_doc(file())["components"]["test_stats"]["reps"], 3);
    // Unchanged on disk: linked, and save.json is a new file each time.
    run.stats().reps = 4;
    ASSERT_TRUE(run.save.save_now());
    EXPECT_EQ(read_doc(backup())["components"]["test_stats"]["reps"], 3);
    EXPECT_FALSE(std::filesystem::equivalent(file(), backup()));
}

}  // namespace
}  // namespace save_test
