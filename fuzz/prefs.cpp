// The key-value store: prefs.json as found at start (the consent flag is read from it).
// Floor: 4900 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto options = fuzz::headless_options();
    options.consented = false;  // the stored value alone decides
    fuzz::put(fuzz::fresh_dir() / "prefs.json", fuzz::text_of(data, size));
    fuzz::play(options, 3);
    return 0;
}
