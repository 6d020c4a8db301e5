// The saved game: save.json as found at start, restored into the game scene, played, written back
// on quit and quoted in the dump.
// Floor: 210 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto options = fuzz::headless_options();
    fuzz::put(fuzz::fresh_dir() / "save.json", fuzz::text_of(data, size));
    fuzz::play(options, 3);
    // What that run left must start again: a second start on the same directory.
    fuzz::play(options, 2);
    return 0;
}
