// Build settings: declared keys only, typed, and the ad secrets never reach the log.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include "engine/log.h"
#include "services/build_settings.h"

// Loads settings from a file in the temp directory and checks each way an entry can go: a declared
// key with a string overrides its default, a declared key of another type is an error, an
// undeclared key is a warning. Neither fault makes the load fail. Text that doesn't parse does,
// while a missing file counts as success.
TEST(BuildSettings, DeclaredKeysOverrideDefaultsAndTheRestIsReported) {
    auto file = std::filesystem::temp_directory_path() / ("irontap-settings-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before load
    // reads it.
    std::ofstream(file) << R"({"ads_app_key": "k3y9secre", "terms_url": 42, "colour": "blue",
                               "privacy_policy_url": "https://example.org/p"})";
    engine::clear_captured_log();
    services::BuildSettings s;
    EXPECT_TRUE(s.load(file));
    EXPECT_EQ(s.get("ads_app_key"), "k3y9secre");
    EXPECT_EQ(s.get("privacy_policy_url"), "https://example.org/p");
    EXPECT_EQ(s.get("terms_url"), "https://irontap.example/terms") << "a value of the wrong type keeps the default";
    auto log = engine::captured_log();
    // One message for each bad entry and none for the two good ones. The flags below are set in
    // either order.
    ASSERT_EQ(log.size(), 2u);
    bool unknown = false, wrong_type = false;
    for (auto& e : log) {
        EXPECT_EQ(e.message.find("k3y9secre"), std::string::npos) << "a secret reached the log";
        unknown |= e.level == "warning" && e.message.find("colour") != std::string::npos;
        wrong_type |= e.level == "error" && e.message.find("terms_url") != std::string::npos;
    }
    EXPECT_TRUE(unknown);
    EXPECT_TRUE(wrong_type);

    std::ofstream(file) << "{ not json";
    services::BuildSettings broken;
    // Unlike a bad entry, text that can't be parsed makes load return false, and the defaults
    // remain readable.
    EXPECT_FALSE(broken.load(file));
    EXPECT_EQ(broken.get("cookies_url"), "https://irontap.example/cookies");
    EXPECT_TRUE(services::BuildSettings().load(file.string() + ".missing")) << "no file: the defaults";
    std::filesystem::remove(file);
}

// Nested too deep, or a byte that is not UTF-8: the defaults serve and the log stays valid.
TEST(BuildSettings, AHostileFileLeavesTheDefaults) {
    auto file = std::filesystem::temp_directory_path() / ("irontap-settings-h-" + std::to_string(::getpid()) + ".json");
    // The first text nests 70,000 arrays inside one value, deep enough to trouble a recursive
    // parser. The second is well formed but for one byte that UTF-8 doesn't allow.
    for (const std::string& text : {"{\"terms_url\": " + std::string(70000, '[') + std::string(70000, ']') + "}",
                                    std::string("{\"terms_url\": \"a\xff\"}")}) {
        std::ofstream(file) << text;
        engine::clear_captured_log();
        services::BuildSettings s;
        EXPECT_FALSE(s.load(file));
        EXPECT_EQ(s.get("terms_url"), "https://irontap.example/terms");
        ASSERT_EQ(engine::captured_log().size(), 1u);
        // By default dump() throws on a string that isn't valid UTF-8, so this fails if the
        // message quotes the bad byte unchanged.
        EXPECT_NO_THROW(nlohmann::json(engine::captured_log()[0].message).dump());
    }
    std::filesystem::remove(file);
}
