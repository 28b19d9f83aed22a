#!/usr/bin/env bash
# A ZMODEM download over SSH through a call of vrmodem, beside the same download with OpenSSH's
# ssh (no pty, the fastest direct path) and rz run directly, against one OpenSSH server on loopback (its own host key, config and
# authorized key in a scratch directory; needs root for sshd). Rounds alternate which goes
# first; prints each round, then min and median of both and their ratio.
#   bench/ssh_zmodem_bench.sh [MB] [rounds]      (default 32 MB, 3 rounds)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${VR_BUILD_DIR:-$root/build}"
mb="${1:-32}"
rounds="${2:-3}"
for p in /usr/sbin/sshd ssh ssh-keygen sz rz python3; do
  command -v "$p" >/dev/null || { echo "needs $p"; exit 1; }
done
[ -x "$build/vrmodem" ] || { echo "build vrmodem first ($build/vrmodem)"; exit 1; }

work="$(mktemp -d /tmp/vr-sshbench-XXXXXX)"
cleanup() {
  [ -f "$work/sshd.pid" ] && kill "$(cat "$work/sshd.pid")" 2>/dev/null || true
  [ -n "${modem:-}" ] && kill "$modem" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home/.ssh" "$work/remote" "$work/local" "$work/run" /run/sshd
chmod 700 "$work/run"
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/home/.ssh/id_ed25519"
cp "$work/home/.ssh/id_ed25519.pub" "$work/authorized_keys"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
StrictModes no
PermitRootLogin yes
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PrintMotd no
LogLevel ERROR
EOF
/usr/sbin/sshd -f "$work/sshd_config"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$work/home/.ssh/known_hosts"
head -c "$((mb * 1024 * 1024))" /dev/urandom > "$work/remote/file.bin"
for i in $(seq 50); do python3 -c "import socket; socket.create_connection(('127.0.0.1',$port))" 2>/dev/null && break; sleep 0.1; done

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
unset SSH_AUTH_SOCK
"$build/vrmodem" --pipe '\PIPE\BENCHMODEM' --directory /dev/null 2>/dev/null &
modem=$!
for i in $(seq 100); do [ -S "$work/run/vantorel/BENCHMODEM" ] && break; sleep 0.05; done

user="$(id -un)"
export WORK="$work" PORT="$port" USER_NAME="$user"
python3 - "$rounds" <<'PY'
import os, socket, subprocess, sys, time, statistics

work, port, user = os.environ["WORK"], os.environ["PORT"], os.environ["USER_NAME"]
rounds = int(sys.argv[1])
local = os.path.join(work, "local")
original = open(os.path.join(work, "remote", "file.bin"), "rb").read()

def wait_for(sock, text, timeout=30):
    seen, end = b"", time.time() + timeout
    sock.settimeout(1)
    while text not in seen:
        if time.time() > end:
            raise SystemExit("timed out waiting for %r: %r" % (text, seen[-200:]))
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            continue
        if not chunk:
            raise SystemExit("connection closed: %r" % seen[-200:])
        seen += chunk
    sock.settimeout(None)

def check():
    path = os.path.join(local, "file.bin")
    ok = open(path, "rb").read() == original
    os.remove(path)
    if not ok:
        raise SystemExit("the file arrived damaged")

def through_vrmodem():
    sock = socket.socket(socket.AF_UNIX)
    sock.connect(os.path.join(work, "run", "vantorel", "BENCHMODEM"))
    sock.sendall(("ATDT ssh:%s@127.0.0.1:%s\r" % (user, port)).encode())
    wait_for(sock, b"CONNECT")
    sock.sendall(b"stty -echo; echo vr$((6*7))ok\r")
    wait_for(sock, b"vr42ok")
    start = time.time()
    sock.sendall(("cd %s/remote && exec sz -q file.bin\r" % work).encode())
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=sock.fileno(), stdout=sock.fileno(), cwd=local)
    rz.wait()
    elapsed = time.time() - start
    sock.close()
    time.sleep(0.3)  # the modem sees the client go before the next call
    check()
    return elapsed

def direct():
    a, b = socket.socketpair()
    start = time.time()
    ssh = subprocess.Popen(["ssh", "-T", "-q", "-p", port, "-i", os.path.join(work, "home/.ssh/id_ed25519"),
                            "-o", "UserKnownHostsFile=" + os.path.join(work, "home/.ssh/known_hosts"),
                            "-o", "BatchMode=yes", "%s@127.0.0.1" % user,
                            "cd %s/remote && exec sz -q file.bin" % work], stdin=a.fileno(), stdout=a.fileno())
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=b.fileno(), stdout=b.fileno(), cwd=local)
    rz.wait()
    elapsed = time.time() - start
    ssh.kill(); ssh.wait()
    a.close(); b.close()
    check()
    return elapsed

ours, theirs = [], []
for r in range(rounds):
    order = [("vrmodem", through_vrmodem, ours), ("ssh+rz", direct, theirs)]
    if r % 2:
        order.reverse()
    for name, run, into in order:
        t = run()
        into.append(t)
        print("round %d  %-8s %6.2f s" % (r + 1, name, t), flush=True)
mb = len(original) / 1048576
print("load average: %s" % open("/proc/loadavg").read().split()[:3])
print("%-8s min %6.2f s (%5.1f MB/s)  median %6.2f s" % ("vrmodem", min(ours), mb / min(ours), statistics.median(ours)))
print("%-8s min %6.2f s (%5.1f MB/s)  median %6.2f s" % ("ssh+rz", min(theirs), mb / min(theirs), statistics.median(theirs)))
print("ratio vrmodem / ssh+rz: min %.2f  median %.2f" % (min(ours) / min(theirs), statistics.median(ours) / statistics.median(theirs)))
PY
