// The recordings of real play in the window kept beside this file (the first minutes with a
// report, a first ten minutes with a purchase, a challenge won and one lost, a gold rush, a return
// after hours away; record-window.sh played and recorded them) each replay to the frame. A change
// of the rules that departs one on purpose rewrites its checkpoints with --replay FILE --update.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <vector>
#include "driver/recording.h"

namespace {

std::vector<std::filesystem::path> recordings() {
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(IRONTAP_SOURCE_DIR) / "tests/replays"))
        if (e.path().extension() == ".jsonl") v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

TEST(Replays, EveryKeptRecordingMatches) {
    const auto files = recordings();
    ASSERT_GE(files.size(), 4u);
    for (const auto& f : files) {
        driver::Options o;
        o.headless = true;
        o.replay = f.string();
        ::testing::internal::CaptureStdout();
        const int status = driver::run_replay(o);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << f.filename() << ": " << out;
        EXPECT_EQ(out.rfind("replay matches the recording (", 0), 0u) << f.filename() << ": " << out;
    }
}

}  // namespace
