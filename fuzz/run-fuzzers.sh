#!/usr/bin/env bash
# Builds the libFuzzer targets (when needed) and runs each one for the given number of seconds,
# starting from its seeds in fuzz/corpus/<target>/. New inputs are kept in the build folder, never
# in the repository. Every target runs even after a finding; a finding's input is saved as
# <build>/fuzz/findings/<target>/crash-<hash> (reproduce: <build>/fuzz/<target> <file>).
#
# Usage: fuzz/run-fuzzers.sh <seconds per target> [target...]
# Environment: DUVAZUDA_FUZZ_BUILD_DIR (default <repository>/build-fuzz), CC and CXX (default
# clang-14 and clang++-14, else clang and clang++), DUVAZUDA_FUZZ_JOBS (build jobs, default 2).
set -euo pipefail

if (($# < 1)) || ! [[ "$1" =~ ^[0-9]+$ ]] || (($1 < 1)); then
  echo "usage: $0 <seconds per target> [target...]" >&2
  exit 2
fi
seconds="$1"
shift

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUVAZUDA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${DUVAZUDA_FUZZ_JOBS:-2}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cc="${CC:-}" cxx="${CXX:-}"
  if [[ -z "$cxx" ]]; then
    if command -v clang++-14 >/dev/null 2>&1; then cc=clang-14 cxx=clang++-14; else cc=clang cxx=clang++; fi
  fi
  if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "$cxx not found; see fuzz/README.md for the packages to install." >&2
    exit 1
  fi
  CC="$cc" CXX="$cxx" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUVAZUDA_FUZZ=ON \
    -DDUVAZUDA_BUILD_UI=OFF -DDUVAZUDA_BUILD_SITE=OFF -DDUVAZUDA_BUILD_TESTS=OFF
fi
nice -n 10 cmake --build "$build" --target duvazuda_fuzz -j "$jobs"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS="abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

summary=()
failed=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$target"
  findings="$build/fuzz/findings/$target"
  log="$build/fuzz/$target.log"
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds}s"
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 ||
    status=$?
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if ((status == 0)); then
    result="no finding"
  else
    result="FINDING (exit $status), see $log"
    failed=1
    grep -E "^(==[0-9]+==ERROR|SUMMARY|invariant broken|.*runtime error)" "$log" | head -n 5 || true
  fi
  summary+=("$(printf '%-26s %12s executions  %s' "$target" "${executions:-?}" "$result")")
done

echo
printf '%s\n' "${summary[@]}"
exit "$failed"
