// The analytics client: one JSON line per event in the data directory, the same events in memory,
// and a write failure that is reported once and stops nothing.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include "engine/engine.h"
#include "engine/log.h"
#include "services/analytics.h"

namespace irontap_test {
namespace {

namespace fs = std::filesystem;

// Logs events through the shared analytics client and checks both places they go: the list in
// memory and, when the engine has a data directory, a file of JSON lines. The engine is a member,
// so each test gets a new one without a directory until it calls set_data_dir. The client is
// shared, so SetUp has to empty its list.
class AnalyticsTest : public ::testing::Test {
public:
    engine::Engine eng;
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("irontap-analytics-" + std::to_string(::getpid()));
    services::Analytics& analytics = services::Analytics::current();

    void SetUp() override {
        engine::set_log_to_stderr_level(spdlog::level::off);
        engine::clear_captured_log();
        fs::remove_all(dir);
        analytics.clear();
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(AnalyticsTest, EventsAreAppendedAsJsonLinesAndKept) {
    eng.set_data_dir(dir);
    analytics.log_event("level_up", "player_level", 3.0999989509582520);
    analytics.log_event("next_load", "load_level", 2);
    ASSERT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(analytics.events()[1].event, "next_load");
    std::ifstream in(dir / "analytics.jsonl");
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    // Each line was parsed by itself, so an event spread over two lines would already have thrown.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              (nlohmann::json{{"event", "level_up"}, {"param", "player_level"}, {"value", 3.0999989509582520}}));
    // The integer 2 passed above compares equal to 2.0, as JSON numbers compare by value.
    EXPECT_EQ(lines[1]["value"], 2.0);
}

TEST_F(AnalyticsTest, FailedWriteWarnsOnceAndKeepsTheEvents) {
    eng.set_data_dir(dir);
    // A directory can't be opened for appending, so each of the three writes below fails.
    fs::create_directories(dir / "analytics.jsonl");  // a directory where the file should be
    for (int i = 0; i < 3; ++i) analytics.log_event("level_up", "player_level", i);
    EXPECT_EQ(analytics.events().size(), 3u);
    int warnings = 0;
    // Matches only messages that begin with the prefix, at whatever level they were logged.
    for (auto& e : engine::captured_log()) warnings += e.message.rfind("ANALYTICS:", 0) == 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(AnalyticsTest, WithoutADataDirectoryEventsStayInMemory) {
    analytics.log_event("challenge_begin", "load_level", 0);
    EXPECT_EQ(analytics.events().size(), 1u);
    // Having no directory is a normal state and not a failed write, so nothing is logged.
    EXPECT_TRUE(engine::captured_log().empty());
}

}  // namespace
}  // namespace irontap_test
