// irontap's entry point: picks the front-end the command line asks for.
#include "app/headless.h"
#ifdef IRONTAP_HAS_RENDER
#include "render/front_ends.h"
#endif

int main(int argc, char** argv) {
#ifdef IRONTAP_HAS_RENDER
    return app::main_with(argc, argv, render::run_window, render::run_screenshot);
#else
    return app::main_with(argc, argv, nullptr, nullptr);
#endif
}
