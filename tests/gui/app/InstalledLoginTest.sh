#!/usr/bin/env bash
# A test run leaves the installed client able to log in: a client set up as ./run.sh
# does it (a settings folder of its own; the role and the database named in the
# environment, as an installation's may be), then the acceptance harness's set-up run
# with that same environment. The installation's settings still log in, its role's
# password is unchanged, and the harness worked on a role of its own.
# Arguments: source folder, quorel-dbtool, quorel-recorder-sim. Needs root, like
# scripts/db.sh (exit 77 otherwise); $ACC_HARNESS and $ACC_OUT as for the acceptance tests.
set -uo pipefail
SRC=$1 DBTOOL=$2 SIM=$3

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: scripts/db.sh runs PostgreSQL through runuser and needs root"
  exit 77
fi
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

SUFFIX=$$
INSTALL_CONFIG=$(mktemp -d)
HARNESS_DB=quorel_acc_installed
export QUOREL_DB_NAME=quorel_installed_$SUFFIX QUOREL_DB_USER=quorel_installed_app_$SUFFIX
cleanup() {
  # The harness drops its own database when its part passes.
  "$SRC/scripts/db.sh" psql -d postgres -c "DROP DATABASE IF EXISTS $QUOREL_DB_NAME WITH (FORCE)" \
    -c "DROP ROLE IF EXISTS $QUOREL_DB_USER" >/dev/null 2>&1
  rm -rf "$INSTALL_CONFIG"
}
trap cleanup EXIT

INI="$INSTALL_CONFIG/QuorelDirurodo/QuorelDirurodo.Client.ini"
setting() { sed -n "s/^$1=//p" "$INI"; }
# A login with the installation's settings file, as the client makes it.
installed_login() {
  PGPASSWORD="$(setting password)" PGCONNECT_TIMEOUT=10 psql -w -X -q -tA \
    "host=$(setting host) port=$(setting port) user=$(setting user) dbname=$(setting name)" \
    -c 'SELECT username FROM public."Users" ORDER BY id LIMIT 1' 2>&1
}
role_password() {
  "$SRC/scripts/db.sh" psql -d postgres -tA -c "SELECT rolpassword FROM pg_authid WHERE rolname = '$1'"
}

mkdir -p "$ACC_OUT"
XDG_CONFIG_HOME="$INSTALL_CONFIG" QUOREL_ADMIN_PASSWORD=Installed-admin-1 \
  "$SRC/scripts/db.sh" setup "$DBTOOL" >"$ACC_OUT/installed-setup.log" 2>&1 ||
  fail "the installation's set-up failed: $(tail -3 "$ACC_OUT/installed-setup.log")"
[ "$(setting user)" = "$QUOREL_DB_USER" ] || fail "the installation's settings name the role '$(setting user)'"
[ "$(installed_login)" = admin ] || fail "the installation does not log in right after its set-up: $(installed_login)"
BEFORE=$(role_password "$QUOREL_DB_USER")

# The harness's set-up in a shell of its own (its exit ends the simulated recorder).
(
  . "$ACC_HARNESS"
  acc_setup_client "$SRC" "$DBTOOL" "$SIM" "$HARNESS_DB" Harness-admin-1
  echo "$QUOREL_DB_USER" >"$ACC_OUT/harness-role"
) || fail "the harness's set-up failed"
HARNESS_ROLE=$(cat "$ACC_OUT/harness-role")

[ "$HARNESS_ROLE" != "$QUOREL_DB_USER" ] || fail "the harness set up the installation's role $QUOREL_DB_USER"
[ "$HARNESS_ROLE" != quorel_app ] || fail "the harness set up the default role quorel_app"
[ "$(role_password "$QUOREL_DB_USER")" = "$BEFORE" ] || fail "the installation's role has another password now"
[ "$(installed_login)" = admin ] || fail "the installation no longer logs in: $(installed_login)"
echo "the installation still logs in; the harness used the role $HARNESS_ROLE"
