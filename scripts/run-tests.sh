#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL server and runs every test,
# then the fuzz targets of the file readers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

source "$root/scripts/pg-throwaway.sh"
pg_throwaway_start
trap pg_throwaway_stop EXIT

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 600

# The file readers' fuzz targets, built with the sanitizers in a folder of their own, each
# run over its seeds and a fixed number of mutations (testing/fuzz).
cmake -S "$root" -B "$build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz >/dev/null
cmake --build "$build-fuzz" --target kv_fuzz
ctest --test-dir "$build-fuzz" -L fuzz -j "$(nproc)" --output-on-failure
