// The system clipboard as the game sees it: text in and text out. A front-end fills the two hooks
// (SDL's clipboard on the desktop, the browser's on a page); unfilled, as headless and in tests,
// the game keeps a clipboard of its own, so that a copy and a paste still meet.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace engine {

class Clipboard {
public:
    using Reply = std::function<void(std::optional<std::string>)>;
    // Whether the text reached the clipboard.
    std::function<bool(const std::string&)> write_hook;
    // Hands the clipboard's text (nullopt: none, or not allowed) to the reply on the main loop,
    // at once or later (a browser asks the player first).
    std::function<void(Reply)> read_hook;

    bool write(const std::string& text) {
        if (write_hook) return write_hook(text);
        own_ = text;
        return true;
    }
    void read(Reply reply) {
        if (read_hook) read_hook(std::move(reply));
        else reply(own_);
    }

private:
    std::optional<std::string> own_;
};

}  // namespace engine
