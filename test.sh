#!/usr/bin/env bash
# Install what is missing, build (with AddressSanitizer and UBSan), start the
# services the tests need and run every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

./scripts/install-deps

BUILD_DIR="${QUOREL_TEST_BUILD_DIR:-$ROOT/build/test}"
JOBS="${QUOREL_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorel-ccache}"
# Paths relative to the clone, so a clone in another folder hits the same cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DQUOREL_SANITIZE=ON \
  -DQUOREL_BUILD_TESTS=ON \
  -DQUOREL_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

./scripts/db.sh start

cd "$BUILD_DIR"
status=0
ctest --output-on-failure --timeout 600 -j "$JOBS" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  "$ROOT/scripts/test-failures" "$BUILD_DIR" || true
fi
exit "$status"
