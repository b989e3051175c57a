#!/usr/bin/env bash
# Install what is missing, build, start what the client needs and launch it.
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$(pwd)"

./scripts/install-deps

BUILD_DIR="${QUOREL_BUILD_DIR:-$ROOT/build/release}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quorel-ccache}"
# Paths relative to the clone, so a clone in another folder hits the same cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUOREL_BUILD_TESTS=OFF -DQUOREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# Starts the cluster when needed, creates the client's role, its database, the
# tables and the "admin" account on first use, gives the role a new password and
# writes it with the connection settings into the owner-only settings file.
./scripts/db.sh setup "$BUILD_DIR/gui/app/quorel-dbtool"

CLIENT="$BUILD_DIR/gui/app/quorel-client"
if [ ! -x "$CLIENT" ]; then
  echo "run.sh: the client program is not built yet; the libraries, the simulated" >&2
  echo "recorder ($BUILD_DIR/simulator/quorel-recorder-sim) and the database are ready." >&2
  exit 1
fi

# A simulated recorder for "admin" (QUOREL_SIMULATOR=0: none); it ends with the client.
. ./scripts/client-simulator.sh
quorel_simulator_start "$BUILD_DIR/gui/app/quorel-dbtool" "$BUILD_DIR/simulator/quorel-recorder-sim" \
  "$BUILD_DIR/recorder-sim.log"
trap quorel_simulator_stop EXIT
. ./scripts/client-console.sh
status=0
quorel_client_run "$BUILD_DIR/quorel-client.console.log" "$CLIENT" "$@" || status=$?
exit $status
