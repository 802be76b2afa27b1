#!/usr/bin/env bash
# Installs what is needed, builds, and starts the back office in a data folder of its own
# (default: ./run beside the sources). The folder keeps its settings and account sets between
# runs; the programs, the data dictionary and the base data are refreshed from the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
folder=${1:-$root/run}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
# Only what this script starts: the three programs (staging the program folder) and the tool
# that makes the demo set; the tests and benchmarks are built by run-tests.sh.
cmake --build "$build" --target Kavrel Tillora Morvane kv_newset

mkdir -p "$folder" "$folder/backup" # backup/: where 数据备份 writes by default
cp -r "$build/app/." "$folder/"
# A fresh folder gets an embedded account set with the demo goods and partners.
"$build/tools/kv_newset" "$folder" "演示帐套" demo demo
exec "$folder/Kavrel"
