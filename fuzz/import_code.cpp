// A save code pasted by the player, through the script's import action: a code as it is, or any
// other input as the document inside a well-made code, so that the checks behind the checksum
// are reached too.
// Floor: 244 inputs in 20 s (fuzz/run fails a run with fewer: a fifth of the least measured).
#include <nlohmann/json.hpp>
#include "fuzz/common.h"
#include "services/save_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input = fuzz::text_of(data, size);
    const std::string code = input.starts_with("irontap-") ? input : services::make_save_code(input);
    const nlohmann::json line{{"frame", 45}, {"action", "import"}, {"code", code}};
    // A script line is JSON, which holds only UTF-8: other bytes of a pasted code become U+FFFD.
    fuzz::play(fuzz::headless_options(), 48,
               line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return 0;
}
