# Sourced by the window scripts inside their Xvfb display: `start_window BIN DIR` starts the game on
# DIR/data recording into DIR/session.jsonl and finds its window ($pid, $win); `click X Y` presses
# the mouse at a point of the 540 x 960 window.
start_window() {
  "$1" --data-dir "$2/data" --record "$2/session.jsonl" > "$2/out.log" 2>&1 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --name "^irontap$" | head -n1)
  [ -n "$win" ] || { echo "no window"; kill $pid; exit 1; }
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
