#!/usr/bin/env bash
# Installs what is missing, builds Dorvel, generates its archives and starts the game.
# `./run.sh --package` builds the Debian package build/dorvel_<version>_<arch>.deb instead.
# `./run.sh --web [--port N]` builds the game for the browser and serves it on this machine at
# http://127.0.0.1:N/ (8080 unless told) until Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --package ]; then
  exec "$root/scripts/setup.sh" package
fi
if [ "${1:-}" = --web ]; then
  shift
  port=8080
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) [ $# -ge 2 ] || { echo "$0: --port needs a number" >&2; exit 2; }; port=$2; shift 2 ;;
      --port=*) port=${1#--port=}; shift ;;
      *) echo "usage: $0 --web [--port N]" >&2; exit 2 ;;
    esac
  done
  [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
    { echo "$0: --port takes a port number, not $port" >&2; exit 2; }
  "$root/scripts/setup.sh" site
  site=$(sed -n 's/^DORVEL_WEB_BUILD:PATH=//p' "$root/build/CMakeCache.txt")/site
  echo "Open http://127.0.0.1:$port/ in a browser; Ctrl+C stops the server."
  exec python3 "$root/scripts/webserve.py" --port "$port" "$site"
fi
"$root/scripts/setup.sh" run
cd "$root/build/game"
exec "$root/build/dorvel" "$@"
