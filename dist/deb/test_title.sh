#!/usr/bin/env bash
# Starts the game from the package unpacked into a scratch root, as a player would start it from
# any folder: `dorvel` on PATH, under Xvfb with no window manager. The title must show, drawn from
# the packaged archives (compared with frames the headless harness renders from them). F12 and
# Alt+Enter then write a screenshot and the settings: they and the game's own folder must land in
# the player's XDG folders, and nothing may be written into the package's files or into the folder
# the game was started from.
# usage: test_title.sh BUILD_DIR <shell_xvfb_reference> <shell_xvfb_screenwatch>
# Exit code 77 (skipped) only when Xvfb is not installed.
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
source "$src/tests/xvfb/xserver.sh"
build=${1:?usage: test_title.sh BUILD_DIR REFERENCE SCREENWATCH}
reference=$(realpath "${2:?}")
watch=$(realpath "${3:?}")
[ -x /usr/bin/Xvfb ] || { echo "Xvfb is not installed: skipped"; exit 77; }

scratch=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
stop() { echo "FAIL: $*" >&2; [ -f "$scratch/game.log" ] && { echo "--- game's output:"; cat "$scratch/game.log"; } >&2; exit 1; }

version=$(sed -n 's/^Version: //p' "$build/dist/deb/control")
deb=$build/dorvel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || stop "$deb was not built"
root=$scratch/root
dpkg-deb -x "$deb" "$root" || stop "dpkg-deb could not unpack $deb"
data=$root/usr/share/games/dorvel
[ -f "$data/Dorvel.stf" ] || stop "the package holds no Dorvel.stf"
snapshot() { (cd "$root" && find . -printf '%p %s %y\n' | sort); }
snapshot >"$scratch/root.before"

# The frames the title shows with these archives.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DISPLAY= "$reference" "$data" "$scratch/ref" >/dev/null \
    || stop "the reference frames could not be rendered"

startxvfb 1280x1024 "$scratch/xvfb.log"
xstarted=$?
pids+=("$xpid")
[ "$xstarted" = 0 ] || stop "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=$xdisplay

# A player's home of the test's own, and a folder to start from that has nothing to do with the game.
home=$scratch/home
mkdir -p "$home" "$scratch/elsewhere"
cd "$scratch/elsewhere"
unset DORVEL_HOME
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_PICTURES_DIR=$home/Pictures
PATH="$root/usr/games:$PATH" SDL_AUDIODRIVER=dummy dorvel >"$scratch/game.log" 2>&1 &
game=$!
pids+=("$game")

out=$("$watch" wait 60 --save "$scratch/title-failed.ppm" "$scratch/ref/title-a.ppm" "$scratch/ref/title-b.ppm") \
    || stop "the title did not appear within 60 s (closest match ${out#none })"
echo "the title shows"
sleep 0.4  # the fade-in ends a little after the picture matches
press() { /usr/bin/xdotool keydown "$1"; sleep 0.3; /usr/bin/xdotool keyup "$1"; }
press F12
press alt+Return
for _ in $(seq 100); do
    [ -f "$XDG_CONFIG_HOME/dorvel/dorvel.ini" ] && compgen -G "$XDG_PICTURES_DIR/Dorvel/dorvel-*.png" >/dev/null && break
    sleep 0.1
done
kill -TERM "$game"
for _ in $(seq 200); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && stop "the game did not end on SIGTERM"
wait "$game"
code=$?
[ "$code" = 0 ] || fail "the game ended with exit code $code: $(cat "$scratch/game.log")"

# What it wrote: in the player's folders only.
grep -qx 'display = window' "$XDG_CONFIG_HOME/dorvel/dorvel.ini" 2>/dev/null \
    || fail "Alt+Enter wrote no settings under XDG_CONFIG_HOME: $(cat "$scratch/game.log")"
compgen -G "$XDG_PICTURES_DIR/Dorvel/dorvel-*.png" >/dev/null \
    || fail "F12 saved no screenshot under XDG_PICTURES_DIR: $(cat "$scratch/game.log")"
for a in Dorvel.stf Extras.stf; do
    [ "$(readlink "$XDG_DATA_HOME/dorvel/$a")" = "$data/$a" ] \
        || fail "the game's folder does not link the packaged $a: $(ls -l "$XDG_DATA_HOME/dorvel" 2>&1)"
done
[ -z "$(ls -A "$scratch/elsewhere")" ] || fail "the game wrote into the folder it was started from: $(ls -A "$scratch/elsewhere")"
snapshot | diff "$scratch/root.before" - >"$scratch/root.diff" || fail "the game changed the package's files: $(cat "$scratch/root.diff")"

[ "$failures" = 0 ] && echo "packaged game: title shown, files only in the player's folders"
exit $((failures > 0))
