#!/usr/bin/env bash
# A CUPS scheduler of its own with one PDF printer (printer-driver-cups-pdf), for the test that
# prints a report through a real queue (tst_printing). Everything lives in DIR: the scheduler's
# configuration, spool, logs and its Unix socket DIR/cups.sock (no TCP), so the machine's own
# scheduler and printers are left alone. The printed PDF files come out in DIR/out.
#
#   print-queue.sh start DIR   starts it and adds the queue "TavrelPDF"; writes DIR/env
#                              (CUPS_SERVER=..., TAVREL_TEST_PRINTER=..., TAVREL_TEST_PRINTER_OUT=...)
#   print-queue.sh stop DIR    stops it and removes the queue's cups-pdf settings
#
# Without CUPS and cups-pdf installed, or not as root (cups-pdf runs only as root), start writes
# DIR/unavailable with the reason and exits 0, and the test skips saying so; under CI (CI=true)
# that is a failure instead, since CI installs CUPS (scripts/deps.sh). A scheduler that does not
# answer within 30 seconds is a failure, with its log printed.
set -euo pipefail
command=${1:?start or stop}
dir=${2:?folder}
queue=TavrelPDF
instance="tavrel$(printf %s "$dir" | md5sum | cut -c1-8)"
conf="/etc/cups/cups-pdf-$instance.conf"

stop() {
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        rm -f "$dir/cupsd.pid"
    fi
    [ ! -f "$conf" ] || rm -f "$conf"
}

unavailable() {
    mkdir -p "$dir"
    echo "$1" >"$dir/unavailable"
    if [ "${CI:-}" = true ]; then
        echo "print-queue.sh: $1 (CI installs CUPS and prints through it)" >&2
        exit 1
    fi
    echo "print-queue.sh: $1; the printing test will skip" >&2
    exit 0
}

case "$command" in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

stop
rm -rf "$dir"
mkdir -p "$dir"
[ -x /usr/sbin/cupsd ] || unavailable "CUPS is not installed (package cups)"
[ -e /usr/lib/cups/backend/cups-pdf ] || unavailable "cups-pdf is not installed (package printer-driver-cups-pdf)"
[ "$(id -u)" = 0 ] || unavailable "cups-pdf prints only for a scheduler run as root"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || unavailable "the cups-pdf printer description $ppd is missing"

mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,out,pdf-spool}
# The scheduler's helpers run as the user lp: they must reach the spool.
chmod 0755 "$dir"
chown root:lp "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/state"
chmod 0710 "$dir/spool"
chmod 1770 "$dir/spool/tmp"
chmod 0770 "$dir/cache" "$dir/state"
chmod 0777 "$dir/out"
cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
MaxLogSize 0
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice No
CONF
cat >"$conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdf-spool
Grp root
Log $dir/log
UserUMask 0000
CONF

/usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
export CUPS_SERVER="$dir/cups.sock"
up=
for _ in $(seq 300); do
    if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then break; fi
    if lpstat -r 2>/dev/null | grep -q "is running"; then up=1; break; fi
    sleep 0.1
done
if [ -z "$up" ]; then
    echo "print-queue.sh: the CUPS scheduler in $dir did not start within 30 seconds:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 1
fi
if ! lpadmin -p "$queue" -E -v "cups-pdf:/$instance" -P "$ppd" -o printer-is-shared=false -o pdftops-renderer-default=pdftocairo \
    >"$dir/log/lpadmin.out" 2>&1; then
    echo "print-queue.sh: the queue $queue could not be added:" >&2
    cat "$dir/log/lpadmin.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 1
fi
# The scheduler's default printer, as a desktop's printer is: the report window's printer starts
# on it, and Page Setup chooses its paper.
lpadmin -d "$queue" >>"$dir/log/lpadmin.out" 2>&1
cat >"$dir/env" <<ENV
CUPS_SERVER=$dir/cups.sock
TAVREL_TEST_PRINTER=$queue
TAVREL_TEST_PRINTER_OUT=$dir/out
ENV
echo "A PDF printer $queue on $dir/cups.sock; its output in $dir/out"
