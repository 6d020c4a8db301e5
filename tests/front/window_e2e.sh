#!/usr/bin/env bash
# The game in a real window under Xvfb: accept consent, tap, open and close the upgrade menu,
# take a picture, quit with Escape and the quit card's button; then the saved game holds the
# repetitions.
set -u
bin="$1"
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run and xdotool are needed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export IRONTAP_E2E_BIN="$bin" IRONTAP_E2E_DIR="$work"
export IRONTAP_E2E_PNG="$(dirname "$0")/png.py" IRONTAP_WINDOW_LIB="$(cd "$(dirname "$0")" && pwd)/window_session.sh"
xvfb-run -a -s "-screen 0 1080x1920x24" bash -c '
set -u
. "$IRONTAP_WINDOW_LIB"
start_window "$IRONTAP_E2E_BIN" "$IRONTAP_E2E_DIR"
# The click goes once the dialog is drawn, not after a guess at how long that takes: F12 takes a
# picture of the frame just drawn, and the picture shows the button.
drawn=no
for i in $(seq 1 200); do
  xdotool key --window "$win" F12
  sleep 0.1
  for shot in "$IRONTAP_E2E_DIR"/data/screenshot-*.png; do
    [ -f "$shot" ] && python3 "$IRONTAP_E2E_PNG" "$shot" && drawn=yes
  done
  rm -f "$IRONTAP_E2E_DIR"/data/screenshot-*.png
  [ $drawn = yes ] && break
done
[ $drawn = yes ] || { echo "the consent dialog was never drawn"; kill $pid; exit 1; }
click 270 690                       # accept
sleep 1.6
for i in $(seq 1 20); do click 60 500; sleep 0.3; done
xdotool key --window "$win" F12     # a picture of the screen with the HUD
sleep 0.5
click 97 825                        # upgrade menu
sleep 0.4
click 485 140                       # its close button
sleep 0.4
quit_window
'
rc=$?
[ $rc -eq 0 ] || { echo "the window run failed ($rc)"; cat "$work/out.log"; exit 1; }
# With no sound card the start says nothing of the sound library's own (ALSA wrote eight lines).
if grep -q "^ALSA lib" "$work/out.log"; then echo "the sound library wrote to the terminal:"; cat "$work/out.log"; exit 1; fi
/usr/bin/env python3 - "$work/data" "$(dirname "$0")" <<'PY'
import json, sys, glob
sys.path.insert(0, sys.argv[2])
from png import read_png

def luma(img, fx0, fy0, fx1, fy1):
    w, h, ch, rows = img
    total, n = 0.0, 0
    for y in range(int(fy0 * h), int(fy1 * h)):
        for x in range(int(fx0 * w), int(fx1 * w)):
            r, g, b = rows[y][x * ch:x * ch + 3]
            total += 0.2126 * r + 0.7152 * g + 0.0722 * b
            n += 1
    return total / n

d = sys.argv[1]
save = json.load(open(d + "/save.json"))
gm = save["components"]["game_manager"]
prefs = json.load(open(d + "/prefs.json"))
assert prefs.get("GDPR") == 1, "consent not stored"
assert gm["reps_count"] > 0 or gm["current_level"] > 0, "no repetitions saved: %r" % gm
shots = glob.glob(d + "/screenshot-*.png")
assert shots, "no picture was taken"
img = read_png(shots[0])
sky = luma(img, 0.25, 0.115, 0.75, 0.135)     # just below the top bar, between its corner buttons
level_bar = luma(img, 0.06, 0.066, 0.34, 0.08)
cash = luma(img, 0.40, 0.04, 0.58, 0.075)
assert abs(level_bar - sky) > 12, "the level bar is not drawn (%.1f vs sky %.1f)" % (level_bar, sky)
assert abs(cash - sky) > 12, "the cash counter is not drawn (%.1f vs sky %.1f)" % (cash, sky)
print("saved", gm["reps_count"], "repetitions; the HUD is on the picture", shots[0])
PY
