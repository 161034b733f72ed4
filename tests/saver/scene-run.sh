#!/usr/bin/env bash
# The shipped scene, full screen under Wine, as a user sees it:
#   scene-run.sh PROGRAM MEMBERS OUTDIR
# Starts PROGRAM /s with a fixed camera-set seed and the audio library's call trace, takes a
# screenshot in the first camera set and one in the second, ends the program with a key
# press, then checks the pictures, the log and the trace. MEMBERS lists the archive's stored
# names (tools/qyxscene's members.txt). Exits non-zero, naming the check, on any failure.
set -uo pipefail
program=$1 members=$2 out=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "${QYX_WINE_HARNESS:-}" != 1 ]; then
  source "$here/../../scripts/wine-env.sh"
  qyx_wine_env || exit 1
fi
for f in "$program" "$members"; do
  [ -f "$f" ] || { echo "FAIL: missing $f"; exit 1; }
done
mkdir -p "$out"
rm -f "$out"/*.png "$out"/trace.txt "$out"/log.txt
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

log_dir=$(find "$WINEPREFIX/drive_c/users" -maxdepth 1 -mindepth 1 -type d ! -name Public -print -quit)
log="$log_dir/AppData/Roaming/VASMOREL Studio/QyxLog.txt"
rm -f "$log"

# The scene's clock starts with its first frame, whose sound cues are the first channel plays
# in the trace (written a line at a time): the shots are timed from there, however long the
# start took. Sets last 20 to 26 s: the first shot lies in the first set, the second in the
# next one.
first_shot=5 second_shot=31
VELLMORA_SET_SEED=7 VELLMORA_AUDIO_TRACE="$(winepath -w "$out/trace.txt")" wine "$program" /s &
saver=$!
started=0
for _ in $(seq 1 1200); do
  if grep -q '^BASS_ChannelPlay(' "$out/trace.txt" 2>/dev/null; then started=1; break; fi
  kill -0 "$saver" 2>/dev/null || break
  sleep 0.1
done
if [ $started = 1 ]; then
  sleep "$first_shot"
  import -window root "$out/set1.png"
  sleep $((second_shot - first_shot))
  import -window root "$out/set2.png"
else
  fail "the scene did not start playing within 120 s"
fi
xdotool key space
ended=0
for _ in $(seq 1 100); do
  if ! kill -0 "$saver" 2>/dev/null; then ended=1; break; fi
  sleep 0.1
done
if [ $ended = 0 ]; then
  fail "the program did not end on the key press"
  kill "$saver" 2>/dev/null
fi
wait "$saver" 2>/dev/null

# Pictures: mostly not the clear colour, different from each other, the clock in the
# bottom right-hand corner.
for shot in set1 set2; do
  [ -f "$out/$shot.png" ] || { fail "no screenshot $shot"; continue; }
  covered=$(convert "$out/$shot.png" -fuzz 1% -fill black -opaque black -fill white +opaque black \
            -colorspace gray -format '%[fx:mean]' info:)
  echo "$shot: $covered of the screen drawn"
  awk -v c="$covered" 'BEGIN { exit !(c > 0.6) }' || fail "$shot is mostly the clear colour ($covered)"
  read -r width height < <(identify -format '%w %h\n' "$out/$shot.png")
  clock=$(convert "$out/$shot.png" -crop "$((width * 45 / 100))x$((height * 10 / 100))+$((width * 55 / 100))+$((height * 90 / 100))" \
          -colorspace gray -threshold 75% -format '%[fx:mean]' info:)
  corner=$(convert "$out/$shot.png" -crop "$((width * 45 / 100))x$((height * 10 / 100))+0+$((height * 90 / 100))" \
           -colorspace gray -threshold 75% -format '%[fx:mean]' info:)
  echo "$shot: clock corner $clock bright, opposite corner $corner"
  awk -v a="$clock" -v b="$corner" 'BEGIN { exit !(a > 0.02 && b < 0.005) }' || fail "$shot has no clock in the bottom right"
done
if [ -f "$out/set1.png" ] && [ -f "$out/set2.png" ]; then
  difference=$(compare -metric RMSE "$out/set1.png" "$out/set2.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  echo "difference between the sets: $difference"
  awk -v d="$difference" 'BEGIN { exit !(d > 0.05) }' || fail "the two camera sets look alike ($difference)"
fi

# The log: nothing went wrong from the first line to the last; every picture loaded.
if [ -f "$log" ]; then
  iconv -f CP1251 -t UTF-8 "$log" | tr -d '\r' > "$out/log.txt"
  bad=$(grep -E '^(ERROR|WARNING)' "$out/log.txt")
  [ -z "$bad" ] || fail "the log has errors or warnings:"$'\n'"$bad"
  while IFS= read -r name; do
    case "$name" in
      Textures*) grep -qxF "INFO. Изображение [$name] загружено." "$out/log.txt" || fail "no load of $name in the log" ;;
    esac
  done < "$members"
else
  fail "no log at $log"
fi

# The trace: the music and the 3D effects made into streams, played, and the effects placed.
trace="$out/trace.txt"
if [ -f "$trace" ]; then
  tr -d '\r' < "$trace" > "$trace.unix" && mv "$trace.unix" "$trace"
  grep -c . "$trace" | sed 's/^/trace lines: /'
  sounds=$(grep -c '^Sounds' "$members")
  created=$(grep -E '^BASS_StreamCreateFile\(' "$trace" | grep -cvE '= 0( |$)')
  [ "$created" -ge "$sounds" ] || fail "$created streams made for $sounds sounds"
  music=$(grep -E '^BASS_StreamCreateFile\(1, ptr, 0, [0-9]+, 0\) = [1-9]' "$trace" | sed 's/.* = \([0-9]*\).*/\1/' | head -1)
  [ -n "$music" ] && grep -qE "^BASS_ChannelPlay\($music, [01]\) = 1" "$trace" || fail "the music was not started"
  placed=0
  for handle in $(grep -E '^BASS_StreamCreateFile\(1, ptr, 0, [0-9]+, 8\) = [1-9]' "$trace" | sed 's/.* = \([0-9]*\).*/\1/'); do
    if grep -qE "^BASS_ChannelSet3DPosition\($handle, \(-?[0-9]" "$trace" && grep -qE "^BASS_ChannelPlay\($handle, [01]\) = 1" "$trace"; then
      placed=$((placed + 1))
    fi
  done
  echo "3D effects started with positions: $placed"
  [ "$placed" -ge 2 ] || fail "only $placed 3D effects were started with positions"
else
  fail "no audio trace at $trace"
fi

[ $failures = 0 ] && echo "scene run: all checks passed"
exit $((failures > 0))
