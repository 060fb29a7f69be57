#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh" test
cd "$root/build"
# The game reads and writes its settings file under XDG_CONFIG_HOME: every run starts from an empty
# one of its own, so neither a player's real settings nor an earlier run can change what a test sees.
export XDG_CONFIG_HOME="$root/build/test-config"
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$XDG_CONFIG_HOME"
ctest --output-on-failure -j "$(nproc)" "$@"
