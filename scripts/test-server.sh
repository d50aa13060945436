#!/usr/bin/env bash
# Sourced by test.sh: a throwaway PostgreSQL cluster on a loopback port with
# the demo's server edition in the template database cv_demo_template, for
# the tests that run on it (tests/common/ServerDemo.h reads the two
# variables exported here). Without PostgreSQL or its ODBC driver nothing is
# started and those tests start or skip on their own.

cv_pg_driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so
cv_pg_dir=""
cv_pg_as=()

cv_start_test_server() {
  local host="$1" dir
  local bin
  bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [[ -z "$bin" || ! -f "$cv_pg_driver" ]]; then
    echo "No PostgreSQL server or ODBC driver: the server edition's tests start their own or skip."
    return 0
  fi
  # Outside the tests' private folder, which the server's account cannot enter.
  dir="$(mktemp -d /tmp/cv_test_pg_XXXXXX)"
  cv_pg_dir="$dir"
  if [[ $(id -u) -eq 0 ]]; then
    cv_pg_as=(runuser -u postgres --)
    chown postgres "$dir"
  fi
  local port
  port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo $((20000 + RANDOM % 20000)))"
  "${cv_pg_as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U cv -E UTF8 --no-locale -N \
    >"$dir/initdb.log" 2>&1
  "${cv_pg_as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
    start >/dev/null
  # The driver's own settings: no communication log files in /tmp.
  printf '[PostgreSQL Unicode]\nDriver=%s\nCommLog=0\nDebug=0\n' "$cv_pg_driver" >"$dir/odbcinst.ini"
  export ODBCSYSINI="$dir"
  export CV_TEST_PG_SERVER="DRIVER={$cv_pg_driver};Server=127.0.0.1;Port=$port;Database=postgres;Uid=cv;CommLog=0;Debug=0;"
  psql -X -q -h 127.0.0.1 -p "$port" -U cv -d postgres -c "CREATE DATABASE cv_demo_template"
  QT_QPA_PLATFORM=offscreen "$host" --headless --log-file "$dir/host.log" --demo-server \
    "DRIVER={$cv_pg_driver};Server=127.0.0.1;Port=$port;Database=cv_demo_template;Uid=cv;CommLog=0;Debug=0;" \
    >/dev/null
  export CV_TEST_PG_TEMPLATE=cv_demo_template
}

cv_stop_test_server() {
  if [[ -n "$cv_pg_dir" && -d "$cv_pg_dir/data" ]]; then
    local bin
    bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
    "${cv_pg_as[@]}" "$bin/pg_ctl" -D "$cv_pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [[ -n "$cv_pg_dir" ]] && rm -rf "$cv_pg_dir"
  return 0
}
