#include "engine/web.h"
#include "engine/log.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
extern char** environ;
#endif

namespace engine {
namespace {

// Only web addresses: a page address from the settings must not become a local file or an option.
bool is_web_address(const std::string& url) {
    if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) return true;
    log_warn("ENGINE: not opening a page that is not an http(s) address");
    return false;
}

#ifdef __EMSCRIPTEN__
// In a browser the page opens in a new tab, which learns nothing of the game's page.
EM_JS(void, open_in_new_tab, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });

bool system_open(const std::string& url) {
    if (!is_web_address(url)) return false;
    // With "noopener" window.open answers null even when the tab did open: nothing to check.
    open_in_new_tab(url.c_str());
    return true;
}
#else
bool system_open(const std::string& url) {
    if (!is_web_address(url)) return false;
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
#endif

UrlOpener& opener() {
    static UrlOpener o = system_open;
    return o;
}

}  // namespace

bool open_url(const std::string& url) { return opener()(url); }

UrlOpener set_url_opener(UrlOpener o) {
    UrlOpener prev = opener();
    opener() = o ? std::move(o) : UrlOpener(system_open);
    return prev;
}

}  // namespace engine
