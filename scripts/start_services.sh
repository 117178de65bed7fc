#!/usr/bin/env bash
# Services the tests need, started on loopback. Sourced by
# scripts/run_tests.sh before the builds; safe to source again (a running
# server is reused). Exports LHP_TEST_PG, the connection string of a test
# database; tests that need the server skip when it is not set (and a skip
# fails the run under LHP_NO_SKIPS=1).
# lhp_stop_services stops what this file started, and only that; a server
# that was already running is left as it was. The test script calls it on
# exit, failed or not.
#
# PostgreSQL: a private cluster in $LHP_PG_DIR (default /tmp/lhp-test-pg)
# on 127.0.0.1:$LHP_PG_PORT (default 55432), run by the user postgres when
# started as root. The password is a throw-away test password.

lhp_start_postgres() {
  local port=${LHP_PG_PORT:-55432}
  local dir=${LHP_PG_DIR:-/tmp/lhp-test-pg}
  local password=${LHP_PG_PASSWORD:-lhp-test-only}
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "start_services: PostgreSQL is not installed; its tests are skipped" >&2
    return 1
  fi
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || { echo "start_services: no user postgres" >&2; return 1; }
    as=(runuser -u postgres --)
  fi
  if ! "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" 2>/dev/null; then
    if [ ! -f "$dir/PG_VERSION" ]; then
      rm -rf "$dir"
      mkdir -p "$dir" || return 1
      [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
      chmod 700 "$dir"
      local pwfile="$dir.pw"
      printf '%s\n' "$password" >"$pwfile"
      [ "$(id -u)" -eq 0 ] && chown postgres: "$pwfile"
      "${as[@]}" "$bin/initdb" -D "$dir" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 --pwfile="$pwfile" >"$dir.initdb.log" 2>&1
      local rc=$?
      rm -f "$pwfile"
      if [ $rc -ne 0 ]; then
        echo "start_services: initdb failed (see $dir.initdb.log)" >&2
        return 1
      fi
    fi
    "${as[@]}" "$bin/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off" \
      start >/dev/null 2>&1 || { echo "start_services: PostgreSQL did not start (see $dir/server.log)" >&2; return 1; }
    LHP_PG_STARTED=("${as[@]}" "$bin/pg_ctl" -D "$dir")
  fi
  if ! PGPASSWORD="$password" psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -tAc \
      "SELECT 1 FROM pg_database WHERE datname = 'lhp_test'" 2>/dev/null | grep -q 1; then
    PGPASSWORD="$password" psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -qc "CREATE DATABASE lhp_test" \
      >/dev/null 2>&1 || { echo "start_services: cannot create the test database" >&2; return 1; }
  fi
  export LHP_TEST_PG="dbname=lhp_test host=127.0.0.1 port=$port user=postgres password=$password"
  return 0
}

lhp_stop_services() {
  if [ "${#LHP_PG_STARTED[@]}" -gt 0 ]; then
    "${LHP_PG_STARTED[@]}" -m fast -w -t 30 stop >/dev/null 2>&1 \
      || echo "start_services: PostgreSQL did not stop" >&2
    LHP_PG_STARTED=()
  fi
}

# The stop command of a server started here; kept when sourced again.
[ -n "${LHP_PG_STARTED+x}" ] || LHP_PG_STARTED=()
lhp_start_postgres || echo "start_services: continuing without PostgreSQL" >&2
unset -f lhp_start_postgres
