// The build settings file (settings.json beside the program, or --settings FILE).
// Floor: 324 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto options = fuzz::headless_options();
    options.settings = (fuzz::fresh_dir() / "settings.json").string();
    options.remote_config = "fail";  // a fuzzed address is never fetched
    fuzz::put(options.settings, fuzz::text_of(data, size));
    fuzz::play(options, 3);
    return 0;
}
