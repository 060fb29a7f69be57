#!/usr/bin/env bash
# webdeps.sh adds deb-src entries for the machine's Debian archive and nothing else: each case is an
# apt configuration folder and the entries `webdeps.sh --deb-src-for` must print for it.
# Usage: debsrc_test.sh WEBDEPS
set -uo pipefail
webdeps=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0 passed=0

expect() {  # name dir expected-output
  local got
  got=$("$webdeps" --deb-src-for "$2" 2>&1)
  if [ "$got" = "$3" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $1"; echo "--- wanted:"; echo "$3"; echo "--- got:"; echo "$got"
    failed=$((failed + 1))
  fi
}
apt() { rm -rf "$tmp/apt"; mkdir -p "$tmp/apt/sources.list.d"; echo "$tmp/apt"; }

# deb822, as Debian 12 installs it: the archive and its updates in one stanza, security in another,
# plus a third party's repository and a file that apt does not read.
d=$(apt)
cat > "$d/sources.list.d/debian.sources" <<'X'
Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
X
cat > "$d/sources.list.d/vendor.sources" <<'X'
Types: deb
URIs: https://deb.example.com/node_20.x
Suites: nodistro
Components: main
X
echo "deb http://mirror.example.org/debian bookworm main" > "$d/sources.list.d/old.list.disabled"
expect "deb822: the archive's stanza, not security's nor a vendor's" "$d" 'Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

# One-line format, a mirror with a trailing slash and options, and a commented-out line.
d=$(apt)
cat > "$d/sources.list" <<'X'
# deb http://old.example.org/debian buster main
deb http://ftp.de.debian.org/debian/ bookworm main contrib
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb http://security.debian.org/debian-security bookworm-security main
deb https://packages.example.com/apt cloud-sdk main
X
expect "one-line: the archive's lines with their key" "$d" 'Types: deb-src
URIs: http://ftp.de.debian.org/debian/
Suites: bookworm
Components: main contrib

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

# A machine that already has deb-src entries, in either format, gets none added.
d=$(apt)
printf 'Types: deb deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' > "$d/sources.list.d/debian.sources"
expect "deb822 with deb-src already" "$d" ''
d=$(apt)
printf 'deb http://deb.debian.org/debian bookworm main\ndeb-src http://deb.debian.org/debian bookworm main\n' > "$d/sources.list"
expect "one-line with deb-src already" "$d" ''

# No Debian archive at all: nothing to copy (webdeps.sh then stops with a message).
d=$(apt)
echo "deb https://packages.example.com/apt cloud-sdk main" > "$d/sources.list"
expect "no Debian archive" "$d" ''

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
