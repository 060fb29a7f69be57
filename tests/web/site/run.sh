#!/usr/bin/env bash
# Runs the web build's page smoke test (smoke.cjs) in Debian's headless chromium, driven by
# puppeteer-core from scripts/webdeps.sh's cache.
# Usage: run.sh SITE-DIR [SCREENSHOT.png]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 SITE-DIR [SCREENSHOT.png]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
modules=$("$here/../../../scripts/webdeps.sh" --browser | tail -n 1)
NODE_PATH="$modules" exec node "$here/smoke.cjs" "$@"
