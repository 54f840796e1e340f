#!/usr/bin/env bash
# Builds the core library, its tests, the development website and the integration tests with
# AddressSanitizer and UndefinedBehaviorSanitizer (no widgets) in a second build folder and runs
# those tests. Then builds the core, the site and only the tests that run work on other threads
# (the serial executors behind the video cache's file thread, the project cache's worker and the
# list decoding; the font warm-up; the fault matrix, which drives them all against the site) with
# ThreadSanitizer in a third folder and runs them. Any report fails the run.
# Usage: scripts/test-sanitized.sh [extra ctest arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="${DUVAZUDA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUVAZUDA_WERROR=ON \
  -DDUVAZUDA_SANITIZE=ON -DDUVAZUDA_BUILD_UI=OFF
cmake --build "$build" --parallel "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"

# ThreadSanitizer: its own folder, only the targets that start threads. Qt and the system libraries
# are not instrumented, so the calls they make into the tool's interceptors are not checked
# (ignore_noninstrumented_modules); see scripts/tsan.supp. The fault matrix starts the site with
# QProcess from a process that has threads; the child only executes the site, so the tool's stop
# for threads started after such a fork is turned off (die_after_fork=0).
tsan_build="${DUVAZUDA_TSAN_BUILD_DIR:-$root/build-tsan}"
tsan_tests=(tst_async_primitives tst_shared_operation tst_project_cache tst_project_view_model
  tst_velmora_backend_service tst_project_video_cache tst_font_configuration_warm_up tst_fault_matrix)
cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUVAZUDA_WERROR=ON \
  -DDUVAZUDA_TSAN=ON -DDUVAZUDA_BUILD_UI=OFF
cmake --build "$tsan_build" --parallel "$jobs" --target duvazuda-site "${tsan_tests[@]}"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=$root/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
tsan_pattern="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
ctest --test-dir "$tsan_build" --output-on-failure --parallel "$jobs" -R "$tsan_pattern" --no-tests=error "$@"
