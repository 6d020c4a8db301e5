// The browser's fetch of one small document, for the web build's remote tuning: no threads and no
// sockets. `done` runs once, on the main loop, with the HTTP status (0 when no answer came: the
// network, the browser's refusal such as CORS, or the timeout), the body, and why the transfer
// failed ("" when it completed).
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace services {

using FetchDone = std::function<void(int status, std::string body, std::string error)>;
void browser_fetch(const std::string& url, double timeout_seconds, std::size_t max_bytes, FetchDone done);

}  // namespace services
