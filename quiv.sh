#!/usr/bin/env bash
# Set-up, build and run: ./quiv.sh check | test | demo | bench
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev binutils-mingw-w64-i686 cpp clang-14 libclang-rt-14-dev libpng-dev libcairo2-dev
          libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core clang-format)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

jobs=${QUIV_JOBS:-$(nproc)}

build() {  # build DIR CMAKE-ARGS...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The layout of every C and C++ file by the repository's .clang-format.
format_check() {
  git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' '*.hpp' | xargs -r clang-format --dry-run -Werror
}

# The system's code sees only the Windows API and the standard library.
boundary_check() {
  bash scripts/check_boundary.sh
}

case "${1:-}" in
  check)
    # The day-to-day loop: format, header boundary, a plain build, the unit
    # tests; no sanitizers, no fuzzing.
    install_missing
    format_check
    boundary_check
    build build/check -DCMAKE_BUILD_TYPE=Debug
    ctest --test-dir build/check --output-on-failure -j "$jobs" --timeout 300
    ;;
  test)
    install_missing
    format_check
    boundary_check
    build build/test -DCMAKE_BUILD_TYPE=Debug -DQUIV_SANITIZE=ON
    # A huge allocation fails with NULL (GlobalAlloc then gives error 8) as
    # in a release build, instead of ending the process.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300
    # The fuzzers, in a clang build of their own with the layer instrumented:
    # the model data reader for 60 seconds from a corpus seeded with the
    # sample model, spoolside's record intake for 60 seconds from recorded
    # drawing groups, the REGEDIT4 reader and the INI parser for 30 seconds
    # each from their seeds; a finding fails the run (the warnings are the
    # gcc build's business).
    env -u CI cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
          -DCMAKE_CXX_COMPILER=clang++-14 -DQUIV_SANITIZE=ON -DQUIV_FUZZ=ON >/dev/null
    cmake --build build/fuzz -j "$jobs" --target dat_fuzzer intake_fuzzer regedit_fuzzer ini_fuzzer
    fuzz() {  # fuzz NAME SECONDS SEED-FILES...
      local name=$1 seconds=$2; shift 2
      rm -rf "build/fuzz/corpus/$name" && mkdir -p "build/fuzz/corpus/$name"
      cp "$@" "build/fuzz/corpus/$name/"
      "build/fuzz/bin/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -artifact_prefix="build/fuzz/$name-" \
        "build/fuzz/corpus/$name"
    }
    fuzz dat 60 build/test/models/tintline460.dat
    fuzz intake 60 driver/spool/fuzz/corpus/*
    fuzz regedit 30 platform/kernel/fuzz/corpus/regedit/*
    fuzz ini 30 platform/kernel/fuzz/corpus/ini/*
    ;;
  demo)
    install_missing
    build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    bash scripts/demo.sh build/release
    ;;
  bench)
    install_missing
    build build/bench -DCMAKE_BUILD_TYPE=Release -DQUIV_BENCH=ON
    # What CTest gives the tests: the built programs, fixtures and sources.
    export QUIV_BIN_DIR=$PWD/build/bench/bin QUIV_FIXTURE_DIR=$PWD/build/bench/fixtures QUIV_SOURCE_DIR=$PWD
    for b in build/bench/bench/*_bench; do
      echo "== $(basename "$b")"
      "$b" --benchmark_min_time=0.2
    done
    ;;
  *)
    echo "usage: ./quiv.sh check | test | demo | bench" >&2
    exit 2
    ;;
esac
