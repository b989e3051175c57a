#!/usr/bin/env bash
# Under Xvfb, the real quorel-client with a simulated recorder of four channels and a
# week of records: yesterday, chosen in the calendar, played at x16 from five minutes
# before its end. At 23:59:59
# the pictures stop, and so does playback: the play button shows paused again, the
# cursor's time stands, the recorder is no longer asked for data many times a second
# and the client's log no longer grows by kilobytes a second.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 REGION=$5
ADMIN_PW=Acc-admin-8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_dayend "$ADMIN_PW"

click() { acc_main_window; acc_click "$MAIN" "$1" "$2"; }
grab() { acc_main_window; acc_grab_window "$MAIN" "$ACC_OUT/$1.png"; }

acc_start_client client "$CLIENT"
acc_login admin "$ADMIN_PW" client

STRIP="440 660 775 80"
RECORD=#78cb54
# The calendar's time field, which follows the cursor, and the control bar's play
# button, speed slider and speed.
POSITION="8 583 105 18"
PLAY_X=383 PLAY_Y=595
PLAY_BUTTON="332 586 102 16"
SPEED_HANDLE_X=263 SPEED_HANDLE_Y=628
SPEED_LABEL="240 584 60 18"
TILES="285 110 380 205  781 110 380 205  285 327 380 205  781 327 380 205"

# The stored tab to playback: the timeline fills with the day's records.
click 266 44
acc_wait_until 30 "no records in the timeline" \
    eval 'grab playback && "$REGION" colour "$ACC_OUT/playback.png" $STRIP "$RECORD" 2>/dev/null'
# Yesterday from the calendar (on the first of a month the calendar shows the month
# before only on demand: the run then plays the day before today's records instead).
DAY=$(date +%-d)
[ "$DAY" -gt 1 ] || { echo "SKIP: yesterday lies in the month before" >&2; exit 77; }
DAY=$((DAY - 1))
acc_calendar_cell "$DAY"
click "$CELL_X" "$CELL_Y"
day_shown() {
    "$REGION" changed "$ACC_OUT/playback.png" "$ACC_OUT/day.png" $STRIP &&
        "$REGION" colour "$ACC_OUT/day.png" $STRIP "$RECORD"
}
acc_main_until_shown day day_shown || acc_fail "the calendar's day shows no records"
acc_grab_settled window "$MAIN" "$ACC_OUT/day.png" $STRIP

# Choosing the day put the cursor and the pictures five minutes before its last record.
at_cursor() { "$REGION" playing "$ACC_OUT/start.png" $TILES; }
acc_main_until_shown start at_cursor >/dev/null || acc_fail "no pictures at the cursor"
acc_grab_settled window "$MAIN" "$ACC_OUT/start.png" $POSITION $PLAY_BUTTON

# x16: the speed slider's handle, then its end.
click "$SPEED_HANDLE_X" "$SPEED_HANDLE_Y"
acc_key "$MAIN" End
acc_grab_changed window "$MAIN" "$ACC_OUT/start.png" "$ACC_OUT/speed.png" $SPEED_LABEL 20
acc_grab_settled window "$MAIN" "$ACC_OUT/speed.png" $SPEED_LABEL
# Play: the button turns and the cursor's time runs.
click "$PLAY_X" "$PLAY_Y"
# The pointer off the controls: the button is to look as it did before, unhovered.
xdotool mousemove --window "$MAIN" 700 75
playing() {
    "$REGION" changed --pixels 20 "$ACC_OUT/start.png" "$ACC_OUT/playing.png" $PLAY_BUTTON &&
        "$REGION" changed --pixels 20 "$ACC_OUT/start.png" "$ACC_OUT/playing.png" $POSITION
}
acc_main_until_shown playing playing >/dev/null || acc_fail "playback did not start"

# At x16 the five minutes take about twenty seconds: then the button shows paused
# again (as it did before play) and the cursor's time stands.
ended() {
    ! "$REGION" changed --pixels 1 "$ACC_OUT/start.png" "$ACC_OUT/ended.png" $PLAY_BUTTON
}
acc_main_window
acc_grab_until window "$MAIN" "$ACC_OUT/ended.png" 90 ended ||
    acc_fail "the play button still shows playing after the day's end"
acc_grab_settled window "$MAIN" "$ACC_OUT/ended.png" $POSITION $TILES

# From now on, over ten seconds at least: the recorder's data requests (the simulator
# tells their total at most once a second) and the client's log file.
LOG_FILE=$(find "$ACC_OUT/config" -name '*.log' ! -name '*.stderr.log' -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2)
[ -n "$LOG_FILE" ] || acc_fail "the client writes no log file"
grep -q "Playback reached the end of the records of" "$LOG_FILE" || acc_fail "the client did not log the end of playback"
requests() { grep -o 'record data requests=[0-9]*' "$ACC_OUT/recorder.log" | tail -1 | sed 's/.*=//'; }
REQ0=$(requests) SIZE0=$(stat -c %s "$LOG_FILE") T0=$(date +%s%N)
ten_seconds() { [ $(($(date +%s%N) - T0)) -ge 10000000000 ]; }
acc_wait_until 60 "the clock does not move" ten_seconds
REQ1=$(requests) SIZE1=$(stat -c %s "$LOG_FILE") T1=$(date +%s%N)
read -r REQ_RATE LOG_RATE SECS < <(awk -v r="$((${REQ1:-0} - ${REQ0:-0}))" -v b="$((SIZE1 - SIZE0))" \
    -v ns="$((T1 - T0))" 'BEGIN { s = ns / 1e9; printf "%.2f %d %.1f\n", r / s, b / s, s }')
echo "after the day's end: $REQ_RATE record data requests/s, the log grows by $LOG_RATE bytes/s over $SECS s"
awk -v r="$REQ_RATE" 'BEGIN { exit !(r < 1) }' || acc_fail "the recorder is still asked for data $REQ_RATE times a second"
[ "$LOG_RATE" -lt 1024 ] || acc_fail "the client's log grows by $LOG_RATE bytes a second"
grab after
# The button still shows paused and the cursor stands where the day ended.
! "$REGION" changed --pixels 1 "$ACC_OUT/start.png" "$ACC_OUT/after.png" $PLAY_BUTTON ||
    acc_fail "the play button changed after the day's end"
! "$REGION" changed --pixels 1 "$ACC_OUT/ended.png" "$ACC_OUT/after.png" $POSITION ||
    acc_fail "the cursor's time moved after the day's end"
