#!/usr/bin/env bash
# A throw-away PostgreSQL 15 server for trying Tavrel's office server and for the tests: a cluster
# in a folder of its own, listening only on a Unix socket in that folder (no TCP at all).
#
#   bash scripts/local-server.sh start [FOLDER]   makes the cluster if needed, starts it, and
#                                                 prints the TAVREL_SERVER connection string
#   bash scripts/local-server.sh stop [FOLDER]    stops it (the folder is kept)
#   bash scripts/local-server.sh status [FOLDER]
#
# FOLDER defaults to build/local-server. The folder is made accessible only to the user that runs
# the server, so only that user (and root) can reach its socket; inside, connections need no
# password (trust), which is safe only because of that. Never use this cluster for real books.
#
# PostgreSQL refuses to run as root: under root the cluster is owned and run by the system user
# "tavrel-server", made on first use (no home, no login shell).
#
# Exit status 3: the PostgreSQL 15 server programs are not installed (scripts/deps.sh installs
# them).
set -euo pipefail

command=${1:-}
folder=${2:-"$(cd "$(dirname "$0")/.." && pwd)/build/local-server"}
port=5432
database=tavrel
role=tavrel
server_user=tavrel-server

# TAVREL_PG_NO_FSYNC=1 starts the server without flushing to disk (fsync off): for the tests'
# cluster, which is thrown away with its build; the tests make and drop tens of thousands of small
# table files, and flushing them all at the shutdown checkpoint alone took minutes under load.
# Never for books: a crash of the machine can lose or damage what the server had acknowledged.
#
# TAVREL_PG_BINDIR names another folder of the server programs (the tests use it to try one
# without them).
bindir=${TAVREL_PG_BINDIR:-/usr/lib/postgresql/15/bin}
if [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
    echo "The PostgreSQL 15 server programs are not installed (package postgresql-15)." >&2
    exit 3
fi

case "$command" in
start | stop | status) ;;
*)
    echo "usage: $0 start|stop|status [FOLDER]" >&2
    exit 2
    ;;
esac

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
# A Unix socket's path is limited to 107 bytes.
if ((${#folder} > 80)); then
    echo "The folder path is too long for a Unix socket: $folder" >&2
    exit 2
fi

# Runs a command as the user that owns the cluster.
as_owner() {
    if [ "$(id -u)" = 0 ]; then
        (cd "$folder" && runuser -u "$server_user" -- "$@")
    else
        (cd "$folder" && "$@")
    fi
}

if [ "$(id -u)" = 0 ]; then
    # Made once; a second run at the same moment may have made it first.
    id -u "$server_user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$server_user" 2>/dev/null || id -u "$server_user" >/dev/null
    chown "$server_user": "$folder"
    if ! runuser -u "$server_user" -- test -x "$folder"; then
        echo "The user $server_user cannot reach $folder (a folder above it is closed to other" \
            "users); choose a folder elsewhere, for example under /tmp." >&2
        exit 2
    fi
fi
chmod 700 "$folder"

data="$folder/data"
log="$folder/server.log"
connection="host=$folder port=$port dbname=$database user=$role"

case "$command" in
status)
    as_owner "$bindir/pg_ctl" -D "$data" status
    exit
    ;;
stop)
    if [ -f "$data/postmaster.pid" ]; then
        as_owner "$bindir/pg_ctl" -D "$data" -m fast -w -t 300 stop >/dev/null
    fi
    echo "Stopped the server in $folder."
    exit
    ;;
esac

if [ ! -f "$data/PG_VERSION" ]; then
    as_owner "$bindir/initdb" -D "$data" -U "$role" --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
        >"$folder/initdb.log" 2>&1 || {
        cat "$folder/initdb.log" >&2
        exit 1
    }
    # No TCP at all; the socket only in the cluster's own folder.
    cat >>"$data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$folder'
unix_socket_permissions = 0700
port = $port
CONF
fi
if ! as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    options=""
    if [ "${TAVREL_PG_NO_FSYNC:-0}" = 1 ]; then
        options="-c fsync=off -c full_page_writes=off"
    fi
    as_owner "$bindir/pg_ctl" -D "$data" -l "$log" -o "$options" -w -t 60 start >/dev/null || {
        cat "$log" >&2
        exit 1
    }
fi
if ! as_owner "$bindir/psql" -X -q -h "$folder" -p "$port" -U "$role" -d postgres -tA \
    -c "SELECT 1 FROM pg_database WHERE datname = '$database'" | grep -q 1; then
    as_owner "$bindir/createdb" -h "$folder" -p "$port" -U "$role" "$database"
fi
echo "$connection"
