#!/usr/bin/env bash
# Installs what is missing, builds Dorvel, generates its archives and starts the game.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh" run
cd "$root/build/game"
exec "$root/build/dorvel" "$@"
