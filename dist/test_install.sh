#!/usr/bin/env bash
# Installs a build into a scratch prefix (with a space in its path) and validates what the desktop
# reads: the menu entry with desktop-file-validate, the AppStream metainfo with appstreamcli, the
# manual page rendered by man, the icons' sizes, and that they all name the same installed game.
# usage: test_install.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/../tools/launcher/installscratch.sh"
app=org.dorvel.Dorvel
desktop="$prefix/share/applications/$app.desktop"
metainfo="$prefix/share/metainfo/$app.metainfo.xml"
manpage="$prefix/share/man/man6/dorvel.6"
for f in "$desktop" "$metainfo" "$manpage"; do
    [ -f "$f" ] || fail "${f#"$prefix/"} not installed"
done

# The menu entry: valid, a game, and starting the installed launcher.
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then :; else fail "desktop-file-validate: $out"; fi
grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry: categories are not Game;ArcadeGame;"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# The prefix holds a space, so the path is quoted; the string level doubles no backslash here.
[ "$exec_line" = "\"$prefix/bin/dorvel\"" ] || fail "desktop entry: Exec=$exec_line does not start $prefix/bin/dorvel"
[ -x "$prefix/bin/dorvel" ] || fail "the launcher the entry starts is not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")

# Icons at every size, each a PNG of exactly that size, under the name the entry gives.
pngsize() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 32 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    if [ ! -f "$png" ]; then fail "icon ${size}x${size} missing"; continue; fi
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon $size is no PNG"
    [ "$(pngsize "$png")" = "${size}x${size}" ] || fail "icon $size is $(pngsize "$png")"
done

# The metainfo: valid without the network, and naming this entry and this version.
appstreamcli validate --no-net "$metainfo" >"$scratch/as.txt" 2>&1 || fail "appstreamcli validate: $(cat "$scratch/as.txt")"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $app.desktop"
for want in '<control>keyboard</control>' '<control>pointing</control>' '<control>gamepad</control>' \
            'content_rating type="oars-1.1"' '/title.png</image>' '/level.png</image>'; do
    grep -qF "$want" "$metainfo" || fail "metainfo lacks $want"
done
version=$("$prefix/bin/dorvel" --version) || fail "dorvel --version through the launcher failed"
grep -qF "<release version=\"${version#dorvel }\"" "$metainfo" || fail "metainfo has no release for '$version'"

# The manual page renders and lists every option of --help, the controls and the files.
MANWIDTH=100 man -l "$manpage" >"$scratch/man.txt" 2>"$scratch/man.err" || fail "man -l: $(cat "$scratch/man.err")"
[ -s "$scratch/man.err" ] && fail "man -l complained: $(cat "$scratch/man.err")"
grep -q '^DORVEL(6)' "$scratch/man.txt" || fail "manual page is not dorvel(6)"
for section in SYNOPSIS OPTIONS CONTROLS FILES; do
    grep -qx "$section" "$scratch/man.txt" || fail "manual page has no $section section"
done
"$prefix/bin/dorvel" --help | grep -o -- '--[a-z-]*' | sort -u | while read -r option; do
    grep -qF -- "$option" "$scratch/man.txt" || { echo "FAIL: manual page does not list $option" >&2; exit 1; }
done || failures=$((failures + 1))
for word in 'Alt+Enter' 'dorvel.ini' 'gamepad' 'Dorvel.stf'; do
    grep -qF -- "$word" "$scratch/man.txt" || fail "manual page does not mention $word"
done

# Asking the installed launcher for help makes no folder and starts nothing.
HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" "$prefix/bin/dorvel" --help >/dev/null || fail "launcher --help failed"
[ ! -e "$scratch/data/dorvel" ] || fail "launcher --help made the game's folder"

[ "$failures" = 0 ] && echo "install tree: all checks passed"
exit $((failures > 0))
