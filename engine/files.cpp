#include "engine/files.h"
#include "engine/log.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine {
namespace {
FileChangedHook& changed_hook() {
    static FileChangedHook hook;
    return hook;
}
void changed(const std::filesystem::path& path) {
    if (changed_hook()) changed_hook()(path);
}
}  // namespace

void set_file_changed_hook(FileChangedHook hook) { changed_hook() = std::move(hook); }

bool write_file_atomic(const std::filesystem::path& path, const std::string& content, const char* tag) {
    std::error_code ec;
    auto dir = path.parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::string tmp = path.string() + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log_error("{}: cannot write {}: {}", tag, path.string(), std::strerror(errno));
        return false;
    }
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            log_error("{}: cannot write {}: {}", tag, path.string(), std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        log_error("{}: cannot sync {}: {}", tag, path.string(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        log_error("{}: cannot replace {}: {}", tag, path.string(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Sync the directory so the rename itself survives a power loss.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    changed(path);
    return true;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::filesystem::path move_aside(const std::filesystem::path& path, const std::string& stamp) {
    std::filesystem::path to = path.string() + ".damaged-" + stamp;
    std::error_code ec;
    std::filesystem::rename(path, to, ec);
    if (ec) return {};
    changed(to);
    return to;
}

}  // namespace engine
