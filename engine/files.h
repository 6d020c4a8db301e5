// Files of the data directory: every write goes to a temporary file in the same directory,
// is flushed and synced, then renamed over the old one, so a crash leaves the old or the new file.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {

// Returns false (and logs with `tag`) if the file could not be written; the old file is untouched then.
bool write_file_atomic(const std::filesystem::path& path, const std::string& content, const char* tag = "FILE");
std::optional<std::string> read_file(const std::filesystem::path& path);
// Moves a damaged file aside as "<name>.damaged-<stamp>" and returns the new path ("" on failure).
std::filesystem::path move_aside(const std::filesystem::path& path, const std::string& stamp);

// Called after each file written or moved aside: in a browser the files live in memory until the
// page copies them into its storage, which it does then. One hook; an empty one removes it.
using FileChangedHook = std::function<void(const std::filesystem::path& path)>;
void set_file_changed_hook(FileChangedHook hook);

}  // namespace engine
