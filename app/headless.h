// `irontap --headless`: the application without a window at a fixed frame time.
#pragma once
#include "app/options.h"

namespace app {

// Runs to --frames or a quit; returns the exit status (0 clean, 2 bad script or arguments).
int run_headless(const Options& options);
// Parses the command line and runs the mode it names; `windowed` runs the window (nullptr: none built).
using FrontEnd = int (*)(const Options&);
int main_with(int argc, const char* const* argv, FrontEnd windowed, FrontEnd screenshot);

} // namespace app
