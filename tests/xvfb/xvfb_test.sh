#!/usr/bin/env bash
# The real game in a real X window: starts dorvel under Xvfb with openbox, drives it with xdotool
# through the title, the rider choice, the quit button and Esc, compares what the screen shows with
# the frames the headless harness renders for the same states, and checks the exit code.
#   xvfb_test.sh <dorvel> <shell_xvfb_reference> <game folder>
# Exit code 77 (skipped) only when Xvfb is not installed.
set -u
dorvel=$(realpath "$1")
reference=$(realpath "$2")
gamedir=$(realpath -m "$3")

[ -x /usr/bin/Xvfb ] || { echo "Xvfb is not installed: skipped"; exit 77; }
for tool in /usr/bin/openbox /usr/bin/xdotool /usr/bin/xprop /usr/bin/import /usr/bin/convert /usr/bin/compare; do
  [ -x "$tool" ] || { echo "missing $tool"; exit 1; }
done

work=$(mktemp -d /tmp/dorvel-xvfb-XXXXXX)
pids=()
cleanup() {
  # The game first, then the window manager, then the X server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[i]}
    kill "$p" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null
  done
  wait 2>/dev/null
  [ -n "${DORVEL_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# A display number nobody uses.
for n in $(seq 91 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "${display:-}" ] || fail "no free X display"
export DISPLAY=$display

/usr/bin/Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do /usr/bin/xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
/usr/bin/xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"
/usr/bin/openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# The game's window must be managed from its first map on: wait until the window manager has
# announced itself on the root window, however long a busy machine takes to start it.
for _ in $(seq 600); do
  /usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
/usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"

# The archives: the generated game folder when it exists, otherwise a stand-in.
mkdir -p "$work/game" "$work/ref"
if [ -f "$gamedir/Dorvel.stf" ]; then
  cp "$gamedir/Dorvel.stf" "$work/game/"
  [ -f "$gamedir/Extras.stf" ] && cp "$gamedir/Extras.stf" "$work/game/"
fi
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DISPLAY= "$reference" "$work/game" "$work/ref" || fail "reference frames"

# Each reference frame as the screen may show it: 640 × 480 scaled to the 1024 × 768 screen with
# sharp pixels (.png) or smoothed (-smooth.png); the presentation chooses by what the renderer can do.
for f in "$work"/ref/*.ppm; do
  /usr/bin/convert "$f" -filter point -resize 1024x768\! "${f%.ppm}.png" || fail "convert $f"
  /usr/bin/convert "$f" -filter point -resize 200% -filter Triangle -resize 1024x768\! "${f%.ppm}-smooth.png" \
    || fail "convert $f"
done

# Normalised RMSE between the screen and a reference (0 = same, 1 = opposite).
difference() {
  /usr/bin/compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}
tolerance=0.03
shot() { /usr/bin/import -silent -window root "$1" 2>/dev/null; }
# Waits until the screen matches one of the references; prints the best difference.
waitfor() {
  local what=$1; shift
  local deadline=$((SECONDS + 90)) best=1
  while [ $SECONDS -lt $deadline ]; do
    shot "$work/screen.png" || { sleep 0.1; continue; }
    for ref in "$@" "${@/%.png/-smooth.png}"; do
      d=$(difference "$work/screen.png" "$ref")
      [ -n "$d" ] || continue
      if awk -v d="$d" -v t="$tolerance" 'BEGIN { exit !(d < t) }'; then
        echo "$what on screen (difference $d)"
        cp "$work/screen.png" "$work/$what.png"
        return 0
      fi
      best=$(awk -v d="$d" -v b="$best" 'BEGIN { print (d < b ? d : b) }')
    done
    sleep 0.1
  done
  fail "$what never appeared (closest difference $best)"
}

# Xvfb has no GPU: its OpenGL is emulated and presents slowly, so the game gets SDL's software
# renderer here. No sound card either: the dummy audio driver.
( cd "$work/game" && SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software exec "$dorvel" ) >"$work/dorvel.log" 2>&1 &
game=$!
pids+=($game)

# A press and a release that both arrive within one frame are a lost click (the game sees the button
# up by the time it looks), and a frame may take long on a busy machine: every button and key is held
# until the screen shows that the game has acted on it, then let go.
waitfor title "$work/ref/title-a.png" "$work/ref/title-b.png"
/usr/bin/xdotool mousemove 800 80
/usr/bin/xdotool mousedown 1
waitfor choice "$work/ref/choice-a.png" "$work/ref/choice-b.png"
/usr/bin/xdotool mouseup 1
/usr/bin/xdotool mousemove 512 672
waitfor hover "$work/ref/hover-a.png" "$work/ref/hover-b.png"
/usr/bin/xdotool mousedown 1
waitfor quitscreen "$work/ref/quit.png"
/usr/bin/xdotool mouseup 1
/usr/bin/xdotool keydown Escape
for _ in $(seq 900); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
/usr/bin/xdotool keyup Escape
kill -0 "$game" 2>/dev/null && fail "the game did not end on Esc"
wait "$game"
code=$?
[ "$code" -eq 0 ] || { cat "$work/dorvel.log"; fail "exit code $code"; }
[ -e "$work/game/xjiodixdrjo.---" ] && fail "the music file was left behind"
echo "PASS: title, rider choice, quit button, quit confirmation and Esc in a real window; exit code 0"
exit 0
