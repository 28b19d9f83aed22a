#!/usr/bin/env bash
# ZMODEM through vrmodem beside the same transfer through socat as the relay: sz on a TCP
# server on loopback, rz on the client end of a Unix-domain socket. Ours dials the server
# through the modem's pipe first; the clock runs from the start of rz to the end of sz and rz.
# Prints the times of each round and the ratio socat time / vrmodem time (1.0: as fast).
#   bench/vrmodem_relay.sh [MB, default 32] [rounds, default 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mb="${1:-32}"
rounds="${2:-3}"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j2 --target vrmodem >/dev/null
for tool in sz rz socat; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done

work="$(mktemp -d /tmp/vr-modem-bench-XXXXXX)"
modem_pid=""
cleanup() {
  [ -n "$modem_pid" ] && kill "$modem_pid" 2>/dev/null && wait "$modem_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/send" "$work/run" && chmod 700 "$work/run"
head -c "$((mb * 1024 * 1024))" /dev/urandom > "$work/send/file.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
echo "100 127.0.0.1:$port raw" > "$work/VRMODEM.DIR"

export XDG_RUNTIME_DIR="$work/run"
"$root/build/vrmodem" --pipe BENCH --directory "$work/VRMODEM.DIR" &
modem_pid=$!
modem_sock="$work/run/vantorel/BENCH"
for _ in $(seq 100); do [ -S "$modem_sock" ] && break; sleep 0.05; done

server() {
  socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" SYSTEM:"cd '$work/send' && exec sz -q file.bin" &
  server_pid=$!
  sleep 0.2
}

# $1: the socket; $2: what to say before rz takes over.
receive() {
  rm -rf "$work/recv" && mkdir -p "$work/recv"
  local start end
  start=$(date +%s.%N)
  socat "UNIX-CONNECT:$1" SYSTEM:"$2 cd '$work/recv' && exec rz -q -y"
  wait "$server_pid"
  end=$(date +%s.%N)
  cmp -s "$work/send/file.bin" "$work/recv/file.bin" || { echo "file differs"; exit 1; }
  echo "$end - $start" | bc -l
}

dial='printf "ATD100\r"; while IFS= read -r line; do case "$line" in *CONNECT*) break;; esac; done;'
ours=() theirs=()
for r in $(seq "$rounds"); do
  server
  t=$(receive "$modem_sock" "$dial")
  ours+=("$t")
  server
  socat "UNIX-LISTEN:$work/relay.sock" "TCP:127.0.0.1:$port" &
  relay_pid=$!
  sleep 0.2
  t=$(receive "$work/relay.sock" "")
  wait "$relay_pid" 2>/dev/null || true
  rm -f "$work/relay.sock"
  theirs+=("$t")
  printf 'round %d: vrmodem %.3f s, socat %.3f s\n' "$r" "${ours[-1]}" "${theirs[-1]}"
done
best() { printf '%s\n' "$@" | sort -g | head -1; }
o=$(best "${ours[@]}")
t=$(best "${theirs[@]}")
printf '%d MB ZMODEM, best of %d: vrmodem %.3f s (%.1f MB/s), socat %.3f s (%.1f MB/s), ratio %.2f\n' \
  "$mb" "$rounds" "$o" "$(echo "$mb / $o" | bc -l)" "$t" "$(echo "$mb / $t" | bc -l)" "$(echo "$t / $o" | bc -l)"
