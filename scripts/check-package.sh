#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh made, as CI does:
#   - lintian without errors and without hardening tags, desktop-file-validate and appstreamcli
#     validate clean;
#   - the package unpacked into a temporary root with its /usr/lib/tavrel read-only, and tavrel
#     started from there by a user with a fresh home on a virtual display: the first-run window
#     appears, the company's ledger is made in that home's data folder, and nothing is written
#     under the unpacked root.
# Under root the program runs as the user nobody, for whom read-only means read-only.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls tavrel_*_amd64.deb)
work=$(mktemp -d)
xpid= wm= pid=
cleanup() {
    for p in $pid $wm $xpid; do kill "$p" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== lintian"
lintian --fail-on error --display-info "$deb" | tee "$work/lintian.txt"
# The hardening tags are warnings and notes, not errors: any of them fails the check here.
if grep -E '^[EWI]: [^ ]+: hardening-' "$work/lintian.txt"; then
    echo "the programs are not built hardened (dpkg-buildflags; CMakeLists.txt, TAVREL_HARDEN)"
    exit 1
fi
root=$work/root
dpkg-deb -x "$deb" "$root"
echo "== desktop-file-validate, appstreamcli validate"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

echo "== first start from the unpacked package"
home=$work/home
mkdir -p "$home"
chmod 755 "$work"
chmod -R a-w "$root/usr/lib/tavrel"
run=()
if [ "$(id -u)" = 0 ]; then
    chown nobody: "$home"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
before=$(cd "$root" && find . -printf '%p %m %s %T@\n' | sort)
for n in $(seq 91 120); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & wm=$!
ledger="$home/.local/share/Tavrel/Acme 2004 Ledger.mdb"
# One first start: the splash, then the first-run window ("Enter company name and tax year ...")
# over it with the company field focused, two windows titled Tavrel; the company and year typed
# and confirmed; the ledger file expected in the home's data folder. Generous waits: CI machines
# can be busy.
first_start() {
    rm -rf "$home/.local"
    env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        "${run[@]}" "$root/usr/bin/tavrel" >"$work/out.txt" 2>&1 & pid=$!
    local shown=0
    for _ in $(seq 300); do
        shown=$( (xdotool search --onlyvisible --pid "$pid" --name '^Tavrel$' 2>/dev/null || true) | wc -l)
        ((shown >= 2)) && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if ((shown < 2)); then
        echo "no first-run window"; cat "$work/out.txt"; return 1
    fi
    sleep 1
    for k in A c m e Tab 2 0 0 4 Return Return Return; do xdotool key --delay 100 "$k"; sleep 0.3; done
    for _ in $(seq 300); do [ -f "$ledger" ] && break; sleep 0.2; done
    if [ ! -f "$ledger" ]; then
        echo "no ledger in $home/.local/share/Tavrel"; ls -la "$home/.local/share/Tavrel" || true
        cat "$work/out.txt"; return 1
    fi
    echo "ledger made: $ledger"
}
# A key typed while the busy machine has not yet given the window the focus is lost: try again.
made=
for attempt in 1 2 3; do
    if first_start; then made=1; fi
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=
    [ -n "$made" ] && break
    echo "(attempt $attempt failed)"
done
[ -n "$made" ] || exit 1
after=$(cd "$root" && find . -printf '%p %m %s %T@\n' | sort)
if [ "$before" != "$after" ]; then
    echo "written under the unpacked root:"; diff <(echo "$before") <(echo "$after") || true; exit 1
fi
echo "nothing written under the unpacked root; package checks passed"
