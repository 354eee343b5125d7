#!/usr/bin/env bash
# Builds the engine, controller and worker tests with ThreadSanitizer in
# their own build directory and runs them; fails on any report that
# tools/tsan.supp does not suppress (Qt's and FFmpeg's internals only).
#
#   KOLVISTA_TSAN           0 skips the run (default 1)
#   KOLVISTA_TSAN_BUILD_DIR build directory (default build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${KOLVISTA_TSAN:-1}" = 0 ]; then
  echo "run-tsan: skipped (KOLVISTA_TSAN=0)"
  exit 0
fi
build=${KOLVISTA_TSAN_BUILD_DIR:-build-tsan}

# Line tables only (-g1): the sanitizers' reports still name file and line,
# and the build takes a third less time than with full debug information.
# -O1, as ThreadSanitizer's documentation suggests: a shorter build than -O2.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DKOLVISTA_WERROR=ON \
  -DKOLVISTA_TSAN=ON \
  -DKOLVISTA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target engine_tests playback_tests app_tests

# Accesses made inside uninstrumented libraries (Qt, FFmpeg, GLib) are not
# reported; the synchronisation they do through pthreads still counts. The
# end-to-end command tests start python3 through QProcess, whose child only
# calls exec: it may start after the test's threads exist.
export TSAN_OPTIONS="suppressions=$(pwd)/tools/tsan.supp ignore_noninstrumented_modules=1 halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 ${TSAN_OPTIONS:-}"
export TZ=JST-9 QT_QPA_PLATFORM=offscreen

status=0
runs=0
run() {
  local name=$1
  shift
  runs=$((runs + 1))
  local log="$build/$name-$runs.log"
  echo "run-tsan: $name $*"
  # A hang ends the run after 20 minutes instead of holding CI.
  if ! timeout --signal=ABRT --kill-after=30 1200 "$build/tests/$name" "$@" >"$log" 2>&1; then
    echo "run-tsan: $name FAILED, log $log:"
    grep -A60 -m1 'WARNING: ThreadSanitizer' "$log" || tail -n 60 "$log"
    status=1
  fi
}
# The clip export's tests run in a process of their own. After FFmpeg's
# encoders in them had made and destroyed their mutexes, ThreadSanitizer took
# the media player's mutex, at a reused address, for a destroyed one and
# reported the accesses made under it as races (EngineOpsTest.OpenResults,
# three runs of three); each part alone is clean.
run engine_tests --gtest_filter='-Clip*'
run engine_tests --gtest_filter='Clip*'
run playback_tests
# The app tests whose commands run on worker threads.
run app_tests --gtest_filter='FileCommands*:OperationFrame*:BackgroundRun*:PlaybackIntegration*:PrivateTrash*'
exit $status
