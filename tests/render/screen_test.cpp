// What the player sees: pictures drawn by the real renderer on SDL's offscreen driver.
#include "tests/render/picture.h"

namespace {
struct Screens : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("irontap-shots-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string data(const char* d) { return "--data-dir " + (dir / d).string(); }
};
}  // namespace

TEST_F(Screens, TheConsentDialogThenTheHud) {
    Picture gate = screenshot(dir, "gate", data("fresh"), 3);
    ASSERT_GT(gate.w, 0) << "the screenshot mode failed";
    // The green accept button sits in the lower middle of the dialog.
    auto accept = gate.mean(0.35f, 0.70f, 0.65f, 0.74f);
    EXPECT_GT(accept.g, accept.r + 0.2f);

    Picture game = screenshot(dir, "game", data("game") + " --consented", 10);
    ASSERT_GT(game.w, 0);
    EXPECT_GT(game.diff(gate, 0, 0, 1, 0.1f), 0.05f) << "the HUD's top bar is drawn over the scene";
    // The stamina bar is full and green at the start.
    auto stamina = game.mean(0.3f, 0.745f, 0.7f, 0.752f);
    EXPECT_GT(stamina.g, 0.8f);
    EXPECT_LT(stamina.r, 0.3f);
}
