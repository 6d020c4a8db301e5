// The command line: the input is the arguments, one a line. What parses as a simulator's command
// line has its options checked; what parses as a headless run is then run for a few frames, on
// the fuzzer's own data directory and without the files it names (a fuzzed path is never written).
// Floor: 12000 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include <algorithm>
#include <iostream>
#include <sstream>
#include <vector>
#include "fuzz/common.h"
#include "sim/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"irontap"};
    std::istringstream in(fuzz::text_of(data, size));
    for (std::string a; std::getline(in, a);) args.push_back(a);
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    auto parsed = driver::parse_command_line(int(args.size()), argv.data());
    (void)driver::resolve_data_dir(parsed.options);
    if (parsed.exit_code < 0 && parsed.options.sim) {
        // The simulator's own options are checked (fuzz/sim.cpp goes further); no simulation runs.
        std::cerr.setstate(std::ios::badbit);
        std::cout.setstate(std::ios::badbit);
        (void)sim::parse_sim_args(parsed.options.sim_args, parsed.options.seed);
        std::cerr.clear();
        std::cout.clear();
        return 0;
    }
    if (parsed.exit_code >= 0 || !parsed.options.headless || parsed.options.sim) return 0;
    auto o = parsed.options;
    const auto safe = fuzz::headless_options();
    o.data_dir = safe.data_dir;
    o.settings = safe.settings;
    o.script.clear();
    o.dump.clear();
    o.screenshot.clear();
    if (!o.remote_config.empty()) o.remote_config = "fail";
    fuzz::play(o, std::min<long>(o.frames, 4));
    return 0;
}
