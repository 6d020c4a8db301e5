// Remote tuning end to end: incremental_logic registers defaults and fetches from a real HTTP server
// on the loopback interface (or a file), activates and reads back; failures are logged and the
// values in force stay.
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <variant>
#include <unistd.h>
#include "engine/files.h"
#include "tests/core/workout_fixture.h"

namespace irontap_test {
namespace {

namespace fs = std::filesystem;

const char* const FETCH_FAILED = "FetchComplete was unsuccessful\nLastFetchStatus: Failure";

// Serves GET /config with `body`, on 127.0.0.1 only, for the life of the object.
class ConfigServer {
public:
    explicit ConfigServer(std::string body) : body_(std::move(body)) {
        svr_.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body_, "application/json");
        });
        port_ = svr_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { svr_.listen_after_bind(); });
        // stop() before the loop runs would be lost, and the join would wait for ever.
        while (!svr_.is_running()) std::this_thread::yield();
    }
    ~ConfigServer() {
        svr_.stop();
        thread_.join();
    }
    std::string url(const std::string& path = "/config") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::string body_;
    httplib::Server svr_;
    int port_ = -1;
    std::thread thread_;
};

class RemoteTuning : public Workout {
public:
    fs::path dir;
    std::string source;  // the remote_config_url setting of the run

    void configure() override {
        run_first_frame = false;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir =
            fs::temp_directory_path() / ("irontap-rc-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        eng.set_data_dir(dir);
        services::BuildSettings::current().set("remote_config_url", source);
    }
    void TearDown() override {
        services::RemoteConfig::set_source_override("");
        services::BuildSettings::current().set("remote_config_url", "");
        fs::remove_all(dir);
    }
    void rebuild_with(const std::string& url) {
        services::BuildSettings::current().set("remote_config_url", url);
        engine::clear_captured_log();
        build();
    }
    float field(const char* name) const {
        nlohmann::json j;
        logic->write_fields(j);
        return j.at(name).get<float>();
    }
    bool logged_anywhere(const std::string& needle) const {
        for (auto& e : engine::captured_log())
            if (e.message.find(needle) != std::string::npos) return true;
        return false;
    }
};

TEST_F(RemoteTuning, RemoteValuesArriveAfterTheDefaultsAndLastIntoTheNextRun) {
    ConfigServer server(R"({"reps_per_set": 12, "l_mult": 1, "p_factor": 1.0100000001, "stamina_mult": 250.5})");
    rebuild_with(server.url());
    EXPECT_EQ(logic->reps_per_set, 0) << "nothing applied before the first continuation";
    EXPECT_EQ(field("l_mult"), 0.5555556f);

    frame();  // defaults applied; the fetch finished and was activated
    EXPECT_EQ(logic->reps_per_set, 10);
    EXPECT_EQ(field("l_mult"), 0.5555556f);
    frame();  // the activated values are read back
    EXPECT_EQ(logic->reps_per_set, 12);
    EXPECT_EQ(field("l_mult"), 1.f);
    EXPECT_EQ(field("p_factor"), 1.01f) << "rounded to the nearest float";
    EXPECT_EQ(logic->get_stamina_max(1), 250.5f);
    EXPECT_TRUE(engine::captured_log().empty());

    // Twelve repetitions make a set now.
    for (int i = 1; i <= 12; ++i) {
        for (double p : {0.02, 0.2, 0.7}) frame_at(p);
        EXPECT_EQ(sets, i == 12 ? 1 : 0) << "after repetition " << i;
    }

    // The next run starts from the stored values, and a failed fetch leaves them in force.
    ASSERT_TRUE(fs::exists(dir / "remote_config.json"));
    services::RemoteConfig::set_source_override("fail");
    rebuild_with(server.url());
    settle();
    EXPECT_EQ(logic->reps_per_set, 12);
    EXPECT_EQ(field("l_mult"), 1.f);
    EXPECT_TRUE(logged("error", FETCH_FAILED));
}

TEST_F(RemoteTuning, FailedFetchIsLoggedAndTheDefaultsStay) {
    ConfigServer server(R"({"reps_per_set": 12})");
    std::string closed_port;
    {
        ConfigServer gone("{}");
        closed_port = gone.url();
    }
    const std::string sources[] = {"fail", server.url("/missing"), closed_port, (dir / "absent.json").string()};
    for (const auto& src : sources) {
        if (src == "fail") services::RemoteConfig::set_source_override("fail");
        else services::RemoteConfig::set_source_override("");
        rebuild_with(src == "fail" ? "" : src);
        settle();
        EXPECT_EQ(logic->reps_per_set, 10) << src;
        EXPECT_EQ(field("l_mult"), 0.5555556f) << src;
        EXPECT_TRUE(logged("error", FETCH_FAILED)) << src;
        EXPECT_EQ(services::RemoteConfig::current().last_fetch_status(), services::LastFetchStatus::Failure);
    }
}

TEST_F(RemoteTuning, NoAddressMeansDefaultsAndNoError) {
    rebuild_with("");
    settle();
    EXPECT_EQ(logic->reps_per_set, 10);
    EXPECT_TRUE(engine::captured_log().empty());
}

TEST_F(RemoteTuning, ValuesThatAreNotNumbersAreIgnoredWithAWarning) {
    const fs::path file = dir / "tuning.json";
    std::ofstream(file) << R"({"reps_per_set": "12", "p_mult": 2, "set_cash_mult": null, "no_such_key": 3})";
    rebuild_with(file.string());
    settle();
    EXPECT_EQ(logic->reps_per_set, 10);
    EXPECT_EQ(field("p_mult"), 2.f);
    EXPECT_EQ(logic->get_set_reward(), 5.f);
    EXPECT_TRUE(logged("warning", "CONFIG: \"reps_per_set\""));
    EXPECT_TRUE(logged("warning", "CONFIG: \"set_cash_mult\""));
    EXPECT_TRUE(logged("warning", "no_such_key"));
    EXPECT_FALSE(logged("error", "FetchComplete"));
}

// What the rules divide by, count to or scale with must be usable: a value outside its range keeps
// the key's default, is named once in the log with the rule it breaks, and is not kept for the
// next run; the rest of the document serves.
TEST_F(RemoteTuning, ValuesOutsideTheirRangeKeepTheDefaultAndAreNotKept) {
    using core::incremental_logic;
    for (const auto& k : incremental_logic::tuning_keys()) {
        const double d = std::visit([](auto v) { return double(v); }, k.default_value);
        EXPECT_EQ(incremental_logic::tuning_check(k.key, d), "") << k.key << ": its own default";
    }
    struct Case {
        const char* key;
        const char* value;  // as the document writes it
        const char* rule;
    };
    const Case cases[] = {
        {"reps_per_set", "0", "a whole number from 1 to 1000"},
        {"reps_per_set", "-3", "a whole number from 1 to 1000"},
        {"reps_per_set", "12.5", "a whole number from 1 to 1000"},
        {"reps_per_set", "4294967308", "a whole number from 1 to 1000"},  // its low 32 bits are 12
        {"click_demult_factor", "0", "from 0.001 to 1000000"},
        {"l_mult", "-0.5", "from 0.001 to 1000000"},
        {"set_cash_mult", "0", "from 0.001 to 1000000"},
        {"stamina_mult", "1e300", "from 0.001 to 1000000"},  // infinite as a float
        {"set_cash_factor", "-4", "above 0 and at most 100"},
        {"p_factor", "-1", "from 0 to 10"},
        {"up_boost_prob_mult", "1e12", "from 1 to 1000000000"},
        // Above 0 as a double, 0 as the float the game keeps: free upgrades, no pay, a stalled lift.
        {"up_p_mult", "1e-300", "from 1 to 1000000000"},
        {"set_cash_mult", "1e-300", "from 0.001 to 1000000"},
        {"l_mult", "1e-300", "from 0.001 to 1000000"},
        {"click_demult_factor", "1e-300", "from 0.001 to 1000000"},
        {"l_factor", "1e-300", "above 0 and at most 100"},
        {"set_cash_factor", "1e-40", "above 0 and at most 100"},  // a denormal float
        {"up_p_mult", "0.5", "from 1 to 1000000000"},            // a price below one cash
    };
    const fs::path file = dir / "tuning.json";
    for (const Case& c : cases) {
        const std::string what = std::string(c.key) + " = " + c.value;
        std::ofstream(file) << "{\"" << c.key << "\": " << c.value << ", \"p_mult\": 2}";
        fs::remove(dir / "remote_config.json");
        rebuild_with(file.string());
        settle();
        const auto* k = incremental_logic::tuning_key(c.key);
        ASSERT_NE(k, nullptr) << what;
        EXPECT_EQ(field(c.key), std::visit([](auto v) { return float(v); }, k->default_value)) << what;
        EXPECT_EQ(field("p_mult"), 2.f) << what << ": the rest serves";
        const auto kept = nlohmann::json::parse(*engine::read_file(dir / "remote_config.json"));
        EXPECT_FALSE(kept.contains(c.key)) << what;
        EXPECT_EQ(kept["p_mult"], 2) << what;
        int said = 0;
        for (auto& e : engine::captured_log()) {
            said += e.level == "warning" && e.message.find(std::string("\"") + c.key + "\" = ") != std::string::npos &&
                    e.message.find(std::string("must be ") + c.rule) != std::string::npos;
        }
        EXPECT_EQ(said, 1) << what;
    }

    // A stored document from before the checks is checked the same way when it is read (the fetch
    // fails, so the stored values are the ones in force).
    std::ofstream(dir / "remote_config.json") << R"({"l_mult": 0, "reps_per_set": 12})";
    services::RemoteConfig::set_source_override("fail");
    rebuild_with("");
    settle();
    EXPECT_EQ(field("l_mult"), 0.5555556f);
    EXPECT_EQ(logic->reps_per_set, 12);
    EXPECT_TRUE(logged("warning", "\"l_mult\" = 0 in the stored remote values is not used"));
}

TEST_F(RemoteTuning, DocumentThatIsNotAnObjectFailsTheFetch) {
    const fs::path file = dir / "tuning.json";
    std::ofstream(file) << "[1, 2";
    rebuild_with(file.string());
    settle();
    EXPECT_EQ(logic->reps_per_set, 10);
    EXPECT_TRUE(logged("error", "CONFIG:"));
    EXPECT_TRUE(logged("error", FETCH_FAILED));
}

TEST_F(RemoteTuning, DamagedStoreIsMovedAsideAndTheDefaultsServe) {
    std::ofstream(dir / "remote_config.json") << "{\"reps_per_set\": 1";
    rebuild_with("");
    settle();
    EXPECT_EQ(logic->reps_per_set, 10);
    EXPECT_TRUE(logged("warning", "moved aside"));
    bool moved = false;
    for (auto& e : fs::directory_iterator(dir))
        moved |= e.path().filename().string().rfind("remote_config.json.damaged-", 0) == 0;
    EXPECT_TRUE(moved);
}

TEST_F(RemoteTuning, TheAddressIsNeverLoggedBeyondItsHost) {
    std::string closed;
    {
        ConfigServer gone("{}");
        closed = gone.url("/c?token=s3cr3t");
    }
    closed.insert(std::string("http://").size(), "user:pa55@");
    rebuild_with(closed);
    settle();
    ASSERT_TRUE(logged("error", FETCH_FAILED));
    EXPECT_FALSE(logged_anywhere("s3cr3t"));
    EXPECT_FALSE(logged_anywhere("pa55"));
    EXPECT_TRUE(logged_anywhere("127.0.0.1"));
}

TEST(ConfigValueTest, TypedReads) {
    using services::ConfigValue;
    EXPECT_EQ(ConfigValue::of_int(4294967308LL).long_value(), 4294967308LL);
    EXPECT_EQ(ConfigValue::of_double(12.9).long_value(), 12);
    EXPECT_EQ(ConfigValue::of_double(1e300).long_value(), 0);
    EXPECT_EQ(ConfigValue::of_double(std::nan("")).long_value(), 0);
    EXPECT_EQ(ConfigValue::of_int(11).double_value(), 11.0);
    EXPECT_EQ(ConfigValue().double_value(), 0.0);
}

}  // namespace
}  // namespace irontap_test
