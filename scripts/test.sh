#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, then builds and runs the whole suite: normal build with a smoke run
# of every benchmark, address and undefined-behaviour sanitizers, the capture pipeline under
# ThreadSanitizer, and a bounded run of every fuzz target on its seed corpus. Network tests
# enter private namespaces themselves (root or CAP_SYS_ADMIN needed).
#
# Every build has its own directory and names every option it relies on, so a demo build or
# an earlier configuration never changes what runs here; an empty test run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=${KORVANE_JOBS:-2}
fuzz_seconds=${KORVANE_FUZZ_SECONDS:-30}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The tests compile against precompiled headers: ccache caches those compiles only when it
  # may leave the header's time stamps and definitions to the compiler, which checks both.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
fi
# Most of a run from a fresh checkout is spent compiling and linking: debug information of line
# tables only (enough for the sanitizers' and the debugger's stacks) compiles a quarter faster
# and links smaller, and lld links the test programs in a third of the time of the default.
fast_build=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEBUG=-g1)

# Windowed tests draw off screen.
export QT_QPA_PLATFORM=offscreen

started=$SECONDS
step() { printf '\n=== %s (at %ds) ===\n' "$*" $((SECONDS - started)); }

configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DKORVANE_WERROR=ON "${launcher[@]}" "${fast_build[@]}" "$@" >/dev/null
}

run_tests() {
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$jobs" "${@:2}"
}

step "normal build"
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_TESTS=ON -DKORVANE_BENCH=ON -DKORVANE_GUI=ON \
  -DKORVANE_SANITIZE=OFF -DKORVANE_TSAN=OFF -DKORVANE_FUZZ=OFF
cmake --build build/release -j "$jobs"
run_tests build/release

step "benchmarks, one short run each"
# A smoke run: each benchmark builds and runs to its end; the figures of so short a run mean
# nothing. The receive benchmark's runs last a fixed time, so only its first pair runs here.
declare -A bench_only=(
  [bench_capture_receive]='^BM_(BareLoop|Engine)/0/'
)
# The fitted repaint builds its 2^24-sample document only when asked; the idle window measures
# for a fixed time; the capture latency waits for each capture it measures.
declare -A bench_args=(
  [bench_fit_repaint]='--sizes=small'
  [bench_picture]='--sizes=small'
  [bench_capture_latency]='--sizes=small --captures=20'
  [bench_decode]='--size=small'
  [bench_decode_stall]='--size=small'
  [bench_annotation_filter]='--size=small'
  [bench_first_paint]='--launches=1'
)
export KORVANE_IDLE_SECONDS=0.2
found_bench=0
for bench in build/release/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  found_bench=1
  name=$(basename "$bench")
  echo "--- $name"
  # shellcheck disable=SC2086
  "$bench" ${bench_args[$name]:-} --benchmark_min_time=0.01 --benchmark_repetitions=1 \
    --benchmark_filter="${bench_only[$name]:-.}" >/dev/null
done
[ "$found_bench" -eq 1 ] || { echo "no benchmark was built" >&2; exit 1; }

step "address and undefined-behaviour sanitizers"
configure build/asan -DCMAKE_BUILD_TYPE=Debug \
  -DKORVANE_TESTS=ON -DKORVANE_BENCH=OFF -DKORVANE_GUI=ON \
  -DKORVANE_SANITIZE=ON -DKORVANE_TSAN=OFF -DKORVANE_FUZZ=OFF
cmake --build build/asan -j "$jobs"
run_tests build/asan

step "thread sanitizer on the capture pipeline"
configure build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_TESTS=ON -DKORVANE_BENCH=OFF -DKORVANE_GUI=OFF \
  -DKORVANE_SANITIZE=OFF -DKORVANE_TSAN=ON -DKORVANE_FUZZ=OFF
# Only the tests that run under it are built.
mapfile -t tsan_tests < <(ctest --test-dir build/tsan -N -L capture | sed -n 's/^ *Test *#[0-9]*: *//p')
[ ${#tsan_tests[@]} -gt 0 ] || { echo "no capture test to run under ThreadSanitizer" >&2; exit 1; }
cmake --build build/tsan -j "$jobs" --target "${tsan_tests[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_tests build/tsan -L capture

step "fuzz targets, ${fuzz_seconds}s each"
CXX=clang++-14 configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF -DKORVANE_GUI=OFF \
  -DKORVANE_SANITIZE=OFF -DKORVANE_TSAN=OFF -DKORVANE_FUZZ=ON
fuzz_targets=()
for src in fuzz/fuzz_*.cpp; do
  fuzz_targets+=("$(basename "$src" .cpp)")
done
cmake --build build/fuzz -j "$jobs" --target "${fuzz_targets[@]}"
# What a target asks for beyond the defaults. The document reader must never allocate on a
# lying length, so an allocation far above any honest input's size counts as a failure.
declare -A fuzz_flags=(
  [fuzz_document_reader]='-malloc_limit_mb=64'
)
# A finding (crash, leak, time-out, out-of-memory input) is written into the fuzz build's own
# folder, never into the working directory, which is the checkout.
artifacts=$PWD/build/fuzz/artifacts
found_fuzz=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  found_fuzz=1
  name=$(basename "$target")
  corpus=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$corpus/"
  fi
  mkdir -p "$artifacts/$name"
  echo "--- $name ${fuzz_flags[$name]:-}"
  # shellcheck disable=SC2086 # the flags are separate words
  "$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name/" ${fuzz_flags[$name]:-} "$corpus" >"$corpus.log" 2>&1 || {
    cat "$corpus.log"
    echo "inputs that failed: $artifacts/$name/" >&2
    rm -rf "$corpus" "$corpus.log"
    exit 1
  }
  tail -n 12 "$corpus.log"
  rm -rf "$corpus" "$corpus.log"
done
[ "$found_fuzz" -eq 1 ] || { echo "no fuzz target was built" >&2; exit 1; }

printf '\n=== all suites passed in %ds ===\n' $((SECONDS - started))
