#!/usr/bin/env bash
# Compares the library benchmarks of two builds of the same benchmark sources, class by
# class: each benchmark of the old build and of the new one is run in turns (the first to
# run alternating), pinned to one core; the median time of each side over the rounds is
# printed with the median of the rounds' new/old ratios, the ratio of each side's fastest
# round ("best": the least that other work on the machine could add) and the range of the
# rounds' ratios. Median ratios past the threshold are marked.
#
#   bench/lib_compare.sh OLD_BUILD NEW_BUILD [options]
#     --rounds N        rounds per program (default 5)
#     --core C          the core both run on (default 7)
#     --min-time T      google-benchmark's minimum time per benchmark (default 0.1)
#     --threshold R     mark ratios above R (default 1.10; none: mark nothing)
#     --programs "a b"  programs to compare (default: every bench_lib_* that times audio)
#     --filter REGEX    passed on as --benchmark_filter
#     --cpu-time        compare the processes' CPU time rather than the wall-clock time
#                       (on a busy machine, what the other work's turns on the core add
#                       to the wall-clock time is left out)
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
old=$1 new=$2
shift 2
rounds=5 core=7 min_time=0.1 threshold=1.10 filter=. clock=real_time
programs="bench_lib_effects bench_lib_delays bench_lib_filters bench_lib_guitar bench_lib_loopers bench_lib_reverbs"
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    --threshold) threshold=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --cpu-time) clock=cpu_time; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
command -v python3 >/dev/null || { echo "python3 is needed to read the results" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset (util-linux) is needed to pin the runs" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for p in $programs; do
    for dir in "$old" "$new"; do
        [ -x "$dir/$p" ] || { echo "missing $dir/$p" >&2; exit 1; }
    done
    # One benchmark at a time, old and new in turns, so that what else the machine does
    # weighs on both alike.
    mapfile -t names < <("$new/$p" --benchmark_list_tests --benchmark_filter="$filter")
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < ${#names[@]}; k++)); do
            order="old new"
            if (((r + k) % 2)); then order="new old"; fi
            for side in $order; do
                if [ $side = new ]; then dir=$new; else dir=$old; fi
                taskset -c "$core" "$dir/$p" --benchmark_min_time="$min_time" \
                    --benchmark_filter="^${names[$k]}\$" --benchmark_format=json >"$out/$p.$side.$r.$k.json"
            done
        done
    done
done

python3 - "$out" "$threshold" "$clock" $programs <<'EOF'
import glob, json, os, re, statistics, sys

out, threshold, clock, programs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
threshold = None if threshold == "none" else float(threshold)
print(f"{'benchmark':40} {'old ns':>9} {'new ns':>9} {'new/old':>8} {'best':>6} {'rounds':>12}")
marked = []
for p in programs:
    # times[k][side][r]: ns per 16-frame period (the programs time blocks of 512 frames)
    times, names = {}, {}
    for f in glob.glob(os.path.join(out, f"{p}.*.json")):
        side, r, k = re.match(r".*\.(old|new)\.(\d+)\.(\d+)\.json$", f).groups()
        with open(f) as fh:
            for b in json.load(fh)["benchmarks"]:
                scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
                names[int(k)] = b["name"]
                times.setdefault(int(k), {}).setdefault(side, {})[int(r)] = b[clock] * scale / 32.0
    for k in sorted(times):
        t = times[k]
        rounds = sorted(set(t.get("old", {})) & set(t.get("new", {})))
        if not rounds:
            continue
        o = statistics.median(t["old"][r] for r in rounds)
        n = statistics.median(t["new"][r] for r in rounds)
        # each round's old and new ran one after the other: the median of their ratios
        paired = sorted(t["new"][r] / t["old"][r] for r in rounds)
        ratio = statistics.median(paired)
        # the fastest round of each side: what the code costs when nothing else got in its way
        best = min(t["new"][r] for r in rounds) / min(t["old"][r] for r in rounds)
        mark = " *" if threshold is not None and ratio > threshold else ""
        label = p.replace("bench_lib_", "") + "/" + names[k].replace("BM_", "")
        print(f"{label:40} {o:9.1f} {n:9.1f} {ratio:8.3f} {best:6.3f} {paired[0]:6.2f}..{paired[-1]:4.2f}{mark}")
        if mark:
            marked.append(label)
if threshold is not None:
    print(f"past {threshold:.2f} (median of the rounds' ratios): " + (", ".join(marked) if marked else "none"))
EOF
