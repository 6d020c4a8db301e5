// The simulator's plot and page as a designer opens them: drawn by a real browser (Debian's
// headless Chromium) from the files alone, then read back for what must be there: a picture that
// is not blank, every series' line in its colour, the band of the seeds' range, and on the page the
// milestone tables below the plot. Without the browser the test says so and skips.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include "tests/driver/driver_fixture.h"
#include "tests/render/picture.h"
#include "sim/plot.h"
#include "sim/simulator.h"

namespace fs = std::filesystem;

namespace {

std::string find_browser() {
    if (const char* c = std::getenv("CHROMIUM"); c && *c) return c;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path p = fs::path(dirs.substr(at, end - at)) / name;
            if (::access(p.c_str(), X_OK) == 0) return p.string();
        }
        at = end + 1;
    }
    return "";
}

// Pixels within `tolerance` (0 to 1, per channel) of the colour.
long count_colour(const Picture& p, Picture::Rgb c, float tolerance, float fy0 = 0, float fy1 = 1) {
    long n = 0;
    for (int y = int(fy0 * float(p.h)); y < int(fy1 * float(p.h)); ++y)
        for (int x = 0; x < p.w; ++x) {
            const auto q = p.at(x, y);
            n += std::abs(q.r - c.r) <= tolerance && std::abs(q.g - c.g) <= tolerance &&
                 std::abs(q.b - c.b) <= tolerance;
        }
    return n;
}

Picture::Rgb hex(unsigned rgb) {
    return {float(rgb >> 16) / 255.f, float((rgb >> 8) & 255) / 255.f, float(rgb & 255) / 255.f};
}
// The colour over white at the band's opacity.
Picture::Rgb banded(Picture::Rgb c) {
    constexpr float A = 0.18f;
    return {1 - A + A * c.r, 1 - A + A * c.g, 1 - A + A * c.b};
}

}  // namespace

TEST(SimulatorPictures, PlotAndPageRenderInABrowser) {
    const std::string browser = find_browser();
    if (browser.empty())
        GTEST_SKIP() << "no chromium on PATH (scripts/install-deps --web installs it): the plot and the page are not "
                        "looked at in a browser here";
    const fs::path dir = fs::temp_directory_path() / ("irontap-sim-pictures-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string svg = (dir / "plot.svg").string(), html = (dir / "page.html").string();
    auto parsed = parse_args({"sim", "--bot", "casual", "--minutes", "6", "--sweep", "set_cash_mult=5,10", "--seeds",
                              "1..3", "--plot", svg, "--html", html});
    ASSERT_LT(parsed.exit_code, 0);
    ASSERT_EQ(sim::run(parsed.options), 0);

    auto shoot = [&](const std::string& file, const std::string& name, int w, int h) {
        const fs::path png = dir / (name + ".png");
        const std::string cmd = "'" + browser + "' --headless=new " + (::geteuid() == 0 ? "--no-sandbox " : "") +
                                "--disable-gpu --hide-scrollbars --user-data-dir=" + (dir / "profile").string() +
                                " --window-size=" + std::to_string(w) + "," + std::to_string(h) +
                                " --screenshot=" + png.string() + " file://" + file + " > " +
                                (dir / (name + ".log")).string() + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        if (const char* keep = std::getenv("IRONTAP_SIM_PICTURES"); keep && *keep) {
            fs::create_directories(keep);
            fs::copy_file(png, fs::path(keep) / png.filename(), fs::copy_options::overwrite_existing);
        }
        return read_png(png);
    };
    // The plot's two colours: the two values of the sweep, in their order.
    const auto colours = sim::series_colours(2, true);
    const Picture::Rgb series[] = {hex(unsigned(std::stoul(colours[0].substr(1), nullptr, 16))),
                                   hex(unsigned(std::stoul(colours[1].substr(1), nullptr, 16)))};

    const Picture plot = shoot(svg, "plot", 960, 920);
    ASSERT_GT(plot.w, 0) << "no picture";
    const long all = long(plot.w) * plot.h;
    EXPECT_LT(plot.bright(0.97f), all * 97 / 100) << "next to blank";
    EXPECT_GT(plot.bright(0.97f), all / 2) << "a white page with a plot on it";
    for (const auto& c : series) {
        // A line of 600 pixels in each of three panels, and its key in the legend.
        EXPECT_GT(count_colour(plot, c, 0.06f), 600) << "a series' line is missing";
        EXPECT_GT(count_colour(plot, banded(c), 0.03f), 200) << "a series' band is missing";
    }

    const Picture page = shoot(html, "page", 1100, 1500);
    ASSERT_GT(page.w, 0) << "no picture";
    for (const auto& c : series) EXPECT_GT(count_colour(page, c, 0.06f, 0.f, 0.66f), 600) << "the plot is on the page";
    // Below the plot: the milestone tables' text.
    EXPECT_GT(count_colour(page, hex(0x222222), 0.2f, 0.66f, 1.f), 500) << "no tables under the plot";
    fs::remove_all(dir);
}
