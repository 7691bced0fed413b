#!/usr/bin/env bash
# Compares the library benchmarks of two builds of the same benchmark sources, class by
# class: each benchmark of the old build and of the new one is run in turns (the first to
# run alternating), pinned to one core, and the median time of each over the rounds is
# printed with the new/old ratio. Ratios past the threshold are marked.
#
#   bench/lib_compare.sh OLD_BUILD NEW_BUILD [options]
#     --rounds N        rounds per program (default 5)
#     --core C          the core both run on (default 7)
#     --min-time T      google-benchmark's minimum time per benchmark (default 0.1)
#     --threshold R     mark ratios above R (default 1.10)
#     --programs "a b"  programs to compare (default: every bench_lib_* that times audio)
#     --filter REGEX    passed on as --benchmark_filter
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
old=$1 new=$2
shift 2
rounds=5 core=7 min_time=0.1 threshold=1.10 filter=.
programs="bench_lib_effects bench_lib_delays bench_lib_filters bench_lib_guitar bench_lib_loopers bench_lib_reverbs"
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    --threshold) threshold=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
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

python3 - "$out" "$threshold" $programs <<'EOF'
import glob, json, os, statistics, sys

out, threshold, programs = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
print(f"{'benchmark':46} {'old ns':>10} {'new ns':>10} {'new/old':>8}")
marked = []
for p in programs:
    times = {}
    for side in ("old", "new"):
        for f in sorted(glob.glob(os.path.join(out, f"{p}.{side}.*.json"))):
            with open(f) as fh:
                for b in json.load(fh)["benchmarks"]:
                    # in ns per 16-frame period: the programs time blocks of 512 frames
                    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
                    times.setdefault(b["name"], {}).setdefault(side, []).append(b["real_time"] * scale / 32.0)
    for name, t in times.items():
        if "old" not in t or "new" not in t:
            continue
        o, n = statistics.median(t["old"]), statistics.median(t["new"])
        ratio = n / o
        mark = " *" if ratio > threshold else ""
        label = p.replace("bench_lib_", "") + "/" + name.replace("BM_", "")
        print(f"{label:46} {o:10.1f} {n:10.1f} {ratio:8.3f}{mark}")
        if mark:
            marked.append(label)
print(f"past {threshold:.2f}: " + (", ".join(marked) if marked else "none"))
EOF
