#include "engine/files.h"
#include "engine/log.h"
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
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

// "<path>.tmp-<pid>-<16 random hex digits>": the pid lets a later run tell its own from a dead
// run's; the random part keeps anyone from planting the name beforehand.
std::string temp_name(const std::filesystem::path& path) {
    static thread_local std::mt19937_64 rng{(std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}()};
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rng()));
    return path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + hex;
}

// A new file of our own: never an existing one, never through a link.
int create_exclusive(std::string& name, const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = temp_name(path);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool write_all(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// A temporary file holding `content`, synced; "" (with errno set) on failure.
std::string write_temp(const std::filesystem::path& path, const std::string& content, bool sync) {
    std::string tmp;
    int fd = create_exclusive(tmp, path);
    if (fd < 0) return "";
    if (!write_all(fd, content) || (sync && ::fsync(fd) != 0)) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        return "";
    }
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return "";
    }
    return tmp;
}

// `keep` receives what `path` holds now, by a hard link renamed into place; false if the file
// system has no links (the caller copies then) or `path` is absent.
bool link_over(const std::filesystem::path& path, const std::filesystem::path& keep) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string tmp = temp_name(keep);
        if (::link(path.c_str(), tmp.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::rename(tmp.c_str(), keep.c_str()) != 0) {
            ::unlink(tmp.c_str());
            return false;
        }
        return true;
    }
    return false;
}

void sync_dir(const std::filesystem::path& dir) {
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
}  // namespace

void set_file_changed_hook(FileChangedHook hook) { changed_hook() = std::move(hook); }

std::string refuse_target(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";  // absent (or unreachable: the write says why)
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (S_ISFIFO(st.st_mode)) return "it is a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
    return "it is not a regular file";
}

bool write_file_atomic(const std::filesystem::path& path, const std::string& content, const char* tag,
                       const std::filesystem::path* keep_old_as) {
    std::error_code ec;
    if (auto why = refuse_target(path); !why.empty()) {
        log_error("{}: will not write {}: {}", tag, path.string(), why);
        return false;
    }
    if (keep_old_as) {
        // The old content is then not kept; the new file is written all the same.
        if (auto why = refuse_target(*keep_old_as); !why.empty()) {
            log_error("{}: will not write {}: {}", tag, keep_old_as->string(), why);
            keep_old_as = nullptr;
        }
    }
    auto dir = path.parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    const std::string tmp = write_temp(path, content, true);
    if (tmp.empty()) {
        log_error("{}: cannot write {}: {}", tag, path.string(), std::strerror(errno));
        return false;
    }
    bool kept = false;
    if (keep_old_as) {
        kept = link_over(path, *keep_old_as);
        if (!kept) {
            // No hard links here (or no old file): copy the old content the long way.
            if (auto old = read_file(path)) kept = write_file_atomic(*keep_old_as, *old, tag);
        }
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        log_error("{}: cannot replace {}: {}", tag, path.string(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Sync the directory so the renames themselves survive a power loss.
    sync_dir(dir);
    if (kept && keep_old_as) changed(*keep_old_as);
    changed(path);
    return true;
}

bool append_file(const std::filesystem::path& path, const std::string& content, std::string& why) {
    why.clear();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : errno == ENXIO ? "it is a FIFO" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "it is not a regular file";
        return false;
    }
    bool ok = write_all(fd, content);
    if (!ok) why = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok) changed(path);
    return ok;
}

bool write_output(const std::string& target, const std::string& content, const char* tag) {
    if (target != "-") return write_file_atomic(target, content, tag);
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0) {
        log_error("{}: cannot write to standard output: {}", tag, std::strerror(errno));
        return false;
    }
    return true;
}

void remove_stale_temporaries(const std::filesystem::path& dir) {
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // "<name>.tmp-<pid>-<16 hex digits>", as temp_name makes them.
        const auto at = name.rfind(".tmp-");
        if (at == std::string::npos || at == 0) continue;
        const std::string_view rest = std::string_view(name).substr(at + 5);
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 16) continue;
        if (rest.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos) continue;
        if (rest.substr(dash + 1).find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
        // A minute: far longer than any write takes, so another run's write in progress is spared.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        const auto changed_at = entry.last_write_time(ec);
        if (ec || now - changed_at < std::chrono::minutes(1)) continue;
        if (std::filesystem::remove(entry.path(), ec)) log_info("FILE: removed {}, left by a run that was stopped", name);
    }
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (why) why->clear();
    // Non-blocking, so that opening a FIFO returns at once; the type is checked before any read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return fail(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("it is not a regular file");
    }
    if (std::uintmax_t(st.st_size) > max_bytes) {
        ::close(fd);
        return fail("it is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(max_bytes) +
                    " allowed");
    }
    std::string out;
    out.resize(std::size_t(st.st_size));
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            // The file may have grown since fstat; read on up to the cap.
            if (out.size() > max_bytes) break;
            out.resize(std::min(max_bytes + 1, out.size() + 4096));
        }
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return fail(std::strerror(e));
        }
        if (n == 0) break;
        have += std::size_t(n);
    }
    ::close(fd);
    out.resize(have);
    if (have > max_bytes) return fail("it is more than the " + std::to_string(max_bytes) + " bytes allowed");
    return out;
}

namespace {
// "<name>.damaged-<stamp>", or with "-2", "-3"... when an earlier one took the name.
std::filesystem::path free_aside_name(const std::filesystem::path& path, const std::string& stamp) {
    std::error_code ec;
    std::filesystem::path to = path.string() + ".damaged-" + stamp;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(to, ec)) && n < 1000; ++n)
        to = path.string() + ".damaged-" + stamp + "-" + std::to_string(n);
    return to;
}
}  // namespace

std::filesystem::path move_aside(const std::filesystem::path& path, const std::string& stamp) {
    const std::filesystem::path to = free_aside_name(path, stamp);
    std::error_code ec;
    std::filesystem::rename(path, to, ec);
    if (ec) return {};
    changed(to);
    return to;
}

std::filesystem::path keep_aside(const std::filesystem::path& path, const std::string& content,
                                 const std::string& stamp) {
    const std::filesystem::path to = free_aside_name(path, stamp);
    const std::string tmp = write_temp(to, content, false);
    if (tmp.empty()) return {};
    // link() refuses an existing name, where rename would replace it; without links, rename.
    bool ok = ::link(tmp.c_str(), to.c_str()) == 0;
    if (!ok && errno != EEXIST) ok = ::rename(tmp.c_str(), to.c_str()) == 0;
    ::unlink(tmp.c_str());
    if (!ok) return {};
    changed(to);
    return to;
}

}  // namespace engine
