// Files of the data directory: every write goes to a temporary file in the same directory,
// is flushed and synced, then renamed over the old one, so a crash leaves the old or the new file.
// The temporary file is created afresh (never through a link someone planted) under a name no one
// can guess. Reads take regular files only, up to a size cap, so a FIFO or a device in place of a
// file neither blocks nor fills memory.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {

// The one writer of every file the game writes. A target that is there already must be a regular
// file: a FIFO, a device, a directory or a symbolic link in its place is refused (and left as it
// is), so that no write blocks on a pipe, replaces a device node or goes where a link points. A
// data directory that is itself a link is fine: only the last name is looked at.

// Why `path` may not be written: "" when it is a regular file or absent, else what it is ("it is a
// FIFO", "it is a symbolic link", ...).
std::string refuse_target(const std::filesystem::path& path);

// Returns false (and logs with `tag`) if the file could not be written; the old file is untouched then.
// With `keep_old_as`, the file's current content becomes that file in the same step, by a hard link
// where the file system has them (no second write, no second pair of syncs).
bool write_file_atomic(const std::filesystem::path& path, const std::string& content, const char* tag = "FILE",
                       const std::filesystem::path* keep_old_as = nullptr);

// Appends `content` in one write: opened with O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC and
// then checked to be a regular file, so a link is never followed and a FIFO never waited on. On
// failure returns false with `why` set (nothing is logged).
bool append_file(const std::filesystem::path& path, const std::string& content, std::string& why);

// An output the user named (--dump, --report, ...): "-" is standard output, anything else is
// written as write_file_atomic writes it. False (logged with `tag`) if it was not written.
bool write_output(const std::string& target, const std::string& content, const char* tag);

// Removes the temporary files a killed run left in `dir`: names of the writer's own pattern
// ("<name>.tmp-<pid>-<16 hex digits>") last changed more than a minute ago, regular files only.
void remove_stale_temporaries(const std::filesystem::path& dir);

// Larger than any file the game reads (fonts included).
inline constexpr std::size_t DEFAULT_READ_CAP = 64u << 20;
// The content of a regular file of at most `max_bytes`. nullopt when it is absent (`why` left
// empty) or cannot be used (`why` says so: not a regular file, too large, unreadable).
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes = DEFAULT_READ_CAP,
                                     std::string* why = nullptr);
// Moves a damaged file aside as "<name>.damaged-<stamp>" (with "-2"... if taken) and returns the new
// path ("" on failure).
std::filesystem::path move_aside(const std::filesystem::path& path, const std::string& stamp);
// Writes `content` beside `path` as "<name>.damaged-<stamp>" (the file itself stays), for a document
// that was used although damaged; returns the new path ("" on failure).
std::filesystem::path keep_aside(const std::filesystem::path& path, const std::string& content,
                                 const std::string& stamp);

// Called after each file written or moved aside: in a browser the files live in memory until the
// page copies them into its storage, which it does then. One hook; an empty one removes it.
using FileChangedHook = std::function<void(const std::filesystem::path& path)>;
void set_file_changed_hook(FileChangedHook hook);

}  // namespace engine
