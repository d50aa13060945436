#!/usr/bin/env bash
# Runs the demo hospital on a local PostgreSQL server, as a site runs its
# database server: Debian's postgresql, a data folder, a port on localhost.
# Creates the database "corvelian", builds the demo into it with
# corvelian-host --demo-server, gives every demo user a login with a password
# in a file only its owner may read, and prints what a terminal needs.
#
#   scripts/demo-server.sh [start|stop]      (default: start)
#
# Settings (environment):
#   CV_DEMO_PG_DIR   the server's folder (default ~/.local/share/corvelian-host/pg)
#   CV_DEMO_PG_PORT  the port on 127.0.0.1 (default 55432)
#   CV_HOST          corvelian-host to build with (default: the installed one,
#                    else build/host/app/corvelian-host, built when missing)
# Running as root, the server runs as the "postgres" account.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${CV_DEMO_PG_DIR:-$HOME/.local/share/corvelian-host/pg}"
port="${CV_DEMO_PG_PORT:-55432}"
action="${1:-start}"

bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [[ -z "$bin" ]]; then
  echo "PostgreSQL is not installed (Debian: apt-get install postgresql odbc-postgresql)." >&2
  exit 1
fi
as_owner=()
if [[ $(id -u) -eq 0 ]]; then
  as_owner=(runuser -u postgres --)
fi
pg_ctl() { "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" "$@"; }

if [[ "$action" == stop ]]; then
  pg_ctl -m fast -w stop
  exit 0
fi

mkdir -p "$dir/passwords"
# The server's account may pass through the folder; the passwords stay private.
chmod 711 "$dir"
chmod 700 "$dir/passwords"
admin_pw="$dir/passwords/cv_admin"
if [[ ! -f "$dir/data/PG_VERSION" ]]; then
  # The administrator's password: random, in a file of the folder's owner.
  (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$admin_pw")
  init_dir="$dir"
  if [[ ${#as_owner[@]} -gt 0 ]]; then
    init_dir="$(mktemp -d)"
    cp "$admin_pw" "$init_dir/pw"
    chown -R postgres "$init_dir"
    mkdir -p "$dir/data" && chown postgres "$dir/data" && chmod 700 "$dir/data"
  else
    cp "$admin_pw" "$init_dir/pw"
  fi
  "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U cv_admin --pwfile="$init_dir/pw" \
    --auth-host=scram-sha-256 --auth-local=scram-sha-256 -E UTF8 --no-locale >"$dir/initdb.log"
  rm -f "$init_dir/pw"
  [[ "$init_dir" != "$dir" ]] && rm -rf "$init_dir"
fi
if [[ ${#as_owner[@]} -gt 0 ]]; then
  mkdir -p "$dir/run" && chown postgres "$dir/run" && touch "$dir/server.log" && chown postgres "$dir/server.log"
else
  mkdir -p "$dir/run"
fi
if ! pg_ctl status >/dev/null 2>&1; then
  pg_ctl -o "-p $port -k $dir/run -c listen_addresses=127.0.0.1" -l "$dir/server.log" -w start >/dev/null
fi

export PGPASSFILE="$dir/pgpass"
(umask 077; echo "127.0.0.1:$port:*:cv_admin:$(cat "$admin_pw")" >"$PGPASSFILE")
psql=(psql -X -q -h 127.0.0.1 -p "$port" -U cv_admin -v ON_ERROR_STOP=1)
if [[ -z "$("${psql[@]}" -d postgres -tAc "SELECT 1 FROM pg_database WHERE datname = 'corvelian'")" ]]; then
  "${psql[@]}" -d postgres -c "CREATE DATABASE corvelian"
fi

host="${CV_HOST:-}"
if [[ -z "$host" ]]; then
  if command -v corvelian-host >/dev/null; then
    host="$(command -v corvelian-host)"
  else
    host="$root/build/host/app/corvelian-host"
    if [[ ! -x "$host" ]]; then
      cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCV_BUILD_TESTS=OFF -DCV_BUILD_BENCH=OFF >/dev/null
      cmake --build "$root/build" -j 2 --target corvelian-host CVDoctorMedicationApply
    fi
  fi
fi
driver="PostgreSQL Unicode"
server="DRIVER={$driver};Server=127.0.0.1;Port=$port;Database=corvelian"
QT_QPA_PLATFORM=offscreen "$host" --headless --demo-server "$server;Uid=cv_admin" \
  --password-file "$admin_pw" --user 1000 >/dev/null

# A password per demo user, in a file only its owner may read.
logins="$("${psql[@]}" -d corvelian -tAc \
  "SELECT rolname FROM pg_roles WHERE pg_has_role(oid, 'cv_users', 'MEMBER') AND rolcanlogin AND NOT rolsuper ORDER BY 1")"
for login in $logins; do
  file="$dir/passwords/$login"
  if [[ ! -f "$file" ]]; then
    (umask 077; head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$file")
  fi
  # The password goes to psql on its standard input, never on a command line.
  printf "ALTER ROLE \"%s\" PASSWORD '%s';\n" "$login" "$(cat "$file")" | "${psql[@]}" -d corvelian
done

echo "The demo server runs on 127.0.0.1:$port (folder $dir; stop: $0 stop)."
echo "A terminal as employee 1001 (张伟):"
echo "  corvelian-host --connection \"$server;Uid=1001\" --password-file $dir/passwords/1001"
echo "or in ~/.config/corvelian-host/host.conf:"
echo "  [host]"
echo "  connection=\"$server;Uid=1001\""
echo "  password_file=$dir/passwords/1001"
echo "Logins: $(echo $logins)"
