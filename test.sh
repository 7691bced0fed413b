#!/usr/bin/env bash
# Builds everything and runs every test twice: a plain build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer. The sanitized build compiles the audio
# callback once, for the baseline instruction set: both builds come from the same source,
# and the plain build already holds them to the same bits.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
bash scripts/deps.sh clang lld
jobs="$(nproc)"

# Both builds keep line tables (-g1: enough for the sanitizers' reports and a backtrace),
# not full debug information, which makes the library's objects three to twenty times
# larger and their compile about a tenth slower; lld links the many test programs in about
# half the time of the default linker. Neither changes the code generated.
# The sanitized build compiles the code under test at -O1, as the sanitizers' own guides
# advise: its checks see the same code either way (the numbers keep their bits without
# contraction or fast math), -O1 takes about a tenth less of the sanitized build's compile
# time, and the sanitized tests run no slower for it. It also compiles the libraries' sources
# eight at a time (the plain build keeps every source alone, so each one's includes stay
# complete), about a third less of their compile time.
ld="-fuse-ld=lld"
# The allocator may back its large blocks with huge pages (glibc's own switch; a machine
# whose kernel offers none ignores it): the editor's tests decode its 140 MB of artwork on
# every open, a quarter to a half of each open's time spent faulting in 4 KB pages, and
# clang's check runs about a fifth faster. Nothing a test sees changes.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
run() {
  local dir="$1" flags="$2"; shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ld" -DCMAKE_SHARED_LINKER_FLAGS="$ld" -DCMAKE_MODULE_LINKER_FLAGS="$ld" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

run build "-O2 -g1 -DNDEBUG" -DVYR2_SANITIZE=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run build-asan "-O1 -g1 -DNDEBUG" -DVYR2_SANITIZE=ON -DVYR2_BENCH=OFF -DVYR2_AUDIO_CLONES=OFF -DVYR2_UNITY_LIBRARIES=ON
