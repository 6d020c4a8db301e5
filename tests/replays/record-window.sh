#!/usr/bin/env bash
# Plays the sessions kept in this folder in a real window under Xvfb, by pointer and key events at a
# player's uneven pace, and records each with --record. Run by hand when the layout moves (the
# presses are points of the window); the suite then replays them (replays_test.cpp).
#   tests/replays/record-window.sh build/irontap [SCENARIO...]
# Scenarios: first_ten_minutes challenge_won challenge_lost gold_rush quit_and_return (all if none).
# Each run is checked at once: its replay must match and its saved game must show what it played.
set -u
bin=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(first_ten_minutes challenge_won challenge_lost gold_rush quit_and_return)
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "xvfb-run and xdotool are needed"; exit 1; }

# Points of the 540 x 960 window, as drawn at 100 % text size.
play_scenario() {
  local name=$1 work=$2
  export IRONTAP_BIN="$bin" WORK="$work" SCENARIO="$name" IRONTAP_WINDOW_LIB="$here/../front/window_session.sh"
  xvfb-run -a -s "-screen 0 1080x1920x24" bash -c '
set -u
. "$IRONTAP_WINDOW_LIB"
start_window "$IRONTAP_BIN" "$WORK" --record "$WORK/session.jsonl"
# A thumb on the open screen, n taps with pauses that wander (seconds).
taps() {
  local n=$1 base=$2 i
  for i in $(seq 1 "$n"); do
    click $((40 + (i * 37) % 120)) $((470 + (i * 53) % 90))
    sleep "$(awk -v b="$base" -v i="$i" "BEGIN { printf \"%.3f\", b * (0.6 + (i * 7919 % 9) / 10.0) }")"
  done
}
sleep 2
case "$SCENARIO" in
  first_ten_minutes)
    click 270 690; sleep 1.5                       # consent
    end=$(( $(date +%s) + 570 ))
    while [ "$(date +%s)" -lt "$end" ]; do
      taps 60 0.18
      sleep 1.2                                    # a rest
      click 97 825; sleep 0.8                      # the upgrade menu
      click 435 261; sleep 0.4                     # power, if the cash is there
      click 435 356; sleep 0.4                     # stamina
      click 482 142; sleep 0.5                     # closed
      taps 25 0.35
    done
    quit_window keep ;;
  challenge_won)
    taps 12 0.3
    click 442 825; sleep 0.8                       # the challenge menu
    click 270 636; sleep 2.6                       # start: an ad comes first
    click 482 78; sleep 0.5                        # closed once it lets itself be: the challenge begins
    taps 140 0.09                                  # as fast as a thumb goes
    sleep 1
    click 270 515; sleep 6.5                       # double: the video runs its 5 s
    click 482 78; sleep 1                          # and is closed
    taps 10 0.3
    quit_window keep ;;
  challenge_lost)
    taps 8 0.3
    click 442 825; sleep 0.8
    click 270 636; sleep 2.6
    click 482 78; sleep 0.5
    taps 40 0.6                                    # too slow for ten in thirty seconds
    sleep 8
    click 270 515; sleep 1                         # OK
    taps 6 0.3
    quit_window keep ;;
  gold_rush)
    taps 6 0.3
    sleep 2                                        # the meter fills its last bit
    click 482 350; sleep 0.5                       # GOLD
    taps 120 0.11
    sleep 2
    taps 10 0.3
    quit_window keep ;;
  quit_and_return)
    sleep 1
    click 270 565; sleep 0.8                       # the welcome back
    taps 50 0.2
    sleep 3
    taps 20 0.25
    quit_window keep ;;
esac
'
}

fail=0
for name in "${scenarios[@]}"; do
  work=$(mktemp -d)
  mkdir -p "$work/data"
  case $name in
    first_ten_minutes) ;;
    challenge_won|challenge_lost) echo '{"GDPR":1}' > "$work/data/prefs.json" ;;
    gold_rush)
      echo '{"GDPR":1}' > "$work/data/prefs.json"
      echo '{"format":1,"components":{"game_manager":{"gold_counter":0.999,"current_cash":40},"hud_manager":{"did_tutorial":true}}}' > "$work/data/save.json" ;;
    quit_and_return)
      echo '{"GDPR":1}' > "$work/data/prefs.json"
      away=$(date -u -d '-150 min' +%Y-%m-%dT%H:%M:%S.000)
      echo '{"format":1,"components":{"game_manager":{"close_time":"'"$away"'","current_level":1.25,"current_cash":165,"challenges_completed":1,"gold_counter":0.134},"hud_manager":{"did_tutorial":true},"incremental_logic":{"lvl_power":2}}}' > "$work/data/save.json" ;;
    *) echo "no scenario $name"; exit 2 ;;
  esac
  echo "== $name"
  play_scenario "$name" "$work" || { echo "$name: the window run failed"; cat "$work/out.log"; fail=1; continue; }
  out=$("$bin" --headless --replay "$work/session.jsonl" --data-dir "$work/replayed" 2>&1)
  echo "$out"
  if [[ "$out" != "replay matches the recording ("* ]]; then fail=1; continue; fi
  python3 - "$work/replayed/save.json" "$name" <<'PY' || { fail=1; continue; }
import json, sys
c = json.load(open(sys.argv[1]))["components"]
gm, il = c["game_manager"], c["incremental_logic"]
name = sys.argv[2]
ok = {
    "first_ten_minutes": il["lvl_power"] >= 2 and gm["current_level"] >= 2,
    "challenge_won": gm["challenges_completed"] >= 1,
    "challenge_lost": gm["challenges_completed"] == 0,
    "gold_rush": gm["gold_counter"] < 0.5,
    "quit_and_return": gm["current_level"] > 1.25,
}[name]
print(name, "played as meant" if ok else "did NOT play as meant", {k: gm[k] for k in ("current_level", "current_cash", "challenges_completed", "gold_counter")}, "power", il["lvl_power"])
sys.exit(0 if ok else 1)
PY
  cp "$work/session.jsonl" "$here/window_$name.jsonl"
  rm -rf "$work"
done
exit $fail
