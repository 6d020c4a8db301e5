// Opening a web page in the system browser: `xdg-open URL` started from an argument vector,
// never through a shell; in the web build, a new tab of the browser the game runs in. Tests
// replace the opener so that no browser starts.
#pragma once
#include <functional>
#include <string>

namespace engine {

using UrlOpener = std::function<bool(const std::string& url)>;
// Returns false if the opener could not be started.
bool open_url(const std::string& url);
// Replaces the opener (nullptr restores the system's); returns the previous one.
UrlOpener set_url_opener(UrlOpener opener);

}  // namespace engine
