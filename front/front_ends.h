// The drawn front-ends: the game window and the screenshot mode.
#pragma once
#include "driver/options.h"

namespace front {

int run_window(const driver::Options& options);
int run_screenshot(const driver::Options& options);

}  // namespace front
