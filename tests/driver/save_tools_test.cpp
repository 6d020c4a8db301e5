// Save codes, import, reset and the rotating backups, on a running game as a player uses them.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include "core/game_manager.h"
#include "tests/driver/game_fixture.h"
#include "engine/files.h"
#include "engine/log.h"
#include "services/save_tools.h"

namespace fs = std::filesystem;
using services::BackupInfo;

// The small functions are pinned to known vectors first, so a failure of the round trip alone
// points at the save code's own format rather than at crc32 or base64.
TEST(SaveCode, KnownVectorsAndEveryByteRoundTrip) {
    EXPECT_EQ(services::crc32("123456789"), 0xCBF43926u);
    // Lengths 0 to 6 cover each remainder of a division by three: one byte over pads with two '=',
    // two bytes over with one, none over with nothing.
    const std::pair<const char*, const char*> b64[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
    for (auto [plain, coded] : b64) {
        EXPECT_EQ(services::base64_encode(plain), coded);
        EXPECT_EQ(services::base64_decode(coded), std::string(plain));
    }
    std::string all;
    // Holds each byte value once, NUL and those above 127 included, so a step that stops at a NUL
    // or misreads a negative char would show here.
    for (int i = 0; i < 256; ++i) all += char(i);
    std::string why;
    EXPECT_EQ(services::read_save_code(services::make_save_code(all), why), all) << why;
}

TEST(SaveCode, WhatIsRefusedAndWhy) {
    const std::string doc = R"({"format":1,"components":{}})";
    const std::string good = services::make_save_code(doc);
    std::string flipped = good;
    // The prefix "irontap-1-" fills indices 0 to 9, so index 12 is the third payload character. A
    // or B keeps the payload valid base64, which leaves the mismatch to the checksum.
    flipped[12] = flipped[12] == 'A' ? 'B' : 'A';
    std::string newer = good;
    // Index 8 is the version digit, right after the eight characters of "irontap-".
    newer.replace(8, 1, "2");
    // The reasons tell the stages apart: absent fields or a version that is no number are
    // "incomplete", a malformed payload or a checksum one digit short is "damaged", and a
    // well-formed code whose sum differs names the checksum.
    const std::pair<std::string, const char*> cases[] = {
        {"", "not a save code"},
        {"hello", "not a save code"},
        {"irontap-1", "incomplete"},
        {"irontap-x-AAAA-00000000", "incomplete"},
        {newer, "newer version"},
        {flipped, "checksum"},
        {good.substr(0, good.size() - 1), "damaged"},
        {"irontap-1-A*==-00000000", "damaged"},
        {"irontap-1-" + std::string(services::MAX_SAVE_CODE, 'A') + "-00000000", "too long"},
    };
    for (auto& [code, reason] : cases) {
        std::string why;
        EXPECT_FALSE(services::read_save_code(code, why)) << code.substr(0, 40);
        EXPECT_NE(why.find(reason), std::string::npos) << code.substr(0, 40) << ": " << why;
    }
    // A code that gained line breaks and spaces on its way through a message still reads.
    std::string wrapped = "  " + good.substr(0, 10) + "\n" + good.substr(10) + " \r\n";
    std::string why;
    EXPECT_EQ(services::read_save_code(wrapped, why), doc);
}

namespace {
struct SaveTools : GameFixture {
    // Keeps the order of list_backups, so index 0 is the newest of its kind.
    std::vector<BackupInfo> of_kind(const std::string& kind) {
        std::vector<BackupInfo> out;
        for (auto& b : services::list_backups())
            if (b.kind == kind) out.push_back(b);
        return out;
    }
    double saved_cash(const std::string& text) {
        // Text that does not parse, or a missing cash value, throws here and fails the test
        // instead of reading as 0.
        return nlohmann::json::parse(text)["components"]["game_manager"]["current_cash"].get<double>();
    }
};
}  // namespace

TEST_F(SaveTools, ExportedCodeCarriesTheGameIntoAnotherAndBackUpFirst) {
    start("a");
    gm().current_cash = 1234.5;
    gm().current_level = 7;
    const std::string code = services::export_code();
    ASSERT_FALSE(code.empty());

    start("b");
    gm().current_cash = 3;
    auto r = services::import_code(code);
    ASSERT_TRUE(r.ok) << r.message;
    frames(2);  // the scene reloads from the imported game at the end of the frame
    EXPECT_EQ(gm().current_cash, 1234.5);
    EXPECT_EQ(gm().current_level, 7);
    // A first session had nothing saved at its start: the reload is no start of its own.
    EXPECT_TRUE(of_kind("start").empty());
    // The game it replaced is among the backups, and restoring that one brings it back.
    auto before = of_kind("before a change");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(saved_cash(*engine::read_file(before[0].file)), 3.0);
    r = services::restore_backup(before[0]);
    ASSERT_TRUE(r.ok) << r.message;
    frames(2);
    EXPECT_EQ(gm().current_cash, 3.0);

    // And it survives a restart: what was restored is what the next start reads.
    start("b", "2026-06-01T12:01:00");
    EXPECT_EQ(gm().current_cash, 3.0);
}

TEST_F(SaveTools, ADamagedCodeChangesNothing) {
    start("a");
    gm().current_cash = 50;
    ASSERT_TRUE(services::save_now());
    const auto saved = *engine::read_file(root / "a" / "save.json");
    std::string code = services::export_code();
    code[20] = code[20] == 'A' ? 'B' : 'A';
    for (const std::string& bad :
         {code, std::string("irontap-1-") + services::base64_encode("[1,2") + "-" + "00000000",
          services::make_save_code("[1,2"), services::make_save_code("{\"format\":1}"),
          // Whole JSON, damaged inside: the same checks as save.json refuse it.
          services::make_save_code(R"({"format":1,"components":{"game_manager":{"current_cash":"lots"}}})"),
          services::make_save_code(R"({"format":1,"components":{"gaoe_manager":{}}})"),
          // A sound document under a code version no game wrote, older or newer.
          "irontap-0" + services::make_save_code(saved).substr(9),
          "irontap-2" + services::make_save_code(saved).substr(9),
          // The document inside a code is checked as save.json is: its checksum too.
          services::make_save_code(saved.substr(0, saved.find("\"current_cash\"")) + "\"current_kash" +
                                   saved.substr(saved.find("\"current_cash\"") + 13))}) {
        auto r = services::import_code(bad);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
    }
    frames(2);
    EXPECT_EQ(gm().current_cash, 50.0);
    EXPECT_EQ(*engine::read_file(root / "a" / "save.json"), saved);
    EXPECT_TRUE(of_kind("before a change").empty());
}

TEST_F(SaveTools, ResetClearsTheGameAndKeepsConsentAndBackups) {
    start("a");
    gm().current_cash = 999;
    gm().current_level = 4;
    game->engine().prefs().set_int("sound", 0);
    engine::set_log_to_stderr_level(spdlog::level::info);
    ::testing::internal::CaptureStderr();
    auto r = services::reset_game();
    ASSERT_TRUE(r.ok) << r.message;
    frames(2);
    const std::string said = ::testing::internal::GetCapturedStderr();
    engine::set_log_to_stderr_level(spdlog::level::err);
    EXPECT_NE(said.find("SAVE: a new game"), std::string::npos) << said;
    EXPECT_EQ(said.find("restored 0 of"), std::string::npos) << said;
    EXPECT_EQ(gm().current_cash, 0.0);
    EXPECT_EQ(gm().current_level, 0);
    EXPECT_EQ(game->engine().prefs().get_int("GDPR"), 1);
    EXPECT_EQ(game->engine().prefs().get_int("sound", 1), 0);
    auto before = of_kind("before a change");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(saved_cash(*engine::read_file(before[0].file)), 999.0);

    start("a", "2026-06-01T12:05:00");
    EXPECT_EQ(gm().current_cash, 0.0);
    EXPECT_EQ(gm().current_level, 0);
}

TEST_F(SaveTools, BackupsRotateAtStartsAndOverAnHourOfPlay) {
    start("a");
    EXPECT_TRUE(of_kind("start").empty());  // nothing was saved before the first start
    // 65 minutes of play at the longest frame step: six 10-minute marks and one hour.
    frames(int(65 * 60 / 0.05), 0.05);
    EXPECT_EQ(of_kind("10 minutes").size(), 3u);
    EXPECT_EQ(of_kind("hour").size(), 1u);
    auto tens = of_kind("10 minutes");
    EXPECT_GT(tens[0].taken, tens[1].taken);  // newest first
    // Of the marks at 10 to 60 minutes the last three stay, so the newest and oldest kept are 60 -
    // 40 = 20 minutes apart.
    EXPECT_NEAR(tens[0].taken.seconds_since(tens[2].taken), 20 * 60, 60);

    // Starts at 10:00, 11:00, 12:00 and 13:00, one more than the three that are kept, so the 10:00
    // backup drops out.
    for (int i = 0; i < 4; ++i) start("a", ("2026-06-02T1" + std::to_string(i) + ":00:00").c_str());
    auto starts = of_kind("start");
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].taken.iso().substr(0, 13), "2026-06-02T13");
    // A file of another kind of name in the folder is no backup.
    engine::write_file_atomic(root / "a" / "backups" / "notes.txt", "hi");
    // Three starts, three 10-minute marks and one hour: each kind rotates by itself, so the extra
    // starts did not displace the others.
    EXPECT_EQ(services::list_backups().size(), 3u + 3u + 1u);
}

// Backups dated in the future (the clock ran ahead once) stayed for ever, and each start deleted
// the real one before it: the order of making decides, and the older unnumbered names count as
// older than every numbered one.
TEST_F(SaveTools, BackupsRotateByTheOrderOfMakingNotByTheirDates) {
    start("a");
    gm().current_cash = 5;
    ASSERT_TRUE(services::save_now());
    const std::string doc = *engine::read_file(root / "a" / "save.json");
    for (const char* year : {"2090", "2091", "2092"})
        ASSERT_TRUE(engine::write_file_atomic(
            root / "a" / "backups" / (std::string("start-") + year + "-01-01T00-00-00.000.json"), doc));
    std::vector<std::string> made;
    for (int i = 0; i < 4; ++i) {
        start("a", ("2026-06-02T1" + std::to_string(i) + ":00:00").c_str());
        auto starts = of_kind("start");
        ASSERT_EQ(starts.size(), 3u);
        made.push_back(starts[0].file.filename().string());
        EXPECT_EQ(starts[0].taken.iso().substr(0, 13), "2026-06-02T1" + std::to_string(i))
            << "the newest is this start's";
        // The real ones made so far stay; the future-dated ones give way first.
        for (std::size_t k = made.size() >= 3 ? made.size() - 3 : 0; k < made.size(); ++k)
            EXPECT_TRUE(fs::exists(root / "a" / "backups" / made[k])) << made[k];
    }
    for (auto& b : of_kind("start")) EXPECT_EQ(b.taken.iso().substr(0, 4), "2026") << b.file;
    EXPECT_FALSE(fs::exists(root / "a" / "backups" / made[0])) << "the oldest real one went, at the fourth start";
}

TEST_F(SaveTools, ABackupThatIsDamagedIsNotRestored) {
    start("a");
    gm().current_cash = 77;
    ASSERT_TRUE(services::save_now());
    // The file name alone carries the kind and the time, with dashes in place of the colons.
    const fs::path bad = root / "a" / "backups" / "hour-2026-06-01T11-00-00.000.json";
    engine::write_file_atomic(bad, "{\"format\":1,\"comp");
    auto list = services::list_backups();
    // Listing does not look inside the file, so the damaged one appears and is refused only when
    // it is restored.
    ASSERT_EQ(list.size(), 1u);
    auto r = services::restore_backup(list[0]);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("cannot be used"), std::string::npos) << r.message;
    frames(2);
    EXPECT_EQ(gm().current_cash, 77.0);
}

TEST_F(SaveTools, NoStartBackupOfADamagedDocument) {
    engine::write_file_atomic(root / "a" / "save.json",
                              R"({"format":1,"components":{"game_manager":{"current_cash":5},"gaoe_manager":{}}})");
    start("a");
    // The sound part of the document is still loaded, although the document as a whole counts as
    // damaged.
    EXPECT_EQ(gm().current_cash, 5.0);
    // A copy would take one of the three places for start backups and could push out a good one.
    EXPECT_TRUE(of_kind("start").empty());
}
