// Remote tuning over HTTP: the input is the body a loopback server answers with (status 200), as
// the remote_config_url build setting fetches it.
// Floor: 295 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include <httplib.h>
#include <mutex>
#include <thread>
#include "fuzz/common.h"

namespace {

class Server {
public:
    Server() {
        svr_.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            // The handler runs on the server's own threads while answer() runs on the fuzzer's, so
            // both lock around the body.
            std::lock_guard lock(mutex_);
            res.set_content(body_, "application/json");
        });
        // The port is bound before the thread starts, so url() has its number as soon as the
        // constructor returns. The wait below ensures the server is running before a request or
        // stop() can come.
        port_ = svr_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { svr_.listen_after_bind(); });
        while (!svr_.is_running()) std::this_thread::yield();
    }
    ~Server() {
        // Makes listen_after_bind() return; without it join() would wait forever.
        svr_.stop();
        thread_.join();
    }
    void answer(std::string body) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }

private:
    httplib::Server svr_;
    std::mutex mutex_;
    std::string body_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One server and one port last for the whole process; only the body changes between inputs.
    static Server server;
    server.answer(fuzz::text_of(data, size));
    auto options = fuzz::headless_options();
    options.settings = (fuzz::fresh_dir() / "settings.json").string();
    fuzz::put(options.settings, "{\"remote_config_url\": \"" + server.url() + "\"}");
    fuzz::play(options, 4);
    return 0;
}
