#!/usr/bin/env bash
# The client's local PostgreSQL 15: a cluster of the project's own, listening on
# localhost:9797 only. PostgreSQL refuses to run as root, so everything that
# touches the cluster runs as the "postgres" user on a folder that user owns;
# this script therefore runs as root (or as postgres).
#
#   scripts/db.sh start     create the cluster on first use, bring its access rules up
#                           to date, start it if it is not running
#   scripts/db.sh stop      stop it
#   scripts/db.sh status    say what was found: running (and on which port), not
#                           running, or no cluster; exit 0 only when it answers
#   scripts/db.sh psql ...  psql as the superuser over the local socket
#   scripts/db.sh setup TOOL  start, create the role "quorel_app" and its database
#                           "quorel_db" when missing, apply the schema when its tables
#                           are missing, create the "admin" account when missing and
#                           write the connection settings; TOOL is the built
#                           quorel-dbtool. The admin password comes from
#                           QUOREL_ADMIN_PASSWORD, or is generated and printed once.
#   scripts/db.sh rotate-password TOOL  give the client's role a new password and write
#                           it into this user's settings file; every other client of
#                           the database needs the new settings afterwards.
#
# Who may connect (pg_hba.conf is rewritten by every start, so a cluster made by an
# older version of this script is brought up to date, and reloaded when it changed):
# - the superuser "postgres" only over the local socket, as the postgres system
#   account (peer); it has no password, and TCP logins as postgres are rejected
#   whatever password they bring;
# - every other role only over TCP on the loopback addresses, with its password
#   (scram-sha-256).
# Roles:
# - "quorel_app" (QUOREL_DB_USER) owns the client's database and nothing else; it
#   cannot create databases or roles. Its password lives in the owner-only settings
#   files of the clients (written through quorel-dbtool write-settings) and nowhere
#   else. setup keeps the password when this user's settings file already holds one
#   that logs the role in, so that other clients of the same database (other users,
#   other workstations) keep working; otherwise, and on rotate-password, it generates
#   a new one.
# - "quorel_test" may create databases (and so drop the ones it created), nothing
#   more: the tests and benchmarks make their throw-away databases with it. start
#   creates it with a generated password kept in the owner-only file
#   $QUOREL_PGROOT/test-role.password (postgres, 0600, in a 0700 folder); the tests
#   read it from there (QUOREL_TEST_DB_PASSWORD_FILE names another file).
# Passwords are given to the server in statements fed through standard input, never
# on a command line, with statement logging switched off for that session.
#
# Variables: QUOREL_PGROOT (cluster folder, /var/tmp/quorel-pg), QUOREL_DB_PORT
# (9797), QUOREL_DB_NAME (quorel_db), QUOREL_DB_USER (quorel_app), QUOREL_PGBIN.
set -euo pipefail

PGBIN="${QUOREL_PGBIN:-/usr/lib/postgresql/15/bin}"
PGROOT="${QUOREL_PGROOT:-/var/tmp/quorel-pg}"
PGDATA="$PGROOT/data"
PGSOCK="$PGROOT/run"
PGLOG="$PGROOT/server.log"
PGPORT="${QUOREL_DB_PORT:-9797}"
DBNAME="${QUOREL_DB_NAME:-quorel_db}"
APP_ROLE="${QUOREL_DB_USER:-quorel_app}"
TEST_ROLE="quorel_test"
TEST_PWFILE="$PGROOT/test-role.password"
SCHEMA="$(cd "$(dirname "$0")/.." && pwd)/resources/database/schema.sql"
ORPHANS="$(cd "$(dirname "$0")/.." && pwd)/resources/database/orphans.sql"

die() {
  echo "db: $*" >&2
  exit 1
}

if ! [[ "$PGPORT" =~ ^[0-9]{1,5}$ ]] || [ "$((10#$PGPORT))" -lt 1 ] || [ "$((10#$PGPORT))" -gt 65535 ]; then
  echo "db: QUOREL_DB_PORT must be a port number from 1 to 65535, not \"$PGPORT\"" >&2
  exit 2
fi
PGPORT="$((10#$PGPORT))"

as_postgres() {
  if [ "$(id -un)" = "postgres" ]; then "$@"; else runuser -u postgres -- "$@"; fi
}

answers() {
  "$PGBIN/pg_isready" -q -h "$PGSOCK" -p "$PGPORT" >/dev/null 2>&1
}

has_cluster() {
  as_postgres test -f "$PGDATA/PG_VERSION" 2>/dev/null
}

# A server counts as running only when it answers: a postmaster.pid left by a
# killed server (or naming a process not yet reaped) must not stop a fresh start.
is_running() {
  if answers; then
    return 0
  fi
  if has_cluster && as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" status >/dev/null 2>&1; then
    for _ in $(seq 1 30); do
      sleep 1
      if answers; then return 0; fi
    done
  fi
  return 1
}

# Something (not this cluster, which was asked first) accepts connections on the port.
port_busy() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PGPORT") 2>/dev/null
}

port_busy_message() {
  echo "db: port $PGPORT on localhost is already in use by another program" \
    "(see: ss -ltnp 'sport = :$PGPORT'); stop it or choose another port with QUOREL_DB_PORT" >&2
}

# 32 letters and digits (about 190 bits) from the kernel's random source.
new_password() {
  local chars
  chars="$(head -c 48 /dev/urandom | base64 -w0 | LC_ALL=C tr -dc 'A-Za-z0-9')"
  printf '%s' "${chars:0:32}"
}

init_cluster() {
  mkdir -p "$PGROOT"
  chown postgres:postgres "$PGROOT"
  chmod 700 "$PGROOT"
  as_postgres mkdir -p "$PGSOCK"
  if has_cluster; then
    return 0
  fi
  # No password at all: the superuser logs in through the socket as the postgres account.
  as_postgres "$PGBIN/initdb" -D "$PGDATA" -U postgres --encoding=UTF8 --locale=C.UTF-8 \
    --auth-local=peer --auth-host=reject >/dev/null
}

HBA_RULES='# Written by scripts/db.sh at every start: changes made here are replaced.
# TYPE  DATABASE  USER      ADDRESS        METHOD
local   all       postgres                 peer
local   all       all                      reject
host    all       postgres  0.0.0.0/0      reject
host    all       postgres  ::/0           reject
host    all       all       127.0.0.1/32   scram-sha-256
host    all       all       ::1/128        scram-sha-256'

# Returns 0 when pg_hba.conf was rewritten (the server must then reload it).
write_hba() {
  local hba="$PGDATA/pg_hba.conf"
  if [ "$(as_postgres cat "$hba" 2>/dev/null)" = "$HBA_RULES" ]; then
    return 1
  fi
  printf '%s\n' "$HBA_RULES" | as_postgres sh -c 'umask 077; cat > "$1.new" && mv "$1.new" "$1"' sh "$hba"
  return 0
}

run_psql() {
  as_postgres psql -h "$PGSOCK" -p "$PGPORT" -U postgres -v ON_ERROR_STOP=1 -X -q "$@"
}

# One value from the superuser's session; extra arguments become psql variables.
query() {
  local db="$1" sql="$2"
  shift 2
  run_psql -d "$db" -tA "$@" <<<"$sql"
}

# Gives ROLE the PASSWORD; the statement never reaches a log or a command line.
set_password() {
  run_psql -d postgres <<SQL
SET log_statement = 'none';
SET log_min_error_statement = 'panic';
SET log_min_duration_statement = -1;
ALTER ROLE "$1" PASSWORD '$2';
SQL
}

# Creates ROLE when missing and (re)states its attributes, so that a role that was
# changed by hand is brought back to what it may do.
ensure_role() {
  local role="$1" attributes="$2"
  if [ "$(query postgres "SELECT count(*) FROM pg_roles WHERE rolname = :'r'" -v r="$role")" = "0" ]; then
    run_psql -d postgres -c "CREATE ROLE \"$role\" NOLOGIN"
  fi
  run_psql -d postgres -c "ALTER ROLE \"$role\" $attributes"
}

ensure_test_role() {
  ensure_role "$TEST_ROLE" "LOGIN NOSUPERUSER CREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS"
  if as_postgres test -s "$TEST_PWFILE" \
    && [ "$(query postgres "SELECT rolpassword IS NOT NULL FROM pg_authid WHERE rolname = :'r'" -v r="$TEST_ROLE")" = "t" ]; then
    return 0
  fi
  local password
  password="$(new_password)"
  printf '%s\n' "$password" | as_postgres sh -c 'umask 077; cat > "$1.new" && mv "$1.new" "$1"' sh "$TEST_PWFILE"
  set_password "$TEST_ROLE" "$password"
}

# Access rules and roles as this script wants them, also on a cluster that an older
# version made (with a superuser password and password logins for everyone over TCP).
secure_cluster() {
  if write_hba; then
    as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" reload >/dev/null
    # The postmaster rereads the rules on the signal; new sessions follow right after.
    sleep 1
  fi
  if [ "$(query postgres "SELECT rolpassword IS NOT NULL FROM pg_authid WHERE rolname = 'postgres'")" = "t" ]; then
    run_psql -d postgres -c "ALTER ROLE postgres PASSWORD NULL"
    echo "db: removed the superuser's password (it logs in through the local socket only)"
  fi
  ensure_test_role
}

start() {
  mkdir -p "$PGROOT"
  if is_running; then
    secure_cluster
    return 0
  fi
  if port_busy; then
    port_busy_message
    exit 1
  fi
  init_cluster
  write_hba || true
  # The server must not inherit the lock's descriptor: it would hold the lock for as
  # long as it runs, and every later start, stop or setup would wait on it forever.
  if ! as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" -l "$PGLOG" -w -t 60 \
    -o "-p $PGPORT -k $PGSOCK -c listen_addresses=localhost" start >/dev/null 2>&1 9>&-; then
    echo "db: PostgreSQL did not start on localhost:$PGPORT; its log is $PGLOG, which ends with:" >&2
    as_postgres tail -n 5 "$PGLOG" >&2 || true
    if port_busy; then port_busy_message; fi
    exit 1
  fi
  secure_cluster
  echo "db: PostgreSQL running on localhost:$PGPORT (data in $PGDATA)"
}

stop() {
  if is_running; then
    as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" -w -m fast stop >/dev/null
  fi
}

status() {
  if answers; then
    echo "db: running on localhost:$PGPORT (data in $PGDATA)"
    return 0
  fi
  if ! has_cluster; then
    echo "db: no cluster in $PGDATA (scripts/db.sh start creates one)"
    return 3
  fi
  local pidfile
  if pidfile="$(as_postgres cat "$PGDATA/postmaster.pid" 2>/dev/null)" \
    && as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" status >/dev/null 2>&1; then
    echo "db: the server of $PGDATA runs (pid $(sed -n 1p <<<"$pidfile"), port $(sed -n 4p <<<"$pidfile"))" \
      "but does not answer on port $PGPORT"
    return 1
  fi
  echo "db: not running (cluster in $PGDATA; scripts/db.sh start starts it)"
  if port_busy; then
    echo "db: port $PGPORT on localhost is in use by another program"
  fi
  return 1
}

setup() {
  local tool="${1:-${QUOREL_DBTOOL:-}}"
  check_tool_and_names "$tool" setup
  start
  ensure_role "$APP_ROLE" "LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS"
  if [ "$(query postgres "SELECT count(*) FROM pg_database WHERE datname = :'d'" -v d="$DBNAME")" != "1" ]; then
    run_psql -d postgres -c "CREATE DATABASE \"$DBNAME\" OWNER \"$APP_ROLE\" ENCODING 'UTF8'"
    echo "db: created database $DBNAME"
  fi
  # A database made by an older set-up belongs to the superuser: hand it and its
  # tables (with their sequences and indexes) to the role. Only the owner connects.
  run_psql -d postgres -c "ALTER DATABASE \"$DBNAME\" OWNER TO \"$APP_ROLE\"" \
    -c "REVOKE ALL ON DATABASE \"$DBNAME\" FROM PUBLIC"
  run_psql -d "$DBNAME" -v role="$APP_ROLE" <<'SQL'
SELECT format('ALTER TABLE %s OWNER TO %I', c.oid::regclass, :'role')
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') AND pg_get_userbyid(c.relowner) <> :'role'
\gexec
SQL
  # Every table is created if missing (the schema only adds what is not there), in one
  # transaction and as the role, so an interrupted set-up never leaves a part of the
  # schema behind and the role owns what it made.
  local present
  present="$(query "$DBNAME" "SELECT count(*) FROM pg_tables WHERE schemaname = 'public' AND tablename IN
    ('Users', 'UserRights', 'Devices', 'Channels', 'Settings', 'ViewLayouts', 'ViewLayoutCells', 'Views', 'ViewCameras')")"
  if [ "$present" != "9" ]; then
    { printf 'SET ROLE "%s";\n' "$APP_ROLE"; cat "$SCHEMA"; } | run_psql -d "$DBNAME" --single-transaction
    echo "db: schema applied"
  fi
  # What removed views left behind in a database of an older version.
  { printf 'SET ROLE "%s";\n' "$APP_ROLE"; cat "$ORPHANS"; } | run_psql -d "$DBNAME" --single-transaction >/dev/null
  if [ "$(query "$DBNAME" "SELECT count(*) FROM public.\"Users\" WHERE username = 'admin'")" = "0" ]; then
    local password="${QUOREL_ADMIN_PASSWORD:-}" generated=0 hash
    if [ -z "$password" ]; then
      password="$(new_password)"
      password="${password:0:20}"
      generated=1
    fi
    hash="$(printf '%s\n' "$password" | "$tool" hash-password)"
    run_psql -d "$DBNAME" -v hash="$hash" <<'SQL'
BEGIN;
INSERT INTO public."Users" (id, username, password, email) VALUES (DEFAULT, 'admin', :'hash', '');
INSERT INTO public."UserRights" VALUES (DEFAULT, (SELECT id FROM public."Users" WHERE username = 'admin'),
  true, true, true, true, true, true, true, true, true, true);
COMMIT;
SQL
    if [ "$generated" = "1" ]; then
      echo "db: created the account \"admin\" with the password: $password"
      echo "db: this password is shown only now; log in as \"admin\" with it and change it."
    else
      echo "db: created the account \"admin\" with the password from QUOREL_ADMIN_PASSWORD"
    fi
  fi
  local kept
  if kept="$(working_settings_password)"; then
    write_settings "$tool" "$kept"
    echo "db: the role $APP_ROLE keeps its password (the one in the settings file logs in)"
  else
    rotate_password "$tool"
  fi
  echo "db: log in as \"admin\" (database $DBNAME on localhost:$PGPORT)"
}

settings_file() {
  local base="${XDG_CONFIG_HOME:-}"
  if [ "${base:0:1}" != "/" ]; then base="$HOME/.config"; fi
  printf '%s/QuorelDirurodo/QuorelDirurodo.Client.ini' "$base"
}

# One key of the [database] group of the settings file; quotes around it removed.
settings_value() {
  local value
  value="$(awk -v key="$2" '
    /^\[/ { section = $0; next }
    section == "[database]" { i = index($0, "="); if (i > 0 && substr($0, 1, i - 1) == key) { print substr($0, i + 1); exit } }
  ' "$1" 2>/dev/null)" || return 1
  if [[ "$value" == \"*\" ]] && [ "${#value}" -ge 2 ]; then value="${value:1:${#value}-2}"; fi
  printf '%s' "$value"
}

# Prints the role's password from this user's settings file when the file names the
# role and the password logs it in to the database here; fails otherwise.
working_settings_password() {
  local file password passfile status
  file="$(settings_file)"
  [ -r "$file" ] || return 1
  [ "$(settings_value "$file" user)" = "$APP_ROLE" ] || return 1
  password="$(settings_value "$file" password)"
  [ -n "$password" ] || return 1
  # The password goes to psql through a private password file, not its command line
  # or environment.
  passfile="$(umask 077; mktemp)"
  printf '127.0.0.1:%s:%s:%s:%s\n' "$PGPORT" "$DBNAME" "$APP_ROLE" \
    "$(printf '%s' "$password" | sed 's/[\\:]/\\&/g')" >"$passfile"
  status=0
  PGPASSFILE="$passfile" PGCONNECT_TIMEOUT=10 "$PGBIN/psql" -w -X -q -tA \
    "host=127.0.0.1 port=$PGPORT user=$APP_ROLE dbname=$DBNAME" -c "SELECT 1" >/dev/null 2>&1 || status=1
  rm -f "$passfile"
  [ "$status" -eq 0 ] || return 1
  printf '%s' "$password"
}

write_settings() {
  local tool="$1" password="$2"
  QUOREL_DB_HOST=localhost QUOREL_DB_PORT="$PGPORT" QUOREL_DB_NAME="$DBNAME" QUOREL_DB_USER="$APP_ROLE" \
    QUOREL_DB_PASSWORD="$password" "$tool" write-settings >/dev/null || die "the settings file could not be written"
}

# A new password for the role, written to this user's settings file.
rotate_password() {
  local tool="$1" role_password had_password
  had_password="$(query postgres "SELECT rolpassword IS NOT NULL FROM pg_authid WHERE rolname = :'r'" -v r="$APP_ROLE")"
  # The settings file takes the new password first: when it cannot be written, the
  # role keeps the password the file already holds.
  role_password="$(new_password)"
  write_settings "$tool" "$role_password"
  set_password "$APP_ROLE" "$role_password"
  echo "db: the role $APP_ROLE has a new password; connection settings written to $(settings_file)"
  if [ "$had_password" = "t" ]; then
    echo "db: its old password no longer logs in: every other client of database $DBNAME (other users of" \
      "this machine, other workstations) needs the new settings (quorel-dbtool write-settings) to log in again"
  fi
}

check_tool_and_names() {
  local tool="$1" name
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "db: $2 needs the built quorel-dbtool (scripts/db.sh $2 <path>)" >&2
    exit 2
  fi
  for name in "$DBNAME" "$APP_ROLE"; do
    if ! [[ "$name" =~ ^[a-z_][a-z0-9_]{0,62}$ ]]; then
      echo "db: database and role names must be lowercase letters, digits and _, not \"$name\"" >&2
      exit 2
    fi
  done
  if [ "$APP_ROLE" = "postgres" ] || [ "$APP_ROLE" = "$TEST_ROLE" ]; then
    echo "db: the client's role must be a role of its own, not \"$APP_ROLE\"" >&2
    exit 2
  fi
}

rotate_command() {
  local tool="${1:-${QUOREL_DBTOOL:-}}"
  check_tool_and_names "$tool" rotate-password
  start
  if [ "$(query postgres "SELECT count(*) FROM pg_roles WHERE rolname = :'r'" -v r="$APP_ROLE")" = "0" ]; then
    die "there is no role $APP_ROLE (scripts/db.sh setup creates it)"
  fi
  rotate_password "$tool"
}

# One start, stop or setup at a time (the tests may start the cluster beside a developer).
lock() {
  mkdir -p "$PGROOT"
  exec 9>>"$PGROOT/db.lock"
  flock 9
}

case "${1:-}" in
  start) lock; start ;;
  stop) lock; stop ;;
  status) status ;;
  psql) shift; run_psql "$@" ;;
  setup) shift; lock; setup "$@" ;;
  rotate-password) shift; lock; rotate_command "$@" ;;
  *) echo "usage: $0 start|stop|status|psql [args]|setup TOOL|rotate-password TOOL" >&2; exit 2 ;;
esac
