// JSON read and write throughput on one feed-shaped document: ours, RapidJSON, nlohmann/json, and
// simdjson as the upper reference; parse with freeing ("Parse") and without ("ParseKept").
// Compare the bytes/second figures of one run.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
