#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and runs what it holds from there:
# the programs' --version and --help, and the demo up to its first screen, with HOME in the
# scratch directory.
#   tests/package/package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb tmux; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

scratch="$(mktemp -d /tmp/vr-package-XXXXXX)"
socket="vrpackage$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >cpack.log 2>&1 ||
    { cat cpack.log; fail "cpack -G DEB"; }
deb="$(ls out/*.deb)"
dpkg-deb -I "$deb" >info
grep -q '^ Depends:.*libncursesw6.*libregina3.*libfltk1.3' info || { cat info; fail "Depends"; }
grep -q '^ Recommends: lrzsz' info || { cat info; fail "Recommends"; }

dpkg-deb -x "$deb" root
bin="$scratch/$(dirname "$(find root -path '*/bin/vr2os2')")"
share="$(dirname "$bin")/share"
for program in vr2os2 vrmodem vrxfer vantorel-demo; do
    [ -x "$bin/$program" ] || fail "$program is not in the package"
done
for page in vr2os2 vrmodem vrxfer; do
    [ -f "$share/man/man1/$page.1" ] || fail "no man page for $page"
done
[ -f "$share/doc/vantorel/README.md" ] || fail "no README"
[ -f "$share/applications/vrxfer.desktop" ] || fail "no desktop file"
[ -f "$share/vantorel/VR.MDM" ] || fail "no modem database"
if command -v readelf >/dev/null && readelf -S "$bin/vr2os2" | grep -q '\.symtab'; then
    fail "vr2os2 is not stripped"
fi

mkdir home
export HOME="$scratch/home"
unset VR_BUILD_DIR VR_DIR XDG_CONFIG_HOME XDG_DATA_HOME
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$bin/vr2os2" --version | grep -q '^Vantorel 2.1' || fail "vr2os2 --version"
"$bin/vrmodem" --help | grep -q -- '--pipe NAME' || fail "vrmodem --help"

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$HOME" \
    "TERM=tmux-256color HOME='$HOME' XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' '$bin/vantorel-demo'; sleep 30"
screen() { tmux -L "$socket" capture-pane -p -t 0; }
for _ in $(seq 300); do
    # A new user is first asked for a key set (macros); Enter takes the one offered.
    if screen | grep -q 'Choose the key set'; then
        tmux -L "$socket" send-keys -t 0 Enter
        sleep 0.5
    fi
    if screen | grep -q 'Vantorel Demo Board'; then
        [ -f "$HOME/.local/share/vantorel/demo/VR.CFG" ] || fail "the demo directory is not in HOME"
        echo "package test passed"
        exit 0
    fi
    sleep 0.1
done
screen
fail "the demo's phone book did not show"
