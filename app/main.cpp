// irontap's entry point: reads the command line and hands it to the mode it names.
#include "driver/headless.h"
#include "driver/options.h"
#include "driver/recording.h"
#include "front/front_ends.h"
#include "sim/simulator.h"

int main(int argc, char** argv) {
    auto parsed = driver::parse_command_line(argc, argv);
    if (parsed.exit_code >= 0) return parsed.exit_code;
    const driver::Options& o = parsed.options;
    if (!o.replay.empty() && o.headless) return driver::run_replay(o);
    if (o.headless) return driver::run_headless(o);
    if (!o.screenshot.empty()) return front::run_screenshot(o);
    if (o.sim) return sim::run(o);
    return front::run_window(o);
}
