#!/usr/bin/env bash
# Build in release mode and run every benchmark, printing the figures.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"
./scripts/install-deps
BUILD_DIR="${QUOREL_BENCH_BUILD_DIR:-$ROOT/build/bench}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorel-ccache}"
# Paths relative to the clone, so a clone in another folder hits the same cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUOREL_BUILD_TESTS=OFF -DQUOREL_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
./scripts/db.sh start
export QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin LC_ALL=C.UTF-8
status=0
for b in $(find "$BUILD_DIR/bench" -maxdepth 2 -type f -executable -name 'bench_*' | sort); do
  if [ -n "${1:-}" ] && [[ "$(basename "$b")" != *"$1"* ]]; then continue; fi
  echo "=== $(basename "$b")"
  "$b" || status=1
done
exit $status
