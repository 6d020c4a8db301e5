// irontap_soak: make soak runs it (sim/soak.h).
#include "sim/soak.h"

int main(int argc, char** argv) { return sim::soak_main(argc, argv); }
