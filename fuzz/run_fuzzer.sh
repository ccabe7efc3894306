#!/usr/bin/env bash
# Fuzzes one target for PHOTONYM_FUZZ_SECONDS (60 unless set), starting from
# the inputs of the given folders (those that exist) and keeping what it finds
# new in WORK_DIR/corpus_NAME. Its log is WORK_DIR/NAME.log; an input that
# fails is left as WORK_DIR/NAME-crash-* (or -leak-, -timeout-, -oom-).
#   run_fuzzer.sh FUZZER WORK_DIR NAME DICTIONARY INPUT_DIR...
set -euo pipefail
fuzzer=$1 work=$2 name=$3 dict=$4
shift 4
inputs=()
for dir in "$@"; do [ -d "$dir" ] && inputs+=("$dir"); done
mkdir -p "$work/corpus_$name"
log=$work/$name.log
if "$fuzzer" -dict="$dict" -max_total_time="${PHOTONYM_FUZZ_SECONDS:-60}" -max_len=70000 -timeout=10 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name-" "$work/corpus_$name" "${inputs[@]}" \
     > "$log" 2>&1; then
  grep -E '^stat::number_of_executed_units' "$log" || true
  exit 0
fi
tail -n 60 "$log"
echo "fuzz_$name found a failing input: see $work/$name-* and add it to tests/regress" >&2
exit 1
