#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL server:
#   scripts/with-postgres.sh [--durable] [--restartable] COMMAND [ARGS...]
# The server is made with initdb in a fresh temporary folder, runs as an unprivileged user (as
# root: the package's `postgres` user, or a system user made for it), listens on a free port of
# 127.0.0.1 only, and is stopped by its process id when the command ends, also on failure or
# interrupt. The command gets its address in ZORVEX_TEST_POSTGRES, a database `zorvex_test`
# that tests fill with a schema each.
#
# Without --durable the server skips fsync (a test server's data dies with it anyway); with it,
# every commit is flushed as in production, for load measurements.
#
# With --restartable the command also gets ZORVEX_TEST_POSTGRES_CONTROL, a script that stops
# ("stop") and starts again ("start", on the same port) this server, for tests of a database
# outage; run only such a test under it, as every other test loses its connections too.
set -euo pipefail

durable=0
restartable=0
while [ $# -gt 0 ]; do
  case "$1" in
    --durable) durable=1; shift ;;
    --restartable) restartable=1; shift ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--durable] [--restartable] COMMAND [ARGS...]" >&2
  exit 2
fi

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && bindir=$d
done
if [ -z "$bindir" ]; then
  echo "with-postgres: no PostgreSQL server found under /usr/lib/postgresql (run scripts/install-deps.sh)" >&2
  exit 1
fi

# Under /tmp itself: the unprivileged user must reach it (a TMPDIR under /root it could not).
dir=$(mktemp -d /tmp/zorvex-pg.XXXXXX)
pid=""
cleanup() {
  local rc=$?
  # Started again by the control script: the running server's process id is in its pid file.
  if [ -f "$dir/data/postmaster.pid" ]; then pid=$(head -n 1 "$dir/data/postmaster.pid"); fi
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -INT "$pid" 2>/dev/null || true     # fast shutdown
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# PostgreSQL refuses to run as root: drop to an unprivileged user for every server command.
as_db=()
if [ "$(id -u)" -eq 0 ]; then
  dbuser=postgres
  if ! id "$dbuser" >/dev/null 2>&1; then
    dbuser=zorvex-pg
    id "$dbuser" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$dbuser"
  fi
  chown "$dbuser" "$dir"
  as_db=(setpriv --reuid="$dbuser" --regid="$(id -g "$dbuser")" --init-groups)
fi

"${as_db[@]}" "$bindir/initdb" -D "$dir/data" -U zorvex --auth=trust -E UTF8 --locale=C.UTF-8 --lc-collate=C \
  > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }

fsync=off
[ "$durable" = 1 ] && fsync=on

# A free port: try random ones until the server holds one (no race with a separate probe).
port=""
for _ in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 40000))
  "${as_db[@]}" "$bindir/postgres" -D "$dir/data" -p "$candidate" -c listen_addresses=127.0.0.1 \
    -c unix_socket_directories="$dir" -c fsync=$fsync -c full_page_writes=$fsync \
    -c max_connections=300 -c shared_buffers=128MB > "$dir/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if "$bindir/pg_isready" -q -h 127.0.0.1 -p "$candidate" -U zorvex; then port=$candidate; break; fi
    sleep 0.1
  done
  [ -n "$port" ] && break
  if kill -0 "$pid" 2>/dev/null; then
    cat "$dir/server.log" >&2
    echo "with-postgres: the server did not become ready" >&2
    exit 1
  fi
  pid=""
done
if [ -z "$port" ]; then
  cat "$dir/server.log" >&2
  echo "with-postgres: could not start the server on a free port" >&2
  exit 1
fi

"$bindir/psql" -q -h 127.0.0.1 -p "$port" -U zorvex -d postgres -v ON_ERROR_STOP=1 \
  -c "CREATE DATABASE zorvex_test TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'" >/dev/null

export ZORVEX_TEST_POSTGRES="postgresql://zorvex@127.0.0.1:$port/zorvex_test"
if [ "$restartable" = 1 ]; then
  # Stops this server by its process id, or starts it again with the same settings and port.
  {
    echo '#!/usr/bin/env bash'
    echo 'set -euo pipefail'
    echo "dir=$(printf '%q' "$dir")"
    echo 'case "${1:-}" in'
    echo '  stop)'
    echo '    pid=$(head -n 1 "$dir/data/postmaster.pid")'
    echo '    kill -INT "$pid"'
    echo '    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done'
    echo '    exit 1 ;;'
    echo '  start)'
    printf '    %s\n' "$(printf '%q ' "${as_db[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/data/restarted.log" -w -s \
      -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c fsync=$fsync -c full_page_writes=$fsync -c max_connections=300 -c shared_buffers=128MB" start)"
    echo '    ;;'
    echo '  *) echo "usage: $0 stop|start" >&2; exit 2 ;;'
    echo 'esac'
  } > "$dir/control"
  chmod 755 "$dir/control"
  export ZORVEX_TEST_POSTGRES_CONTROL="$dir/control"
fi
echo "with-postgres: PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$port (process $pid)"
status=0
"$@" || status=$?
exit "$status"
