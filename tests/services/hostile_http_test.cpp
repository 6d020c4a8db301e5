// Remote tuning against a server that misbehaves, on the loopback interface: whatever it does, the
// fetch ends as a failure by its deadline, the game goes on with the values it had, and quitting
// does not wait for the network.
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include "engine/files.h"
#include "tests/services/raw_server.h"
#include "tests/core/workout_fixture.h"

namespace irontap_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the game's remote tuning against a RawServer whose answer each test chooses, then checks
// the fetch status, the value in force and the log. The address setting, the deadline and the
// captured log are reached through static calls and outlive a test, so they are set or cleared
// before build() and the first two are put back in TearDown(). After build() the order matters:
// wait_idle() lets the fetch end before its status is read, and settle() comes before reps_per_set
// is checked.
class HostileHttp : public Workout {
public:
    fs::path dir;
    static constexpr double DEADLINE = 1.0;

    void configure() override {
        run_first_frame = false;
        // The process id keeps test processes running at the same time out of each other's
        // directory; remove_all() then clears what an earlier process with the same id may have
        // left.
        dir = fs::temp_directory_path() / ("irontap-hostile-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        eng.set_data_dir(dir);
        // A value activated by an earlier run: in force while the fetch fails.
        ASSERT_TRUE(engine::write_file_atomic(dir / "remote_config.json", R"({"reps_per_set": 12})"));
    }
    void TearDown() override {
        // The fetch is cancelled and waited for first, so that none is still running when the
        // deadline and address change and its directory is deleted.
        services::RemoteConfig::current().cancel();
        services::RemoteConfig::current().wait_idle();
        services::RemoteConfig::set_deadline_seconds(services::RemoteConfig::DEFAULT_DEADLINE_SECONDS);
        services::BuildSettings::current().set("remote_config_url", "");
        fs::remove_all(dir);
    }
};

// Each row of the table pairs a name for the failure trace with the server's behaviour; one loop
// then puts every row through the same fetch and the same checks.
TEST_F(HostileHttp, EveryMisbehaviourEndsAsAFailureByTheDeadline) {
    // 2u << 20 is 2,097,152 bytes. The lambda below holds this string by reference, which works
    // because it outlives the servers created in the loop.
    const std::string big(2u << 20, '1');
    struct Case {
        const char* name;
        RawServer::Answer answer;
    };
    const Case cases[] = {
        {"hangs", [](int, const auto& stop) { hang(stop); }},
        {"drips the headers",
         [](int fd, const auto& stop) { drip(fd, "HTTP/1.1 200 OK\r\nContent-Type: x\r\n", stop); }},
        {"drips the body",
         [](int fd, const auto& stop) {
             // The headers go out whole, so only the body is slow: 40 announced bytes at 200 ms
             // each take about 8 s, against a deadline of 1 s.
             send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n");
             drip(fd, R"({"reps_per_set": 11                    })", stop);
         }},
        {"answers 500", [](int fd, const auto&) { send_text(fd, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"); }},
        {"sends garbage", [](int fd, const auto&) { send_text(fd, "\xff\xfe garbage \x01\x02\r\n\r\n\xff"); }},
        {"sends a body that is not JSON",
         [](int fd, const auto&) { send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n{\"\xff\"}"); }},
        {"sends a huge body",
         [&big](int fd, const auto&) {
             send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n");
             send_text(fd, big);
         }},
        {"sends a body nested too deep",
         [](int fd, const auto&) {
             // The brackets balance, 140,000 bytes in all, so the text is well formed and its
             // depth is what sets it apart from the garbage cases.
             const std::string deep = std::string(70000, '[') + std::string(70000, ']');
             send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(deep.size()) + "\r\n\r\n" + deep);
         }},
        {"redirects",
         [](int fd, const auto&) {
             send_text(fd, "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/x\r\nContent-Length: 0\r\n\r\n");
         }},
    };
    services::RemoteConfig::set_deadline_seconds(DEADLINE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass: its destructor raises the stop flag that ends hang() and drip(),
        // then joins the thread, so no server carries over into the next case.
        RawServer server(c.answer);
        services::BuildSettings::current().set("remote_config_url", server.url());
        engine::clear_captured_log();
        const auto t0 = Clock::now();
        build();
        services::RemoteConfig::current().wait_idle();
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        EXPECT_LT(took, DEADLINE + 10) << "the fetch outlived its deadline";
        EXPECT_EQ(services::RemoteConfig::current().last_fetch_status(), services::LastFetchStatus::Failure);
        settle();
        // 12 can only come from the stored file: the default is 10, and the dripped body carries
        // 11.
        EXPECT_EQ(logic->reps_per_set, 12) << "the stored value stays in force";
        bool logged = false;
        for (auto& e : engine::captured_log())
            logged |= e.level == "error" && e.message.find("CONFIG: ") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// A status other than 200 is what the log names (every one read "failed: Canceled").
TEST_F(HostileHttp, AnAnswerOtherThan200IsLoggedByItsStatus) {
    for (const char* head : {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
                             "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n",
                             "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/x\r\nContent-Length: 0\r\n\r\n"}) {
        // "HTTP/1.1 " is 9 characters long, so the three after it are the status: "404" for the
        // first answer.
        const std::string status = std::string(head).substr(9, 3);
        SCOPED_TRACE(status);
        RawServer server([head](int fd, const auto&) { send_text(fd, head); });
        services::BuildSettings::current().set("remote_config_url", server.url());
        engine::clear_captured_log();
        build();
        services::RemoteConfig::current().wait_idle();
        EXPECT_EQ(services::RemoteConfig::current().last_fetch_status(), services::LastFetchStatus::Failure);
        settle();
        EXPECT_EQ(logic->reps_per_set, 12) << "the stored value stays in force";
        int named = 0, canceled = 0;
        for (auto& e : engine::captured_log()) {
            named += e.level == "error" && e.message.find("answered HTTP " + status) != std::string::npos;
            // Counted at every level, whereas the line above counts errors only: a mention of
            // "Canceled" in a mere warning fails the test too.
            canceled += e.message.find("Canceled") != std::string::npos;
        }
        EXPECT_EQ(named, 1);
        EXPECT_EQ(canceled, 0);
    }
}

TEST_F(HostileHttp, QuittingDoesNotWaitForAFetchInFlight) {
    RawServer server([](int, const auto& stop) { hang(stop); });
    services::BuildSettings::current().set("remote_config_url", server.url());
    build();  // the 10 s deadline of a real run
    eng.quit();
    // Started after quit(), so only the wait is timed and not the building of the run.
    const auto t0 = Clock::now();
    services::RemoteConfig::current().wait_idle();  // what the scene's teardown does
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_LT(took, services::RemoteConfig::DEFAULT_DEADLINE_SECONDS);
    // A fetch cut short by quitting still ends with a definite status, the same one as a fetch
    // that failed.
    EXPECT_EQ(services::RemoteConfig::current().last_fetch_status(), services::LastFetchStatus::Failure);
}

}  // namespace
}  // namespace irontap_test
