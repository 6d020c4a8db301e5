// A misbehaving HTTP server on the loopback interface, for the remote tuning's hostile tests.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace irontap_test {

// A raw socket server: for each connection, reads the request, then runs `answer` on the socket
// until it returns or the server is dropped.
class RawServer {
public:
    using Answer = std::function<void(int fd, const std::atomic<bool>& stopping)>;
    explicit RawServer(Answer answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no loopback socket");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stopping_) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                char buf[4096];
                ::recv(c, buf, sizeof buf, 0);  // the request; its content does not matter here
                answer_(c, stopping_);
                ::close(c);
            }
        });
    }
    ~RawServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }
    int port() const { return port_; }

private:
    Answer answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

inline void send_text(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// Sends `s` a byte at a time, each well inside the per-read timeout, until done or stopped.
inline void drip(int fd, const std::string& s, const std::atomic<bool>& stopping) {
    for (char ch : s) {
        if (stopping) return;
        if (::send(fd, &ch, 1, MSG_NOSIGNAL) != 1) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

inline void hang(const std::atomic<bool>& stopping) {
    while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace irontap_test
