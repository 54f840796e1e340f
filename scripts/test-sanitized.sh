#!/usr/bin/env bash
# Builds the core library, its tests, the development website and the integration tests with
# AddressSanitizer and UndefinedBehaviorSanitizer (no widgets) in a second build folder and runs
# those tests. Any report fails the run.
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
