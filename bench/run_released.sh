#!/usr/bin/env bash
# Runs a benchmark script in a scratch folder of its own and releases every
# mount and loop device it made there when it ends, however it ends (a signal
# included), then removes the folder.
#   run_released.sh NAME SCRIPT ARGS...
# SCRIPT is run as: python3 SCRIPT TOP BUILD SCRATCH ARGS...
set -euo pipefail
name=$1 script=$2
shift 2
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/photonym-$name-XXXXXX")
child=
finish() {
  if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; fi
  python3 "$top/bench/benchkit.py" release "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
python3 "$script" "$top" "${PHOTONYM_BUILD:-$top/build/default}" "$work" "$@" &
child=$!
status=0
wait "$child" || status=$?
child=
exit "$status"
