#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL server and runs every test.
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
