// The stored remote tuning: remote_config.json as found at start in the data directory.
// Floor: 380 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto options = fuzz::headless_options();
    options.remote_config = "fail";
    fuzz::put(fuzz::fresh_dir() / "remote_config.json", fuzz::text_of(data, size));
    fuzz::play(options, 3);
    return 0;
}
