#!/usr/bin/env bash
# Who can reach the project's PostgreSQL after scripts/db.sh start / setup, tried as
# a stranger and as a newcomer would:
# - on the project's cluster: no TCP login as the superuser whatever the password;
#   the role a setup creates owns its database and can do nothing beyond it; the
#   tests' role can make and drop its own databases and nothing more; a setup keeps
#   the role's password that the settings file holds when it logs in (other clients
#   share it), rotate-password replaces it and says so;
# - on a throw-away cluster made the way older versions of the script made it
#   (superuser password, password logins for everyone, database owned by the
#   superuser): start and setup bring it up to date; status says what it finds; a
#   start on a busy port or with a broken configuration says why it failed.
# Usage: DbAccessTest.sh QUOREL_DBTOOL. Needs root (the script runs PostgreSQL as the
# postgres account); exits 77 (skipped) otherwise.
set -uo pipefail

TOOL="${1:?usage: $0 path/to/quorel-dbtool}"
SOURCE="${QUOREL_SOURCE_DIR:-$(cd "$(dirname "$0")/../../.." && pwd)}"
DB="$SOURCE/scripts/db.sh"
PORT="${QUOREL_DB_PORT:-9797}"
PGBIN="${QUOREL_PGBIN:-/usr/lib/postgresql/15/bin}"

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: scripts/db.sh runs PostgreSQL through runuser and needs root"
  exit 77
fi

passed=0
failed=0
check() {
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}
has() { grep -qF -- "$2" <<<"$1"; }
lacks() { ! grep -qF -- "$2" <<<"$1"; }
equals() { [ "$1" = "$2" ] || { echo "  got \"$1\", wanted \"$2\""; return 1; }; }
differs() { [ "$1" != "$2" ]; }

# psql over TCP on 127.0.0.1: USER PASSWORD DATABASE SQL PORT; output and errors together.
tcp() {
  PGPASSWORD="$2" PGCONNECT_TIMEOUT=10 psql -w -X -q -tA -v ON_ERROR_STOP=1 \
    "host=127.0.0.1 port=${5:-$PORT} user=$1 dbname=$3" -c "$4" 2>&1
}
random_text() { head -c 24 /dev/urandom | base64 -w0 | tr -dc 'A-Za-z0-9'; }
setting() { sed -n "s/^$2=//p" "$1"; }

SUFFIX="$$"
NAME="quorel_check_$SUFFIX"
ROLE="quorel_check_app_$SUFFIX"
HOME1="$(mktemp -d)"
HOME2="$(mktemp -d)"
OLD_ROOT="$(mktemp -d /var/tmp/quorel-pg-check.XXXXXX)"
OTHER_ROOT="$OLD_ROOT.other"
OLD_PORT=""
cleanup() {
  "$DB" psql -d postgres -c "DROP DATABASE IF EXISTS \"$NAME\" WITH (FORCE)" -c "DROP DATABASE IF EXISTS \"${NAME}_t\" WITH (FORCE)" \
    -c "DROP ROLE IF EXISTS \"$ROLE\"" >/dev/null 2>&1
  if [ -n "$OLD_PORT" ] && [ -f "$OLD_ROOT/data/postmaster.pid" ]; then
    runuser -u postgres -- "$PGBIN/pg_ctl" -D "$OLD_ROOT/data" -w -t 30 -m immediate stop >/dev/null 2>&1
  fi
  rm -rf "$HOME1" "$HOME2" "$OLD_ROOT" "$OTHER_ROOT"
}
trap cleanup EXIT

# ---------------------------------------------------------------- the project's cluster
"$DB" start >/dev/null || { echo "FAILED: scripts/db.sh start"; exit 1; }
check "status names the port" has "$("$DB" status)" "running on localhost:$PORT"

out="$(tcp postgres "$(random_text)" postgres "SELECT 1")"
check "a TCP login as postgres is rejected by the access rules, whatever the password" \
  has "$out" "pg_hba.conf rejects connection for host \"127.0.0.1\", user \"postgres\""
check "the superuser has no password" \
  equals "$("$DB" psql -d postgres -tA -c "SELECT rolpassword IS NULL FROM pg_authid WHERE rolname = 'postgres'")" "t"
check "no other superuser can log in" \
  equals "$("$DB" psql -d postgres -tA -c "SELECT count(*) FROM pg_roles WHERE rolsuper AND rolcanlogin AND rolname <> 'postgres'")" "0"

PGROOT="${QUOREL_PGROOT:-/var/tmp/quorel-pg}"
check "the tests' password file is the postgres account's alone" \
  equals "$(stat -c '%a %U' "$PGROOT/test-role.password") $(stat -c '%a' "$PGROOT")" "600 postgres 700"
TEST_PW="$(cat "$PGROOT/test-role.password")"

out="$(XDG_CONFIG_HOME="$HOME1" QUOREL_DB_NAME="$NAME" QUOREL_DB_USER="$ROLE" QUOREL_ADMIN_PASSWORD="check-admin" \
  "$DB" setup "$TOOL" 2>&1)"
check "setup succeeds: $out" equals "$?" "0"
INI="$HOME1/QuorelDirurodo/QuorelDirurodo.Client.ini"
APP_PW="$(setting "$INI" password)"
check "the settings file is owner-only" equals "$(stat -c '%a' "$INI")" "600"
check "the settings name the setup's role" equals "$(setting "$INI" user)" "$ROLE"
check "the role's password is generated (32 characters)" equals "${#APP_PW}" "32"
check "setup does not print the role's password" lacks "$out" "$APP_PW"
check "the role logs in over TCP with the password from the settings" \
  equals "$(tcp "$ROLE" "$APP_PW" "$NAME" "SELECT current_user")" "$ROLE"
check "the role owns its database and every table in it" \
  equals "$(tcp "$ROLE" "$APP_PW" "$NAME" "SELECT (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database())
    || ' ' || count(*) FILTER (WHERE tableowner = current_user) || '/' || count(*) FROM pg_tables WHERE schemaname = 'public'")" \
  "$ROLE 9/9"
check "the role has no rights beyond its database" \
  equals "$(tcp "$ROLE" "$APP_PW" "$NAME" "SELECT rolsuper::text || rolcreatedb || rolcreaterole || rolreplication || rolbypassrls
    FROM pg_roles WHERE rolname = current_user")" "falsefalsefalsefalsefalse"

# What neither role may do: (who, database, statement, the server's refusal).
refusals=(
  "$ROLE|$NAME|CREATE DATABASE ${NAME}_x|permission denied to create database"
  "$ROLE|$NAME|CREATE ROLE ${NAME}_x LOGIN PASSWORD 'x'|permission denied to create role"
  "$ROLE|$NAME|DROP DATABASE postgres|must be owner of database postgres"
  "$ROLE|$NAME|DROP ROLE quorel_test|permission denied to drop role"
  "$ROLE|$NAME|ALTER ROLE postgres PASSWORD 'x'|must be superuser to alter superuser roles"
  "$ROLE|$NAME|ALTER ROLE current_user CREATEDB|permission denied"
  "quorel_test|postgres|CREATE ROLE ${NAME}_x LOGIN PASSWORD 'x'|permission denied to create role"
  "quorel_test|postgres|DROP DATABASE $NAME|must be owner of database $NAME"
  "quorel_test|postgres|ALTER ROLE postgres PASSWORD 'x'|must be superuser to alter superuser roles"
  "quorel_test|postgres|ALTER ROLE current_user CREATEROLE|permission denied"
  "quorel_test|$NAME|SELECT 1|permission denied for database \"$NAME\""
)
for r in "${refusals[@]}"; do
  IFS='|' read -r who database sql refusal <<<"$r"
  pw="$APP_PW"
  if [ "$who" = "quorel_test" ]; then pw="$TEST_PW"; fi
  check "$who may not: $sql" has "$(tcp "$who" "$pw" "$database" "$sql")" "$refusal"
done
check "the tests' role makes and drops a database of its own" \
  equals "$(tcp quorel_test "$TEST_PW" postgres "CREATE DATABASE ${NAME}_t")$(tcp quorel_test "$TEST_PW" postgres "DROP DATABASE ${NAME}_t")" ""

# Several clients share the role: a setup keeps a password that the settings file holds
# and that logs in, and replaces it only when asked to or when the file's does not work.
# A copy of the first settings stands for another client of the same database.
OTHER_INI="$HOME1/other-client.ini"
cp "$INI" "$OTHER_INI"
app() { XDG_CONFIG_HOME="$1" QUOREL_DB_NAME="$NAME" QUOREL_DB_USER="$ROLE" "$DB" "${@:2}" "$TOOL" 2>&1; }
# What is done; the settings file before (as it stands, a wrong password, another role's,
# none); whether the password stays.
cases=(
  "setup|as it stands|kept"
  "setup|wrong password|new"
  "setup|another role|new"
  "setup|none|new"
  "rotate-password|as it stands|new"
)
for c in "${cases[@]}"; do
  IFS='|' read -r command before outcome <<<"$c"
  what="$command with the settings file $before"
  rm -rf "$HOME2" && mkdir -p "$HOME2/QuorelDirurodo"
  case "$before" in
    "as it stands") cp "$OTHER_INI" "$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini" ;;
    "wrong password") sed "s/^password=.*/password=$(random_text)/" "$OTHER_INI" >"$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini" ;;
    "another role") sed "s/^user=.*/user=quorel_test/" "$OTHER_INI" >"$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini" ;;
  esac
  SHARED_PW="$(setting "$OTHER_INI" password)"
  out="$(app "$HOME2" "$command")"
  check "$what succeeds: $out" equals "$?" "0"
  NEW_PW="$(setting "$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini" password)"
  check "$what: the settings file's password logs in" equals "$(tcp "$ROLE" "$NEW_PW" "$NAME" "SELECT 1")" "1"
  check "$what: the password is not printed" lacks "$out" "$NEW_PW"
  if [ "$outcome" = kept ]; then
    check "$what: the password stays" equals "$NEW_PW" "$SHARED_PW"
    check "$what: the other client still logs in" equals "$(tcp "$ROLE" "$SHARED_PW" "$NAME" "SELECT 1")" "1"
    check "$what: says the password was kept" has "$out" "keeps its password"
  else
    check "$what: a new password" differs "$NEW_PW" "$SHARED_PW"
    check "$what: the old password no longer logs in" \
      has "$(tcp "$ROLE" "$SHARED_PW" "$NAME" "SELECT 1")" "password authentication failed"
    check "$what: says that the other clients need the new settings" has "$out" "every other client of database $NAME"
    # The other client gets the new settings, as the message asks.
    cp "$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini" "$OTHER_INI"
  fi
done
out="$(QUOREL_DB_NAME="$NAME" QUOREL_DB_USER="quorel_check_none_$SUFFIX" "$DB" rotate-password "$TOOL" 2>&1)"
check "rotate-password without the role fails and says why: $out" \
  equals "$?/$(has "$out" "there is no role quorel_check_none_$SUFFIX" && echo y)" "1/y"

# ---------------------------------------------------------------- a cluster of the old kind
for p in $(seq 9850 9899); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then OLD_PORT="$p"; break; fi
done
[ -n "$OLD_PORT" ] || { echo "FAILED: no free port in 9850-9899"; exit 1; }
old() { QUOREL_PGROOT="$OLD_ROOT" QUOREL_DB_PORT="$OLD_PORT" "$DB" "$@" 2>&1; }

out="$(old status)"
check "status without a cluster says so and fails: $out" equals "$?/$(has "$out" "no cluster in $OLD_ROOT/data" && echo y)" "3/y"

chown postgres:postgres "$OLD_ROOT"
chmod 700 "$OLD_ROOT"
OLD_PW="$(random_text)"
runuser -u postgres -- mkdir "$OLD_ROOT/run"
printf '%s\n' "$OLD_PW" | runuser -u postgres -- tee "$OLD_ROOT/pw" >/dev/null
runuser -u postgres -- "$PGBIN/initdb" -D "$OLD_ROOT/data" -U postgres --encoding=UTF8 --locale=C.UTF-8 \
  --auth-local=peer --auth-host=scram-sha-256 --pwfile="$OLD_ROOT/pw" >/dev/null ||
  { echo "FAILED: initdb of the old-kind cluster"; exit 1; }
out="$(old status)"
check "status of a stopped cluster says so and fails: $out" equals "$?/$(has "$out" "not running" && echo y)" "1/y"

# Another run of this check may take the same free port between the probe and the start:
# the next free port is tried then.
started=""
for p in $(seq "$OLD_PORT" 9899); do
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && continue
  runuser -u postgres -- truncate -s 0 "$OLD_ROOT/server.log" 2>/dev/null || true
  if runuser -u postgres -- "$PGBIN/pg_ctl" -D "$OLD_ROOT/data" -l "$OLD_ROOT/server.log" -w -t 60 \
    -o "-p $p -k $OLD_ROOT/run -c listen_addresses=localhost" start >/dev/null; then
    OLD_PORT="$p" started=1
    break
  fi
  grep -q "could not create any TCP/IP sockets" "$OLD_ROOT/server.log" || break
done
[ -n "$started" ] || { echo "FAILED: start of the old-kind cluster:"; tail -5 "$OLD_ROOT/server.log"; exit 1; }
check "before: the old kind lets the superuser in over TCP with its password" \
  equals "$(tcp postgres "$OLD_PW" postgres "SELECT 1" "$OLD_PORT")" "1"
runuser -u postgres -- psql -h "$OLD_ROOT/run" -p "$OLD_PORT" -U postgres -X -q -v ON_ERROR_STOP=1 -d postgres \
  -c "CREATE DATABASE quorel_db" >/dev/null
runuser -u postgres -- psql -h "$OLD_ROOT/run" -p "$OLD_PORT" -U postgres -X -q -v ON_ERROR_STOP=1 -d quorel_db \
  --single-transaction <"$SOURCE/resources/database/schema.sql" >/dev/null

# The settings file an older setup wrote: the superuser and its password.
mkdir -p "$HOME2/QuorelDirurodo"
printf '[database]\nhost=localhost\nport=%s\nname=quorel_db\nuser=postgres\npassword=%s\n' "$OLD_PORT" "$OLD_PW" \
  >"$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini"
out="$(XDG_CONFIG_HOME="$HOME2" old setup "$TOOL")"
check "setup on the old kind succeeds: $out" equals "$?" "0"
check "and says the superuser's password was removed" has "$out" "removed the superuser's password"
check "after: the superuser's old password is refused over TCP" \
  has "$(tcp postgres "$OLD_PW" postgres "SELECT 1" "$OLD_PORT")" "pg_hba.conf rejects connection"
PW2="$(setting "$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini" password)"
check "the older settings file now names the client's role and a new password" \
  equals "$(setting "$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini" user) ${#PW2} $(stat -c %a "$HOME2/QuorelDirurodo/QuorelDirurodo.Client.ini")" \
  "quorel_app 32 600"
check "the superuser's database and tables now belong to the client's role" \
  equals "$(tcp quorel_app "$PW2" quorel_db "SELECT (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database())
    || ' ' || count(*) FILTER (WHERE tableowner = current_user) || '/' || count(*) FROM pg_tables WHERE schemaname = 'public'" \
    "$OLD_PORT")" "quorel_app 9/9"
check "the existing tables are written by the role" \
  equals "$(tcp quorel_app "$PW2" quorel_db "INSERT INTO public.\"Settings\" (\"Name\", \"UserId\") VALUES ('x', 0) RETURNING 1" "$OLD_PORT" | head -1)" "1"
check "status names the port" has "$(old status)" "running on localhost:$OLD_PORT"

out="$(QUOREL_PGROOT="$OTHER_ROOT" QUOREL_DB_PORT="$OLD_PORT" "$DB" start 2>&1)"
check "a start on a busy port fails and says so: $out" \
  equals "$?/$(has "$out" "port $OLD_PORT on localhost is already in use" && echo y)" "1/y"
check "and leaves no cluster behind" equals "$(ls -A "$OTHER_ROOT" 2>/dev/null | grep -v db.lock)" ""

old stop >/dev/null
check "status after stop" has "$(old status)" "not running"
out="$(old start)"
check "the script starts a stopped cluster: $out" equals "$?" "0"
# The server the script started must not keep the script's lock: a later stop (or
# start, or setup) would wait for it until the server ends.
out="$(QUOREL_PGROOT="$OLD_ROOT" QUOREL_DB_PORT="$OLD_PORT" timeout 60 "$DB" stop 2>&1; echo "rc=$?")"
check "a stop after the script's own start does not wait on its lock: $out" has "$out" "rc=0"
check "status after that stop" has "$(old status)" "not running"
echo "no_such_setting = 1" | runuser -u postgres -- tee -a "$OLD_ROOT/data/postgresql.conf" >/dev/null
out="$(old start)"
check "a failed start names the log file: $out" equals "$?/$(has "$out" "its log is $OLD_ROOT/server.log" && echo y)" "1/y"

for port in abc 0 65536 "97 97"; do
  out="$(QUOREL_DB_PORT="$port" "$DB" status 2>&1)"
  check "a port \"$port\" is refused by name: $out" \
    equals "$?/$(has "$out" "QUOREL_DB_PORT must be a port number from 1 to 65535, not \"$port\"" && echo y)" "2/y"
done

echo "db access: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
