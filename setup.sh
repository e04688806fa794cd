#!/usr/bin/env bash
# Sets up a fresh Debian machine (run as root), builds the project and then:
#   ./setup.sh          set up and build only
#   ./setup.sh test     set up, build and run every test
#   ./setup.sh run ...  set up, build and run the host with the demo project (extra
#                       arguments go to "kovhost run")
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  libsqlite3-dev           # the core's archive of value changes
  libmodbus-dev            # independent Modbus peer for tests and benchmarks only
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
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
  *) echo "unknown command: $1 (use test or run)" >&2; exit 2 ;;
esac
