#!/usr/bin/env bash
# Installs what is needed, builds, and starts Ledger from build/app/. Without a display it starts
# a virtual one and serves it over VNC on the loopback address only (port 5900).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
cd build/app
program=./Ledger
if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
fi
for n in $(seq 50 90); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb ${wm:-} ${vnc:-} 2>/dev/null || true' EXIT
export DISPLAY=":$n"
sleep 1
openbox >/dev/null 2>&1 & wm=$!
x11vnc -display ":$n" -localhost -rfbport 5900 -forever -shared -nopw -quiet >/dev/null 2>&1 &
vnc=$!
cat <<MSG
No display here: Tavrel runs on a virtual display served by VNC on 127.0.0.1:5900 only.
Connect from your own machine through SSH:
    ssh -L 5900:127.0.0.1:5900 <user>@<this machine>
then point a VNC viewer at localhost:5900. Close Tavrel (or press Ctrl+C here) to stop.
MSG
"$program"
