#!/usr/bin/env bash
# Builds and runs every test twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build; the server tests run once more in each build against a
# PostgreSQL server that scripts/with-postgres.sh starts for the whole run (one schema per test),
# and the database-outage test once more beside a server of its own that it stops and starts;
# then runs the fuzz targets for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
}

echo "== include floors"
scripts/check-includes.sh

mkdir -p build
echo "== normal build"
configure build/release -DZORVEX_BENCH=ON
cmake --build build/release -j "$JOBS"
echo "== sanitizer build"
configure build/asan -DZORVEX_SANITIZE=ON -DZORVEX_BENCH=OFF
cmake --build build/asan -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

status=0
echo "== tests (normal build)"
ctest --test-dir build/release -j "$JOBS" --output-on-failure || status=1
echo "== tests (sanitizer build)"
ctest --test-dir build/asan -j "$JOBS" --output-on-failure || status=1
echo "== server tests on PostgreSQL (normal and sanitizer builds)"
scripts/with-postgres.sh bash -c '
  status=0
  ctest --test-dir build/release -L "^server$" -j "$0" --output-on-failure || status=1
  ctest --test-dir build/asan -L "^server$" -j "$0" --output-on-failure || status=1
  exit $status' "$JOBS" || status=1
echo "== a database outage under load (PostgreSQL stopped and started again; alone on its server)"
scripts/with-postgres.sh --restartable bash -c '
  status=0
  for build in build/release build/asan; do
    ctest --test-dir "$build" -R "^DatabaseOutage[.]" --output-on-failure || status=1
  done
  exit $status' || status=1

if [ -f tests/fuzz/CMakeLists.txt ]; then
  echo "== fuzzing (${FUZZ_SECONDS}s per target)"
  configure build/fuzz -DZORVEX_FUZZ=ON -DZORVEX_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build/fuzz -j "$JOBS" --target fuzz_targets
  for target in build/fuzz/tests/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    corpus="build/fuzz/corpus/$(basename "$target")"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$(basename "$target" _fuzz)"
    [ -d "$seeds" ] || seeds=""
    if ! "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
         -print_final_stats=0 "$corpus" $seeds > "build/fuzz/$(basename "$target").log" 2>&1; then
      echo "fuzz target $(basename "$target") found a failure:"; tail -40 "build/fuzz/$(basename "$target").log"
      status=1
    else
      echo "fuzz target $(basename "$target"): no finding in ${FUZZ_SECONDS}s"
    fi
  done
fi

exit $status
