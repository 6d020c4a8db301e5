// Remote tuning from a file (--remote-config FILE): fetched, activated, stored in
// remote_config.json, and read back by the next start.
// Floor: 210 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto options = fuzz::headless_options();
    options.remote_config = (fuzz::fresh_dir() / "remote.json").string();
    fuzz::put(options.remote_config, fuzz::text_of(data, size));
    fuzz::play(options, 4);
    options.remote_config = "fail";  // the stored values alone
    fuzz::play(options, 2);
    return 0;
}
