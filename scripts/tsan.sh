#!/usr/bin/env bash
# Builds the tests that use threads with clang and ThreadSanitizer and runs them: the
# program-change worker, the editor beside a render thread and the worker, the adapter (its
# registry, several instances rendering on threads of their own) and the validation suite.
# Races on values the design shares without a lock are listed in scripts/tsan.supp, each
# with its reason; any other race fails.
#
# usage: scripts/tsan.sh [build folder]   (default: build-tsan beside this script's folder)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/deps.sh clang
build="${1:-$here/build-tsan}"
jobs="${VYR2_JOBS:-$(nproc)}"

# The audio callback is built once, for the baseline instruction set: the sanitizer
# cannot follow the loader's choice between the two builds.
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR2_TSAN=ON -DVYR2_AUDIO_CLONES=OFF -DVYR2_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target test_plugin_engine test_plugin_editor test_host_rtas test_validation

export TSAN_OPTIONS="suppressions=$here/scripts/tsan.supp print_suppressions=1 second_deadlock_stack=1 history_size=4 exitcode=66"
export VYR2_SOURCE_DIR="$here"
status=0
run() {
  echo "== $*"
  (cd "$build" && "$@") || status=1
}
run ./test_plugin_engine --gtest_brief=1 --gtest_filter='ZarProgramWorkerTest.*:ZarStateTest.WorkerLoadDoesNotWait'
run ./test_plugin_editor --gtest_brief=1 --gtest_filter='EditorThreads.*:EditorPopups.MidiLearn*'
run ./test_host_rtas --gtest_brief=1 \
  --gtest_filter='Bundle.StereoAndMonoInstancesRenderOnThreadsOfTheirOwn:AdapterProcess.RegistryServesTheCallbackWhileProcessesComeAndGo'
run ./test_validation --gtest_brief=1
if [ "$status" -ne 0 ]; then
  echo "tsan: a race or a failing test (see above)" >&2
fi
exit "$status"
