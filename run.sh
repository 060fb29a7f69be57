#!/usr/bin/env bash
# Installs what is missing, builds Dorvel, generates its archives and starts the game.
# `./run.sh --package` builds the Debian package build/dorvel_<version>_<arch>.deb instead.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --package ]; then
  exec "$root/scripts/setup.sh" package
fi
"$root/scripts/setup.sh" run
cd "$root/build/game"
exec "$root/build/dorvel" "$@"
