#!/usr/bin/env bash
# A window session under Xvfb, recorded with --record and driven by real pointer and key events at
# an uneven pace (consent, taps, the space key, a purchase in the upgrade menu opened and closed,
# "report a problem" in the settings panel, Escape and the quit card), then replayed headless with
# --replay: it matches, and the saved game the replay ends with is the window's, field by field;
# the report replays as it is, and matches too.
set -u
bin="$1"
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run and xdotool are needed"; exit 1; }
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export IRONTAP_E2E_BIN="$bin" IRONTAP_E2E_DIR="$work"
mkdir -p "$work/data"
# Cash enough for a purchase, from a saved game as an older version wrote it.
echo '{"format":1,"components":{"game_manager":{"current_cash":1000}}}' > "$work/data/save.json"
export IRONTAP_E2E_PNG="$(dirname "$0")/png.py" IRONTAP_WINDOW_LIB="$(cd "$(dirname "$0")" && pwd)/window_session.sh"
xvfb-run -a -s "-screen 0 1080x1920x24" bash -c '
set -u
. "$IRONTAP_WINDOW_LIB"
start_window "$IRONTAP_E2E_BIN" "$IRONTAP_E2E_DIR" --record "$IRONTAP_E2E_DIR/session.jsonl"
# Waits until F12s picture of the frame just drawn shows `what`.
wait_for() {
  for i in $(seq 1 200); do
    xdotool key --window "$win" F12
    sleep 0.1
    for shot in "$IRONTAP_E2E_DIR"/data/screenshot-*.png; do
      [ -f "$shot" ] && python3 "$IRONTAP_E2E_PNG" "$shot" "$1" && { rm -f "$IRONTAP_E2E_DIR"/data/screenshot-*.png; return 0; }
    done
    rm -f "$IRONTAP_E2E_DIR"/data/screenshot-*.png
  done
  echo "never drawn: $1"; kill $pid; exit 1
}
wait_for consent
click 270 690
wait_for hud
for pause in 0.05 0.3 0.1 0.02 0.45 0.15 0.08 0.25 0.03 0.2 0.12 0.06; do click 60 500; sleep $pause; done
for pause in 0.1 0.3 0.05; do xdotool key --window "$win" space; sleep $pause; done
click 97 825                        # the upgrade menu
wait_for menu
click 435 287                       # buy the first upgrade, below where the toast rests
sleep 0.3
click 485 140                       # close the menu
sleep 0.2
for i in 1 2 3 4 5; do click 60 500; sleep 0.0$i; done
click 65 145                        # settings
wait_for settings
click 425 770                       # report a problem
quit_window
'
rc=$?
[ $rc -eq 0 ] || { echo "the window run failed ($rc)"; cat "$work/out.log"; exit 1; }
out=$("$bin" --headless --replay "$work/session.jsonl" --data-dir "$work/replayed" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 0 ] && [[ "$out" == "replay matches the recording ("*" frames)" ]] || { echo "the replay did not match ($rc)"; exit 1; }
reports=("$work"/data/reports/report-*.jsonl)
[ ${#reports[@]} -eq 1 ] && [ -f "${reports[0]}" ] || { echo "no report was written"; exit 1; }
out=$("$bin" --headless --replay "${reports[0]}" 2>&1)
rc=$?
echo "the report: $out"
[ $rc -eq 0 ] && [[ "$out" == "replay matches the recording ("*" frames)" ]] || { echo "the report did not replay ($rc)"; exit 1; }
python3 - "$work" <<'PY'
import json, sys
d = sys.argv[1]
window = json.load(open(d + "/data/save.json"))
replayed = json.load(open(d + "/replayed/save.json"))
differ = []
def walk(a, b, path):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            walk(a.get(k), b.get(k), path + "/" + k)
    elif a != b:
        differ.append("%s: window %r, replay %r" % (path, a, b))
walk(window, replayed, "")
assert not differ, "\n".join(differ)
il = window["components"]["incremental_logic"]
gm = window["components"]["game_manager"]
assert il["lvl_power"] >= 2, "no purchase was made: %r" % il
assert gm["reps_count"] > 0, "no repetition: %r" % gm
lines = open(d + "/session.jsonl").read().splitlines()
kinds = {json.loads(l).get("action") for l in lines[1:]}
assert {"down", "up", "key", "toast"} <= kinds, kinds  # Space is a key (a focused button, else a tap); the quit button quits: no quit line
print("the replay ended with the window's saved game; power level", il["lvl_power"], "reps", gm["reps_count"])
PY
