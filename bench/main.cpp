// Benchmarks report figures; they never fail the build.
#include <benchmark/benchmark.h>
BENCHMARK_MAIN();
