// The headless script (--script FILE): read, then its actions played at their frames (up to the
// first 120 frames, as --frames 120 would).
// Floor: 230 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include "driver/headless.h"
#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto options = fuzz::headless_options();
    const auto file = fuzz::fresh_dir() / "script.jsonl";
    fuzz::put(file, fuzz::text_of(data, size));
    std::vector<driver::Action> actions;
    if (!driver::load_script(file.string(), actions)) return 0;
    fuzz::play(options, 120, fuzz::text_of(data, size));
    return 0;
}
