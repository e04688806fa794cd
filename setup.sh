#!/usr/bin/env bash
# Sets up a fresh Debian machine (run as root), builds the project and then:
#   ./setup.sh          set up and build only
#   ./setup.sh test     set up, build and run every test
#   ./setup.sh run ...  set up, build and run the host with the demo project (extra
#                       arguments go to "kovhost run")
#   ./setup.sh fuzz [SECONDS]
#                       build the fuzz targets with clang, libFuzzer, ASan and UBSan in
#                       build-fuzz/ and run each for SECONDS (default 60), then build
#                       and run every test in that sanitizer build
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  libsqlite3-dev           # the core's archive of value changes
  libmodbus-dev            # independent Modbus peer for tests and benchmarks only
  qt6-multimedia-dev       # the alarm manager's sounds
  qt6-translations-l10n    # Qt's own Russian texts, so that its standard dialogs (files, colours,
                           # fonts, message-box buttons) speak the language of the windows around them
  xvfb                     # an X server of its own for the tests of windows on a real screen: the
                           # lens's screen grab, and the small windows' painting read from the
                           # server's framebuffer file (-fbdir)
  clang-format             # CI's check that every source follows .clang-format
)

# The fuzz command's compiler and libFuzzer with the sanitizer runtimes.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
if [ "${1:-}" = fuzz ]; then
  PACKAGES+=("${FUZZ_PACKAGES[@]}")
fi

# A package whose files are in place counts as installed, whatever its triggers still wait
# for ("install ok triggers-pending", "install ok triggers-awaited").
missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status =~ ^install\ ok\ (installed|triggers-pending|triggers-awaited)$ ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another program may be running apt: wait for its locks rather than fail at once. The
  # install waits through apt's own time-out; "update" takes the lists lock without it, so
  # it is tried again while only that lock stands in its way.
  lock_timeout=${APT_LOCK_TIMEOUT:-600}
  waited=0
  until update_out=$(LC_ALL=C apt-get -o DPkg::Lock::Timeout="$lock_timeout" update -qq 2>&1); do
    if [[ $update_out != *"Could not get lock"* ]] || ((waited >= lock_timeout)); then
      printf '%s\n' "$update_out" >&2
      exit 100
    fi
    ((waited == 0)) && echo "Waiting for another program's apt to finish..."
    sleep 3
    waited=$((waited + 3))
  done
  apt-get -o DPkg::Lock::Timeout="$lock_timeout" install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
# Paths inside the clone are hashed relative to it, so every clone of the project (a
# second checkout, CI's clean clone) shares the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
JOBS=${JOBS:-$(nproc)}

if [ "${1:-}" = fuzz ]; then
  # A build of its own: every library the targets link carries the sanitizers and the
  # fuzzer's coverage; only the targets and what they link are built.
  each=${2:-60}
  [[ $each =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: SECONDS must be a whole number above 0" >&2; exit 2; }
  FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
  flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
    cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOV_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$flags"
  fi
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target fuzz_targets
  # New inputs go to build-fuzz/corpus/<target>, crashes to build-fuzz/crashes/; the
  # committed seeds in fuzz/corpus/<target> are read only.
  failed=()
  while read -r target; do
    [ -n "$target" ] || continue
    mkdir -p "$FUZZ_DIR/corpus/$target" "$FUZZ_DIR/crashes"
    echo "== $target: $each s"
    if ! QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp" \
        "$FUZZ_DIR/bin/$target" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/crashes/$target-" \
        "$FUZZ_DIR/corpus/$target" "fuzz/corpus/$target" < /dev/null; then
      failed+=("$target")
    fi
  done < "$FUZZ_DIR/fuzz_targets.txt"
  # The normal tests in the same build: undefined behaviour or a bad access on an
  # ordinary path aborts the test that reaches it. Leaks are not checked here: tests keep
  # Qt's and the core's process-wide objects to the end.
  cmake --build "$FUZZ_DIR" -j "$JOBS"
  tests_clean=1
  if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$FUZZ_DIR" --output-on-failure -j "$JOBS" --timeout 600; then
    tests_clean=0
  fi
  if ((${#failed[@]})); then
    echo "Targets that failed: ${failed[*]} (inputs in $FUZZ_DIR/crashes/)" >&2
  fi
  if ((tests_clean == 0)); then
    echo "Tests that failed in the sanitizer build: see above" >&2
  fi
  if ((${#failed[@]})) || ((tests_clean == 0)); then
    exit 1
  fi
  echo "Every fuzz target and every test ran clean under the sanitizers."
  exit 0
fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j "$JOBS"

case "${1:-}" in
  test)
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300
    ;;
  run)
    shift
    exec "$BUILD_DIR/bin/kovhost" run "$@"
    ;;
  "") ;;
  *) echo "unknown command: $1 (use test, run or fuzz)" >&2; exit 2 ;;
esac
