#!/usr/bin/env bash
# Adds the checkout to another CMake project (add_subdirectory/, a program linking ql_filters),
# configures that project in WORK_DIR with the given compilers, builds its program (which
# builds only the libraries it links) and runs it; then links the same program outside CMake
# with the README's link line against the libraries built, and runs that too.
#
#   add_subdirectory_test.sh SOURCE_DIR WORK_DIR CXX_COMPILER C_COMPILER [LINKER_FLAGS]
#
# The libraries are compiled at -O0, eight sources at a time, and without the caller's
# sanitizers: the test asks whether the checkout builds as a part of another project, not
# how its code runs, and so costs each of the test command's builds about a minute of CPU.
set -euo pipefail
src="$1" work="$2" cxx="$3" cc="$4" ld="${5:-}"
rm -rf "$work"
cmake -S "$src/tests/scripts/add_subdirectory" -B "$work" -G Ninja -DVYR2_DIR="$src" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_EXE_LINKER_FLAGS="$ld" \
  -DVYR2_UNITY_LIBRARIES=ON >"$work.configure.log" 2>&1 ||
  { cat "$work.configure.log"; echo "FAIL: the project that adds the checkout does not configure" >&2; exit 1; }
# The tree's tests and benchmarks are its own: a project that adds it gets neither.
for t in test_QLLib_filters bench_limits_replay; do
  ! cmake --build "$work" --target help | grep -qw "$t" ||
    { echo "FAIL: the project that adds the checkout has the target $t" >&2; exit 1; }
done
cmake --build "$work" -j 2 || { echo "FAIL: the project that adds the checkout does not build" >&2; exit 1; }
# Only what the program links is built: neither the plug-in nor the tests.
for t in libplugin.a libVYR2.so vyr2-host; do
  [ ! -e "$work/vyr2/$t" ] || { echo "FAIL: $t was built for a program that links only ql_filters" >&2; exit 1; }
done
"$work/outside"
# shellcheck disable=SC2086
"$cxx" -std=c++17 -O0 -ffp-contract=off -funsigned-char $ld -I"$src" "$src/tests/scripts/add_subdirectory/main.cpp" \
  -o "$work/outside-plain" -L"$work/vyr2" -lql_filters -lql_effects -lql_models -lql_foundation -lplatform_macos -lpthread ||
  { echo "FAIL: the README's link line does not link the program" >&2; exit 1; }
"$work/outside-plain"
