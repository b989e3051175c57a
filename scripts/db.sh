#!/usr/bin/env bash
# The client's local PostgreSQL 15: a cluster of the project's own, listening on
# localhost:9797 only. PostgreSQL refuses to run as root, so everything that
# touches the cluster runs as the "postgres" user on a folder that user owns.
#
#   scripts/db.sh start     create the cluster on first use, start it if it is not running
#   scripts/db.sh stop      stop it
#   scripts/db.sh status    exit 0 when it answers
#   scripts/db.sh psql ...  psql as the superuser over the local socket
#   scripts/db.sh setup TOOL  start, create database "quorel_db" when missing, apply the
#                           schema when its tables are missing, create the "admin"
#                           account when missing and write the connection settings;
#                           TOOL is the built quorel-dbtool. The admin password comes
#                           from QUOREL_ADMIN_PASSWORD, or is generated and printed once.
set -euo pipefail

PGBIN="${QUOREL_PGBIN:-/usr/lib/postgresql/15/bin}"
PGROOT="${QUOREL_PGROOT:-/var/tmp/quorel-pg}"
PGDATA="$PGROOT/data"
PGSOCK="$PGROOT/run"
PGLOG="$PGROOT/server.log"
PGPORT="${QUOREL_DB_PORT:-9797}"
# The superuser's password is a setting: the client reads it from its settings
# file, and this default is the value that file starts with.
PGPASSWORD_VALUE="${QUOREL_DB_PASSWORD:-5e2a7b91d04f6c38a9e1b7d25f0c4e86}"

as_postgres() {
  if [ "$(id -un)" = "postgres" ]; then "$@"; else runuser -u postgres -- "$@"; fi
}

answers() {
  "$PGBIN/pg_isready" -q -h "$PGSOCK" -p "$PGPORT" >/dev/null 2>&1
}

# A server counts as running only when it answers: a postmaster.pid left by a
# killed server (or naming a process not yet reaped) must not stop a fresh start.
is_running() {
  if answers; then
    return 0
  fi
  if as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" status >/dev/null 2>&1; then
    for _ in $(seq 1 30); do
      sleep 1
      if answers; then return 0; fi
    done
  fi
  return 1
}

init_cluster() {
  mkdir -p "$PGROOT"
  chown postgres:postgres "$PGROOT"
  chmod 700 "$PGROOT"
  as_postgres mkdir -p "$PGSOCK"
  if [ -f "$PGDATA/PG_VERSION" ]; then
    return 0
  fi
  local pwfile
  pwfile="$(as_postgres mktemp "$PGROOT/pw.XXXXXX")"
  printf '%s\n' "$PGPASSWORD_VALUE" | as_postgres tee "$pwfile" >/dev/null
  as_postgres "$PGBIN/initdb" -D "$PGDATA" -U postgres --encoding=UTF8 --locale=C.UTF-8 \
    --auth-local=peer --auth-host=scram-sha-256 --pwfile="$pwfile" >/dev/null
  as_postgres rm -f "$pwfile"
}

start() {
  init_cluster
  as_postgres mkdir -p "$PGSOCK"
  if is_running; then
    return 0
  fi
  as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" -l "$PGLOG" -w -t 60 \
    -o "-p $PGPORT -k $PGSOCK -c listen_addresses=localhost" start >/dev/null
  echo "db: PostgreSQL running on localhost:$PGPORT (data in $PGDATA)"
}

stop() {
  if is_running; then
    as_postgres "$PGBIN/pg_ctl" -D "$PGDATA" -w -m fast stop >/dev/null
  fi
}

run_psql() {
  as_postgres psql -h "$PGSOCK" -p "$PGPORT" -U postgres -v ON_ERROR_STOP=1 -X -q "$@"
}

DBNAME="${QUOREL_DB_NAME:-quorel_db}"
SCHEMA="$(cd "$(dirname "$0")/.." && pwd)/resources/database/schema.sql"

setup() {
  local tool="${1:-${QUOREL_DBTOOL:-}}"
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "db: setup needs the built quorel-dbtool (scripts/db.sh setup <path>)" >&2
    exit 2
  fi
  if ! [[ "$DBNAME" =~ ^[a-z_][a-z0-9_]*$ ]]; then
    echo "db: the database name must be lowercase letters, digits and _" >&2
    exit 2
  fi
  start
  if [ "$(run_psql -d postgres -tA -c "SELECT 1 FROM pg_database WHERE datname = '$DBNAME'")" != "1" ]; then
    run_psql -d postgres -c "CREATE DATABASE \"$DBNAME\" ENCODING 'UTF8'"
    echo "db: created database $DBNAME"
  fi
  # Every table is created if missing (the schema only adds what is not there), in one
  # transaction, so an interrupted set-up never leaves a part of the schema behind.
  local present
  present="$(run_psql -d "$DBNAME" -tA -c "SELECT count(*) FROM pg_tables WHERE schemaname = 'public' AND tablename IN
    ('Users', 'UserRights', 'Devices', 'Channels', 'Settings', 'ViewLayouts', 'ViewLayoutCells', 'Views', 'ViewCameras')")"
  if [ "$present" != "9" ]; then
    run_psql -d "$DBNAME" --single-transaction < "$SCHEMA"
    echo "db: schema applied"
  fi
  if [ "$(run_psql -d "$DBNAME" -tA -c "SELECT count(*) FROM public.\"Users\" WHERE username = 'admin'")" = "0" ]; then
    local password="${QUOREL_ADMIN_PASSWORD:-}" generated=0 hash
    if [ -z "$password" ]; then
      password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)"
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
  QUOREL_DB_PORT="$PGPORT" QUOREL_DB_PASSWORD="$PGPASSWORD_VALUE" "$tool" write-settings >/dev/null
  echo "db: log in as \"admin\" (database $DBNAME on localhost:$PGPORT)"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) is_running ;;
  psql) shift; run_psql "$@" ;;
  setup) shift; setup "$@" ;;
  *) echo "usage: $0 start|stop|status|psql [args]|setup TOOL" >&2; exit 2 ;;
esac
