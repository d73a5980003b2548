#!/usr/bin/env bash
# Builds what is missing and runs the demo through the driver against a
# fresh embedded database file (build/demo.db).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target kxsql oradrv8 oradrv7t oradrv7 >/dev/null
rm -f "$build/demo.db" "$build/demo.db-wal" "$build/demo.db-shm"
exec "$build/bin/kxsql" --echo -s "$build/demo.db" examples/demo.sql "$@"
