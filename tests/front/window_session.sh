# Sourced by the window scripts inside their Xvfb display: `start_window BIN DIR [ARG...]` starts
# the game on DIR/data (its output in DIR/out.log) and finds its window ($pid, $win); `click X Y`
# presses the mouse at a point of the 540 x 960 window; `quit_window` asks with Escape, presses the
# quit card's "quit" and waits for the game to end (it fails the script if the game does not).
start_window() {
  local bin=$1 dir=$2
  shift 2
  "$bin" --data-dir "$dir/data" "$@" > "$dir/out.log" 2>&1 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --name "^irontap$" | head -n1)
  [ -n "$win" ] || { echo "no window"; kill $pid; exit 1; }
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
quit_window() {
  xdotool key --window "$win" Escape  # asks first
  sleep 0.5
  click 385 515                       # "quit"
  for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    [ -n "${1:-}" ] && { xdotool key --window "$win" F12; sleep 0.5; }  # what it showed, for $1 to keep
    echo "irontap did not quit on Escape and quit"; kill $pid; exit 1
  fi
  wait $pid
}
