// JSON read and write throughput on a feed-shaped document: ours, RapidJSON and nlohmann/json.
// Compare the bytes/second figures of one run.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
