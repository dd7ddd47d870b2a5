#!/usr/bin/env bash
# Runs a command beside several zorvex-server processes on one database behind HAProxy, all on
# loopback:
#   scripts/with-cluster.sh [--servers N] [--database URL] [--server-arg ARG]... COMMAND [ARGS...]
# Each server gets a free port and the balancer (server/deploy/haproxy.cfg) one too; the command
# gets the balancer's address in ZORVEX_CLUSTER_URL and the servers' in ZORVEX_CLUSTER_SERVERS
# (space-separated). Everything started here is stopped by its process id when the command ends,
# also on failure or interrupt.
#
# The servers run in dev mode (the load tool reads its codes from the dev outbox) without request
# rates or spin interval, as the load tool needs, and trust the balancer's X-Forwarded-For.
# With more than one server, --database must name a PostgreSQL server (for instance under
# scripts/with-postgres.sh: --database "$ZORVEX_TEST_POSTGRES").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
servers=2
database=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --servers) servers=$2; shift 2 ;;
    --database) database=$2; shift 2 ;;
    --server-arg) extra+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--servers N] [--database URL] [--server-arg ARG]... COMMAND [ARGS...]" >&2
  exit 2
fi
if ! [[ "$servers" =~ ^[0-9]+$ ]] || [ "$servers" -lt 1 ] || [ "$servers" -gt 16 ]; then
  echo "with-cluster: --servers takes 1 to 16" >&2
  exit 2
fi
if [ "$servers" -gt 1 ] && [[ "$database" != postgres* ]]; then
  echo "with-cluster: several servers need one PostgreSQL database (--database postgresql://...)" >&2
  exit 2
fi
server_bin=${ZORVEX_SERVER:-$root/build/release/server/zorvex-server}
haproxy_bin=$(command -v haproxy || true)
[ -x "$server_bin" ] || { echo "with-cluster: no $server_bin (build zorvex-server first)" >&2; exit 1; }
[ -n "$haproxy_bin" ] || { echo "with-cluster: no haproxy (run scripts/install-deps.sh)" >&2; exit 1; }

dir=$(mktemp -d /tmp/zorvex-cluster.XXXXXX)
pids=()
cleanup() {
  local rc=$?
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A data folder each, as on machines of their own: what they share (portraits too) is in the database.
db_args=()
[ -n "$database" ] && db_args=(--database "$database")
ports=()
for i in $(seq 1 "$servers"); do
  mkdir -p "$dir/data$i"
  "$server_bin" --dev --port 0 --data-dir "$dir/data$i" "${db_args[@]}" --min_spin_interval_ms 0 \
    --rate_address 0 --rate_account 0 --connections_per_address 100000 --trusted_proxies 127.0.0.1 \
    "${extra[@]}" > "$dir/server$i.out" 2> "$dir/server$i.log" &
  pids+=($!)
done
for i in $(seq 1 "$servers"); do
  port=""
  for _ in $(seq 1 300); do
    port=$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$dir/server$i.out")
    [ -n "$port" ] && break
    kill -0 "${pids[$((i - 1))]}" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    cat "$dir/server$i.log" >&2
    echo "with-cluster: server $i did not start" >&2
    exit 1
  fi
  ports+=("$port")
done

# The shipped configuration with these servers in its backend.
{
  sed '/^    server s[0-9]* /d' "$root/server/deploy/haproxy.cfg"
  for i in "${!ports[@]}"; do echo "    server s$((i + 1)) 127.0.0.1:${ports[$i]}"; done
} > "$dir/haproxy.cfg"
export ZORVEX_BALANCER_THREADS=${ZORVEX_BALANCER_THREADS:-4}

# A free port for the balancer: try random ones until it holds one.
balancer=""
for _ in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 40000))
  ZORVEX_BALANCER_BIND=127.0.0.1:$candidate "$haproxy_bin" -db -f "$dir/haproxy.cfg" > "$dir/haproxy.log" 2>&1 &
  hpid=$!
  for _ in $(seq 1 50); do
    kill -0 "$hpid" 2>/dev/null || break
    if curl -s -o /dev/null --noproxy '*' "http://127.0.0.1:$candidate/cron/payload.json"; then balancer=$candidate; break; fi
    sleep 0.1
  done
  if [ -n "$balancer" ]; then pids+=("$hpid"); break; fi
  kill -KILL "$hpid" 2>/dev/null || true
  wait "$hpid" 2>/dev/null || true
done
if [ -z "$balancer" ]; then
  cat "$dir/haproxy.log" >&2
  echo "with-cluster: the balancer did not start" >&2
  exit 1
fi

export ZORVEX_CLUSTER_URL="http://127.0.0.1:$balancer/"
servers_list=""
for p in "${ports[@]}"; do servers_list+="http://127.0.0.1:$p/ "; done
export ZORVEX_CLUSTER_SERVERS=${servers_list% }
echo "with-cluster: $servers server(s) (processes ${pids[*]:0:$servers}) behind HAProxy on 127.0.0.1:$balancer"
status=0
"$@" || status=$?
exit "$status"
