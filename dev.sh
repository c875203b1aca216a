#!/usr/bin/env bash
# Korvane's two everyday commands (and the benchmarks):
#   ./dev.sh demo    build, start the forum simulator with a seeded forum, moderate it
#   ./dev.sh test    build, run every test
#   ./dev.sh bench   build (Release), run the benchmarks, write bench/RESULTS.md
#   ./dev.sh package build (Release), make the Debian package in $BUILD_DIR/package/, check it with lintian
#   ./dev.sh fuzz [SECONDS]   build the libFuzzer harnesses (clang, into build-fuzz),
#                    run each for SECONDS (default 60), JOBS of them at a time
# Environment: BUILD_DIR (default build), KORVANE_WERROR=1 turns warnings into errors,
# JOBS (default: the number of cores) for compiling and for the harnesses run at once,
# FUZZ_BUILD_DIR (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

configure_and_build() {
  local build_type=$1
  shift
  ./scripts/install-deps
  local werror=OFF
  if [ "${KORVANE_WERROR:-0}" = 1 ]; then werror=ON; fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DKORVANE_WERROR=$werror "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

case "${1:-}" in
  demo)
    configure_and_build Release -DKORVANE_PACKAGED=OFF
    exec ./scripts/run-demo "$BUILD_DIR"
    ;;
  test)
    configure_and_build Release -DKORVANE_PACKAGED=OFF
    cd "$BUILD_DIR"
    ctest --output-on-failure -j "$JOBS" --timeout 300
    ;;
  bench)
    configure_and_build Release -DKORVANE_PACKAGED=OFF -DKORVANE_BUILD_BENCH=ON
    exec ./scripts/run-bench "$BUILD_DIR"
    ;;
  package)
    # The same build folder as the tests: only the updater's one file differs.
    configure_and_build Release -DKORVANE_PACKAGED=ON
    cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR/package"
    deb=$(ls "$BUILD_DIR"/package/korvane_*.deb)
    # lintian is a heavy tool for a build machine: it checks when it is there.
    if command -v lintian >/dev/null; then
      lintian --fail-on error "$deb"
    else
      echo "lintian is not installed: the package was not checked" >&2
    fi
    echo "$deb"
    ;;
  fuzz)
    seconds=${2:-60}
    if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
      echo "usage: $0 fuzz [SECONDS]" >&2
      exit 2
    fi
    ./scripts/install-deps
    FUZZ_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
    # Sanitizer reports only need line tables; the asserts stay in.
    cmake -S . -B "$FUZZ_DIR" -G Ninja -DKORVANE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O2 -g1" >/dev/null
    cmake --build "$FUZZ_DIR" -j "$JOBS"
    exec ./fuzz/run "$FUZZ_DIR" "$seconds" "$JOBS"
    ;;
  *)
    echo "usage: $0 demo|test|bench|package|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
