#!/usr/bin/env bash
# Installs what building and running need, builds the two programs (Ledger and dbrepair) and
# starts Ledger from build/app/. The books live outside the build, in the user's data folder
# (~/.local/share/Tavrel, or the folder TAVREL_DATA names), so that `rm -rf build` and the tests
# never touch them. Without a display it starts a virtual one and serves it over VNC on the
# loopback address only (port 5900, or the next free one up to 5909; TAVREL_VNC_PORT picks one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
bash scripts/build.sh Ledger dbrepair tavrel_shipped_files tavrel_resources
app="$PWD/build/app"
data="${TAVREL_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/Tavrel}"
# Books an earlier run.sh kept in build/app/ ("Acme 2004 Ledger.mdb" ..., with the start-up
# settings and the blank ledger that holds the start-up password) are copied over once, never
# over a file there.
if [ ! -e "$data/LedgerStartup.mdb" ] && compgen -G "$app/*?Ledger.mdb" >/dev/null &&
    [ -e "$app/LedgerStartup.mdb" ]; then
    mkdir -p "$data"
    cp -n "$app"/*?Ledger.mdb "$app"/Ledger.mdb "$app"/LedgerStartup.mdb "$data"/
    echo "Copied the books kept in $app into $data (the originals are left where they were)."
fi
echo "Your books are kept in $data"
echo "(dbrepair on them: build/app/dbrepair --data-folder \"$data\")"
run() { exec "$app/Ledger" --data-folder "$data"; }
if [ -n "${DISPLAY:-}" ]; then
    run
fi

log=$(mktemp -d /tmp/tavrel-vnc.XXXXXX)
for n in $(seq 50 90); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$log/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb ${wm:-} ${vnc:-} 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
if [ ! -e /tmp/.X11-unix/X$n ]; then
    echo "The virtual display :$n did not start:" >&2
    cat "$log/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$n"
openbox >"$log/openbox.log" 2>&1 & wm=$!

in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
if [ -n "${TAVREL_VNC_PORT:-}" ]; then
    port=$TAVREL_VNC_PORT
    if in_use "$port"; then
        echo "Port $port on 127.0.0.1 is in use by another program; choose another with TAVREL_VNC_PORT." >&2
        exit 1
    fi
else
    port=
    for p in $(seq 5900 5909); do
        if in_use "$p"; then
            echo "Port $p on 127.0.0.1 is in use by another program."
        else
            port=$p
            break
        fi
    done
    if [ -z "$port" ]; then
        echo "Ports 5900 to 5909 on 127.0.0.1 are all in use; choose one with TAVREL_VNC_PORT." >&2
        exit 1
    fi
fi
x11vnc -display ":$n" -localhost -rfbport "$port" -forever -shared -nopw -quiet \
    >"$log/x11vnc.log" 2>&1 &
vnc=$!
for _ in $(seq 100); do
    in_use "$port" && break
    if ! kill -0 $vnc 2>/dev/null; then break; fi
    sleep 0.1
done
if ! in_use "$port"; then
    echo "x11vnc could not serve the display on 127.0.0.1:$port:" >&2
    cat "$log/x11vnc.log" >&2
    exit 1
fi
host=$(hostname -f 2>/dev/null || hostname)
cat <<MSG
No display here: Tavrel runs on a virtual display served by VNC on 127.0.0.1:$port only.
From your own machine, open an SSH tunnel to it (leave it open):
    ssh -N -L $port:127.0.0.1:$port $(id -un)@$host
then point a VNC viewer at port $port of your own machine, for example:
    vncviewer localhost::$port
(two colons: a port number; a single colon would mean a display number). No VNC password is
asked: only users of this machine and the tunnel reach the port. Close Tavrel (or press
Ctrl+C here) to stop. Messages of x11vnc: $log/x11vnc.log
MSG
"$app/Ledger" --data-folder "$data"
