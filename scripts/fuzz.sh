#!/usr/bin/env bash
# Runs every fuzz target (fuzz/*_fuzz.cpp) with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, then merges what each found into its committed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); TARGETs are names such as "chunk" (default: all).
# At most FUZZ_JOBS targets run at once (default 4). Logs, new inputs and crash files
# go to build-fuzz/runs/<name>/; a crash stops nothing else but makes the script fail.
# The corpus stays small: of the old corpus and the new finds at most FUZZ_KEEP (50)
# inputs of at most 4096 bytes are kept, chosen for coverage; inputs named seed-* (from
# scripts/fuzz-seeds.sh) and crash-* (inputs of fixed faults) are always kept.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
seconds="${1:-60}"
shift || true
jobs="${FUZZ_JOBS:-4}"
keep="${FUZZ_KEEP:-50}"
build="${FUZZ_BUILD_DIR:-$here/build-fuzz}"

bash scripts/deps.sh clang libclang-rt-14-dev

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/*_fuzz.cpp; do
    n="$(basename "$f" .cpp)"
    targets+=("${n%_fuzz}")
  done
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DVYR2_SANITIZE=ON -DVYR2_FUZZ=ON -DVYR2_BENCH=OFF -DVYR2_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local name="$1" dir="$build/runs/$1"
  rm -rf "$dir"
  mkdir -p "$dir/new" "$dir/artifacts"
  local status=0
  # The committed corpus is only read; new finds go to "new".
  "$build/fuzz_$name" "$dir/new" "fuzz/corpus/$name" -max_total_time="$seconds" -max_len=4096 \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    >"$dir/log" 2>&1 || status=$?
  local execs
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || echo '?')"
  # Coverage of every old and new input (libFuzzer's merge control file), then a greedy
  # choice of at most $keep inputs that together reach the most edges: named seeds and
  # kept crash inputs first, then the input adding the most new edges, smallest first.
  mkdir -p "$dir/merged"
  "$build/fuzz_$name" -merge=1 -max_len=4096 -merge_control_file="$dir/merge.ctl" "$dir/merged" \
    "fuzz/corpus/$name" "$dir/new" >"$dir/merge.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    rm -rf "fuzz/corpus/$name.tmp"
    mkdir -p "fuzz/corpus/$name.tmp"
    /usr/bin/python3 - "$dir/merge.ctl" "fuzz/corpus/$name.tmp" "$keep" <<'PY'
import os, shutil, sys
ctl, out, keep = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(ctl).read().split("\n")
n = int(lines[0])
paths = lines[2:2 + n]
cov = {}
for line in lines[2 + n:]:
    parts = line.split()
    if len(parts) >= 2 and parts[0] == "COV":
        cov[int(parts[1])] = set(parts[2:])
def forced(p):
    b = os.path.basename(p)
    return b.startswith("seed-") or b.startswith("crash-")
chosen, reached, taken = [], set(), set()
for i, p in enumerate(paths):
    if forced(p) and os.path.basename(p) not in taken:
        chosen.append(i); taken.add(os.path.basename(p)); reached |= cov.get(i, set())
while len(chosen) < keep:
    best, gain = None, 0
    for i in range(n):
        if i in chosen:
            continue
        g = len(cov.get(i, set()) - reached)
        if g > gain or (g == gain and g > 0 and os.path.getsize(paths[i]) < os.path.getsize(paths[best])):
            best, gain = i, g
    if best is None:
        break
    chosen.append(best); reached |= cov[best]
for i in chosen:
    p = paths[i]
    b = os.path.basename(p)
    shutil.copy(p, os.path.join(out, b))
print(f"kept {len(chosen)} inputs reaching {len(reached)} edges")
PY
    rm -rf "fuzz/corpus/$name"
    mv "fuzz/corpus/$name.tmp" "fuzz/corpus/$name"
  fi
  echo "$name: status $status, executions $execs, corpus $(ls "fuzz/corpus/$name" | wc -l) files" \
    | tee "$dir/summary"
  return "$status"
}

failed=0
running=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
echo "---"
cat "$build"/runs/*/summary 2>/dev/null || true
if [ "$failed" -ne 0 ]; then
  echo "a target failed: see $build/runs/<name>/log and artifacts/" >&2
  exit 1
fi
