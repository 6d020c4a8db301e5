// The simulator's command line and its tuning file: the input is the arguments, one a line, up to
// a line "--FILE--"; the rest is the tuning file, given to --tuning wherever an argument names
// "@tuning". Only the checks run: a simulation is far too slow for a fuzzer, and a fuzzed output
// path is never written.
// Floor: 2900 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include <iostream>
#include <sstream>
#include <vector>
#include "fuzz/common.h"
#include "sim/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        // Refusals are the common outcome: their words are of no use to the fuzzer's log.
        std::cerr.setstate(std::ios::badbit);
        std::cout.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    const std::string text = fuzz::text_of(data, size);
    const auto split = text.find("\n--FILE--\n");
    const std::string file = (fuzz::fresh_dir() / "tuning.json").string();
    fuzz::put(file, split == std::string::npos ? "" : text.substr(split + 10));
    std::vector<std::string> args;
    std::istringstream in(text.substr(0, split));
    for (std::string a; std::getline(in, a);) {
        // No output file: the checks of --report and the others look at their folder only.
        if (a == "@tuning") a = file;
        args.push_back(a);
    }
    (void)sim::parse_sim_args(args, 1);
    return 0;
}
