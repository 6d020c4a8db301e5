// irontap's entry point: picks the front-end the command line asks for.
#include "app/headless.h"

int main(int argc, char** argv) { return app::main_with(argc, argv, nullptr, nullptr); }
