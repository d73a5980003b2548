#!/usr/bin/env bash
# Builds what is missing and runs the demo, examples/demo.sql, through the
# driver against a fresh database file, build/demo.db.  The demo's last
# statement fails on purpose; the script exits 0 when that failure, and no
# other, happened.  Arguments go to kxsql (e.g. -d 7 for another variant).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${BUILD_DIR:-build}

if [ ! -x "$build/bin/kxsql" ]; then
  echo "Building kxsql and the three driver variants (about half a minute the first time)..."
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build" -j"$(nproc)" --target kxsql oradrv8 oradrv7t oradrv7; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed (above)." >&2
  exit 1
fi

rm -f "$build/demo.db" "$build/demo.db-wal" "$build/demo.db-shm"
set +e
"$build/bin/kxsql" --echo -s "$build/demo.db" examples/demo.sql "$@" 2>&1 | tee "$build/demo.out"
status=${PIPESTATUS[0]}
set -e

# kxsql exits 1 for the one intended failure: a department number that is taken.
if [ "$status" -eq 1 ] && [ "$(grep -c '^ERROR' "$build/demo.out")" -eq 1 ] &&
   grep -q '^ERROR near line [0-9]*: \[23000\] ORA-00001' "$build/demo.out"; then
  echo
  echo "The demo ran as intended; its one error is on purpose.  The database is $build/demo.db:"
  echo "  $build/bin/kxsql -s $build/demo.db"
  exit 0
fi
echo "demo: kxsql did not run the demo as intended (exit status $status; output in $build/demo.out)." >&2
exit 1
