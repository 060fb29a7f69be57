# Starting an X server for a test; sourced by the tests that show the game in a real window.
#
#   startxvfb <width>x<height> <log file>
# starts Xvfb on a display number that it picks itself (the first free one, so two tests or two
# builds on one machine never share a server), waits until it answers and sets `xdisplay` (":N")
# and `xpid`. Returns 1 when it did not start; the log says why.
startxvfb() {
  local geometry=$1 log=$2 numberfile
  xdisplay= xpid=
  numberfile=$(mktemp)
  /usr/bin/Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp 3>"$numberfile" >"$log" 2>&1 &
  xpid=$!
  # Xvfb writes the display number once it listens on it.
  for _ in $(seq 200); do
    [ -s "$numberfile" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$numberfile" ] && xdisplay=":$(tr -dc 0-9 <"$numberfile")"
  rm -f "$numberfile"
  [ -n "$xdisplay" ] || return 1
  for _ in $(seq 100); do
    DISPLAY=$xdisplay /usr/bin/xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
