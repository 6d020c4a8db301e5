// The saved game across runs of the program: what is kept, what restarts, and damaged files.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include "core/loads.h"
#include "services/save_tools.h"
#include "tests/driver/driver_fixture.h"

using SavedGame = Driver;

namespace {
const char* GM_KEYS[] = {"reps_count",      "close_time",       "current_level",  "current_cash",
                         "current_gems",    "current_rage",     "gold_counter",   "challenges_completed",
                         "current_stamina", "close_utc_offset", "challenge_prize"};
const char* IL_KEYS[] = {"instance",       "lvl_power",      "lvl_stamina",       "lvl_stamina_reg",
                         "lvl_boost_mult", "lvl_boost_prob", "current_load_level"};
}  // namespace

TEST_F(SavedGame, WhatOneRunSavesTheNextRestores) {
    auto script = write("taps.jsonl", steady_taps(1, 3000, 4));  // hard enough to fill some rage
    auto run1 = base("data", "one.json");
    run1.insert(run1.end(), {"--frames", "3000", "--script", script.string()});
    ASSERT_EQ(run(run1), 0);
    auto doc = nlohmann::ordered_json::parse(*engine::read_file(dir / "data" / "save.json"));
    auto comps = doc["components"];
    std::vector<std::string> keys;
    for (auto& [k, v] : comps["game_manager"].items()) keys.push_back(k);
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(GM_KEYS), std::end(GM_KEYS)));
    keys.clear();
    for (auto& [k, v] : comps["incremental_logic"].items()) keys.push_back(k);
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(IL_KEYS), std::end(IL_KEYS)));
    EXPECT_EQ(comps["hud_manager"].size(), 1u);
    EXPECT_TRUE(comps["tap_manager"].empty());

    // One frame of the gate, then the game scene is created and restored before anything starts.
    auto run2 = base("data", "two.json");
    run2.insert(run2.end(), {"--frames", "1"});
    ASSERT_EQ(run(run2), 0);
    auto gm = read_json(dir / "two.json")["game_manager"];
    for (const char* k : GM_KEYS) {
        if (std::string(k) == "close_time") continue;
        EXPECT_EQ(gm[k].get<float>(), comps["game_manager"][k].get<float>()) << k;  // the same float
    }
    EXPECT_EQ(gm["close_time"].dump(), comps["game_manager"]["close_time"].dump());
    EXPECT_GT(gm["current_rage"].get<float>(), 0.f);
    for (const char* mode : {"boost_mode", "rage_mode", "gold_mode", "challenge_mode"})
        EXPECT_EQ(gm[mode], false) << mode;
    EXPECT_EQ(read_json(dir / "two.json")["hud_manager"]["did_tutorial"], true);
}

TEST_F(SavedGame, ExtraAndMissingKeysAndNoDocument) {
    fs::create_directories(dir / "data");
    write("data/save.json", R"({"format":1,"components":{"game_manager":{"current_cash":12,"old_key":5},
                                "incremental_logic":{"lvl_power":3}}})");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "1"});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    EXPECT_EQ(d["game_manager"]["current_cash"], 12.0);
    EXPECT_EQ(d["game_manager"]["current_stamina"], 100.0);  // missing: left at its initial value
    EXPECT_EQ(d["incremental_logic"]["lvl_power"], 3);

    auto fresh = base("fresh", "f.json");
    fresh.insert(fresh.end(), {"--frames", "5"});
    ASSERT_EQ(run(fresh), 0);
    auto f = read_json(dir / "f.json");
    EXPECT_LT(f["game_manager"]["gold_counter"].get<float>(), 0.001f);  // no offline credit on a first start
}

TEST_F(SavedGame, AnAbsenceOf450SecondsAddsHalfAMeter) {
    auto first = base("data", "a.json");
    first.insert(first.end(), {"--frames", "30"});
    ASSERT_EQ(run(first), 0);
    float before = read_json(dir / "a.json")["game_manager"]["gold_counter"].get<float>();
    // 30 frames later than the first run's start, plus 450 s away.
    auto second = base("data", "b.json");
    second[6] = "2026-06-01T12:07:31";
    second.insert(second.end(), {"--frames", "2"});
    ASSERT_EQ(run(second), 0);
    float after = read_json(dir / "b.json")["game_manager"]["gold_counter"].get<float>();
    EXPECT_NEAR(after - before, 0.5f, 0.001f);
}

TEST_F(SavedGame, DamagedDocumentsNeverStopTheGame) {
    std::mt19937 rng(3);
    std::string noise(600, '\0');
    for (auto& c : noise) c = char(rng());
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    const Case cases[] = {
        {"truncated", R"({"format":1,"components":{"game_manager":{"current_cash":4)", "damaged"},
        {"noise", noise, "damaged"},
        {"load 99", R"({"format":1,"components":{"incremental_logic":{"current_load_level":99}}})",
         "current_load_level"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        write("data/save.json", c.text);
        auto args = base("data", "d.json");
        args.insert(args.end(), {"--frames", "40"});
        ASSERT_EQ(run(args), 0) << c.name;
        auto d = read_json(dir / "d.json");
        EXPECT_LE(d["incremental_logic"]["current_load_level"].get<int>(), core::LAST_LOAD) << c.name;
        bool said = false;
        for (auto& e : d["log"]) said |= e["message"].get<std::string>().find(c.logged) != std::string::npos;
        EXPECT_TRUE(said) << c.name;
        // The game saved over the damage only after moving it aside.
        auto saved = nlohmann::json::parse(*engine::read_file(dir / "data" / "save.json"), nullptr, false);
        EXPECT_FALSE(saved.is_discarded()) << c.name;
    }
}

// The time away is real time: the local clock jumps at a change of daylight saving, the credit
// does not. A POSIX rule in TZ needs no zone files; the offsets on --clock pin the instants, as the
// local times inside the autumn's repeated hour name two of them.
TEST_F(SavedGame, AwayTimeIsRealTimeAcrossAChangeOfOffset) {
    struct ZoneGuard {
        std::string old;
        bool had;
        ZoneGuard() : had(std::getenv("TZ") != nullptr) {
            if (had) old = std::getenv("TZ");
            ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
            engine::time_zone_changed();
        }
        ~ZoneGuard() {
            if (had) ::setenv("TZ", old.c_str(), 1);
            else ::unsetenv("TZ");
            engine::time_zone_changed();
        }
    } zone;
    struct Case {
        const char* name;
        const char* left;     // the first run starts here and runs 30 frames (1 s)
        const char* back;     // the second run starts here
        bool older_document;  // the saved game lacks the offset, as before it was kept
        float credit;         // gold meter added at the start of the second run
    };
    constexpr float TEN_MINUTES = 600.f / 900.f;
    const Case cases[] = {
        {"summer", "2026-06-01T12:00:00", "2026-06-01T12:10:01", false, TEN_MINUTES},
        {"spring forward", "2026-03-29T01:50:00+01:00", "2026-03-29T03:00:01+02:00", false, TEN_MINUTES},
        {"fall back", "2026-10-25T02:50:00+02:00", "2026-10-25T02:00:01+01:00", false, TEN_MINUTES},
        // The local clock says 70 minutes, as it did before the offset was kept.
        {"spring, older document", "2026-03-29T01:50:00+01:00", "2026-03-29T03:00:01+02:00", true, 1.f},
        // A clock really set back still loses that share; the meter stops at 0.
        {"set back", "2026-06-01T12:10:00", "2026-06-01T12:00:01", false, -1.f},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "data");
        auto first = base("data", "a.json");
        first[6] = c.left;
        first.insert(first.end(), {"--frames", "30"});
        ASSERT_EQ(run(first), 0) << c.name;
        const float before = read_json(dir / "a.json")["game_manager"]["gold_counter"].get<float>();
        if (c.older_document) {
            auto doc = nlohmann::ordered_json::parse(*engine::read_file(dir / "data" / "save.json"));
            ASSERT_TRUE(doc["components"]["game_manager"].contains("close_utc_offset"));
            doc["components"]["game_manager"].erase("close_utc_offset");
            doc["format"] = 1;  // as the versions before the checksum wrote it
            doc.erase("checksum");
            write("data/save.json", doc.dump(2));
        }
        auto second = base("data", "b.json");
        second[6] = c.back;
        second.insert(second.end(), {"--frames", "2"});
        ASSERT_EQ(run(second), 0) << c.name;
        const auto gm = read_json(dir / "b.json")["game_manager"];
        const float expect = std::clamp(before + c.credit, 0.f, 1.f);
        EXPECT_NEAR(gm["gold_counter"].get<float>(), expect, 0.002f) << c.name;
        EXPECT_EQ(gm["close_time"].get<std::string>().substr(0, 16), std::string(c.back).substr(0, 16))
            << c.name << ": kept in local time, as before";
    }
}

// Out-of-range values went through: negative or huge cash and level, a power level of 2147483647
// ("POWER LV.-2147483648"), counts at INT32_MAX that overflowed on the next + 1.
TEST_F(SavedGame, EverySavedNumberIsBroughtWithinItsBounds) {
    fs::create_directories(dir / "data");
    write("data/save.json", R"({"format":1,"components":{
        "game_manager":{"current_cash":-5,"current_level":3e9,"current_gems":1e300,"reps_count":2147483647,
                        "challenges_completed":2147483647,"current_rage":99,"gold_counter":-1,"current_stamina":-3},
        "incremental_logic":{"lvl_power":2147483647,"lvl_stamina":0,"current_load_level":99}}})");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "1"});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    auto gm = d["game_manager"], il = d["incremental_logic"];
    EXPECT_EQ(gm["current_cash"], 0.0);
    EXPECT_EQ(gm["current_level"], 1e9);
    EXPECT_LE(gm["current_gems"].get<double>(), 3.5e38);
    EXPECT_LE(gm["reps_count"].get<long>(), 1000000000L);
    EXPECT_EQ(gm["challenges_completed"], 1000000000);
    EXPECT_EQ(gm["current_rage"], 10.0);
    EXPECT_EQ(il["lvl_power"], 1000000000);
    EXPECT_EQ(il["lvl_stamina"], 1);
    EXPECT_GE(gm["gold_counter"].get<float>(), 0.f);
    EXPECT_LT(gm["gold_counter"].get<float>(), 0.01f);  // from 0, one frame of play
    EXPECT_GE(gm["current_stamina"].get<float>(), 0.f);
    EXPECT_LT(gm["current_stamina"].get<float>(), 1.f);
    EXPECT_EQ(il["current_load_level"], core::LAST_LOAD);
    int named = 0;
    for (auto& e : d["log"]) named += e["message"].get<std::string>().find("is outside") != std::string::npos;
    EXPECT_GE(named, 9);
    // The damaged document is kept aside, and the next save is within bounds.
    bool aside = false;
    for (auto& e : fs::directory_iterator(dir / "data"))
        aside |= e.path().filename().string().rfind("save.json.damaged-", 0) == 0;
    EXPECT_TRUE(aside);
    auto saved = nlohmann::json::parse(*engine::read_file(dir / "data" / "save.json"));
    EXPECT_EQ(saved["components"]["incremental_logic"]["lvl_power"], 1000000000);
}

TEST_F(SavedGame, AScriptImportsASaveCode) {
    const std::string doc = R"({"format":1,"components":{"game_manager":{"current_cash":4321,"current_level":3}}})";
    auto script = write("import.jsonl", line(45, "import", "code", services::make_save_code(doc)) +
                                            line(46, "import", "code", "irontap-1-nonsense"));
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "50", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    EXPECT_EQ(d["game_manager"]["current_cash"], 4321.0);
    EXPECT_EQ(d["game_manager"]["current_level"], 3);
    EXPECT_NE(d["log"].dump().find("not imported"), std::string::npos);
}

// One bit flipped anywhere in save.json: in a key's name, in a value, in the checksum's own name.
// The checksum makes each one damage: the backup is used, and the damaged copy is kept aside and
// never becomes the backup. A document of the versions before the checksum still reads; a key
// it does not know beside one it lacks is named either way.
TEST_F(SavedGame, AFlippedBitIsDamageAndTheBackupIsUsed) {
    auto flip = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;  // of the sealed save.json
        bool damaged;
        double cash;         // after the next start
        const char* logged;  // in a warning or error
    };
    const Case cases[] = {
        {"key name", [&](const std::string& t) { return flip(t, "current_cash", "current_kash"); }, true, 12,
         "its checksum does not match"},
        {"value", [&](const std::string& t) { return flip(t, "\"current_cash\": 12", "\"current_cash\": 13"); }, true,
         12, "its checksum does not match"},
        {"checksum's name", [&](const std::string& t) { return flip(t, "\"checksum\"", "\"checksuM\""); }, true, 12,
         "it has no checksum"},
        {"checksum's digit", [&](const std::string& t) { return flip(t, "\"checksum\": \"", "\"checksum\": \"x"); },
         true, 12, "its checksum does not match"},
        {"checksum gone",
         [](const std::string& t) {
             auto doc = nlohmann::ordered_json::parse(t);
             doc.erase("checksum");
             return doc.dump(2);
         },
         true, 12, "it has no checksum"},
        {"older document, key name",
         [&](const std::string& t) {
             auto doc = nlohmann::ordered_json::parse(flip(t, "current_cash", "current_kash"));
             doc.erase("checksum");
             doc["format"] = 1;
             return doc.dump(2);
         },
         false, 0, "unknown key \"current_kash\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        write("data/save.json", R"({"format":1,"components":{"game_manager":{"current_cash":12}}})");
        auto args = base("data", "a.json");
        args.insert(args.end(), {"--frames", "1"});
        ASSERT_EQ(run(args), 0);
        const std::string sealed = *engine::read_file(dir / "data" / "save.json");
        ASSERT_NE(sealed.find("\"checksum\""), std::string::npos);
        write("data/save.json.bak", sealed);
        const std::string damaged = c.damage(sealed);
        write("data/save.json", damaged);

        args = base("data", "b.json");
        args.insert(args.end(), {"--frames", "2"});
        ASSERT_EQ(run(args), 0);
        auto d = read_json(dir / "b.json");
        EXPECT_EQ(d["game_manager"]["current_cash"], c.cash);
        int said = 0;
        for (auto& e : d["log"]) said += e["message"].get<std::string>().find(c.logged) != std::string::npos;
        EXPECT_EQ(said, 1) << d["log"].dump();
        std::vector<fs::path> aside;
        for (auto& e : fs::directory_iterator(dir / "data"))
            if (e.path().filename().string().rfind("save.json.damaged-", 0) == 0) aside.push_back(e.path());
        if (c.damaged) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(*engine::read_file(aside[0]), damaged);
        } else {
            EXPECT_TRUE(aside.empty());
            continue;
        }
        EXPECT_NE(*engine::read_file(dir / "data" / "save.json.bak"), damaged) << "the damaged copy became the backup";
    }
}
