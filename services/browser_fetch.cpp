// The browser's fetch (emscripten's fetch API); built only for the web.
#ifdef __EMSCRIPTEN__
#include "services/browser_fetch.h"
#include <emscripten/fetch.h>
#include <cstring>

namespace services {
namespace {

// Made with new in browser_fetch and carried through userData, because that call returns before
// the answer arrives; answered deletes it.
struct Request {
    FetchDone done;
    std::size_t max_bytes;
};

// Serves as both onsuccess and onerror, so the status and the error text, not the choice of
// callback, tell how the transfer ended.
void answered(emscripten_fetch_t* f) {
    auto* r = static_cast<Request*>(f->userData);
    const int status = f->status;
    std::string body, error;
    if (f->numBytes > r->max_bytes) error = "document too large";
    else if (f->data) body.assign(f->data, std::size_t(f->numBytes));
    if (status == 0 && error.empty()) error = "no answer (network, refused by the browser, or timed out)";
    // Status and body are copied out first, since closing frees f and its data. The callback is
    // moved out so that the request is gone before it runs.
    emscripten_fetch_close(f);
    FetchDone done = std::move(r->done);
    delete r;
    done(status, std::move(body), std::move(error));
}

}  // namespace

void browser_fetch(const std::string& url, double timeout_seconds, std::size_t max_bytes, FetchDone done) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned(timeout_seconds * 1000.0);  // the whole transfer's, in the browser
    attr.userData = new Request{std::move(done), max_bytes};
    attr.onsuccess = answered;
    attr.onerror = answered;
    emscripten_fetch(&attr, url.c_str());
}

}  // namespace services
#endif
