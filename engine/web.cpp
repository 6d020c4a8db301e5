#include "engine/web.h"
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include "engine/log.h"

extern char** environ;

namespace engine {
namespace {

bool xdg_open(const std::string& url) {
    // Only web addresses: a page address from the settings must not become a local file or an option.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        log_warn("ENGINE: not opening a page that is not an http(s) address");
        return false;
    }
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log_warn("ENGINE: xdg-open could not be started");
        return false;
    }
    // Reap off the main loop, so the frame never waits for the browser.
    std::thread([pid] {
        int status;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

UrlOpener& opener() {
    static UrlOpener o = xdg_open;
    return o;
}

}  // namespace

bool open_url(const std::string& url) { return opener()(url); }

UrlOpener set_url_opener(UrlOpener o) {
    UrlOpener prev = opener();
    opener() = o ? std::move(o) : UrlOpener(xdg_open);
    return prev;
}

}  // namespace engine
