#!/usr/bin/env bash
# A throw-away office server with a sample ledger, for trying Tavrel's server mode on one machine:
# a PostgreSQL 15 cluster in build/local-server/ (Unix socket only), the ledger "Sample 2004
# Ledger" on it, made the ledger build/app/Ledger opens. Prints how to start Ledger against it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/app/Ledger ] || [ ! -x build/app/tavrel-server ]; then
    bash scripts/build.sh
fi
connection="$(bash scripts/local-server.sh start | tail -n 1)"
TAVREL_SERVER="$connection" build/app/tavrel-server sample build/app
cat <<TEXT

The office server is running. Start Tavrel against it (a second window the same way):

    export TAVREL_SERVER='$connection'
    build/app/Ledger

Stop the server with: bash scripts/local-server.sh stop
TEXT
