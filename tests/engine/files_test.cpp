// The data directory's files tell who listens when they change: the web page copies the directory
// into the browser's storage on each change, so a write or a move that is not reported is a save
// that a reload loses.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <vector>
#include "engine/files.h"

namespace fs = std::filesystem;

TEST(Files, EveryChangeIsReportedOnceAndAFailedWriteIsNot) {
    const fs::path dir = fs::temp_directory_path() / ("irontap-files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::vector<fs::path> changed;
    engine::set_file_changed_hook([&](const fs::path& p) { changed.push_back(p); });

    ASSERT_TRUE(engine::write_file_atomic(dir / "save.json", "{}"));
    const fs::path aside = engine::move_aside(dir / "save.json", "1");
    ASSERT_FALSE(aside.empty());
    // A file that cannot be written (its folder is a file) changes nothing and reports nothing.
    EXPECT_FALSE(engine::write_file_atomic(aside / "inner.json", "{}", "TEST"));
    EXPECT_TRUE(engine::move_aside(dir / "missing.json", "1").empty());

    engine::set_file_changed_hook(nullptr);
    EXPECT_TRUE(engine::write_file_atomic(dir / "prefs.json", "{}"));
    EXPECT_EQ(changed, (std::vector<fs::path>{dir / "save.json", aside}));
    fs::remove_all(dir);
}
