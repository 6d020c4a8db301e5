// The drawn front-ends: the game window and the screenshot mode.
#pragma once
#include "app/options.h"

namespace render {

int run_window(const app::Options& options);
int run_screenshot(const app::Options& options);

} // namespace render
