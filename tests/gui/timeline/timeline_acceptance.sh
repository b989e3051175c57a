#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with a simulated recorder of
# four channels and a week of records, as ./run.sh sets them up: the stored tab turned
# to playback fills the timeline with the records' colours, a wheel notch zooms in, a
# click into the timeline shows the pictures at that second and the play button plays from
# there, the calendar marks the recorded days, and
# the export tab's markers select a range.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 REGION=$5
ADMIN_PW=Acc-admin-8
ACCENT=#1692e8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_timeline "$ADMIN_PW"

click() { acc_main_window; acc_click "$MAIN" "$1" "$2"; }
grab() { acc_main_window; acc_grab_window "$MAIN" "$ACC_OUT/$1.png"; }

acc_start_client client "$CLIENT"
acc_login admin "$ADMIN_PW" client
acc_grab_styled window "$MAIN" "$ACC_OUT/live.png" "$ACCENT"

# The timeline's record lines in the window's grab.
STRIP="440 660 775 80"
# The calendar's time field, which follows the cursor.
POSITION="8 583 105 18"
RECORD=#78cb54

# The stored tab to playback: the timeline fills with the day's records.
click 266 44
deadline=$((SECONDS + 30))
until grab playback && "$REGION" colour "$ACC_OUT/playback.png" $STRIP "$RECORD" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || acc_fail "no records in the timeline"
    sleep 1
done
# Yesterday (today on the first of a month) from the calendar, whose recorded days are white.
DAY=$(date +%-d)
[ "$DAY" -gt 1 ] && DAY=$((DAY - 1))
acc_calendar_cell "$DAY"
click "$CELL_X" "$CELL_Y"
# The day's records in place of today's.
day_shown() {
    { [ "$DAY" = "$(date +%-d)" ] || "$REGION" changed "$ACC_OUT/playback.png" "$ACC_OUT/day.png" $STRIP; } &&
        "$REGION" colour "$ACC_OUT/day.png" $STRIP "$RECORD"
}
acc_main_until_shown day day_shown || acc_fail "the calendar's day shows no records"
acc_grab_settled window "$MAIN" "$ACC_OUT/day.png" $STRIP
"$REGION" colour "$ACC_OUT/day.png" $STRIP "$RECORD" || acc_fail "the calendar's day shows no records"
"$REGION" colour "$ACC_OUT/day.png" 5 640 220 75 "#ffffff" "#808080" || acc_fail "the calendar marks no recorded day"
# Two wheel notches over the timeline zoom in around the mouse.
notch() { acc_main_window; xdotool mousemove --window "$MAIN" 800 700 click 4; }
acc_changes window "$MAIN" "$ACC_OUT/zoomed-once.png" $STRIP -- notch
acc_changes window "$MAIN" "$ACC_OUT/zoomed.png" $STRIP -- notch
"$REGION" changed "$ACC_OUT/day.png" "$ACC_OUT/zoomed.png" $STRIP || acc_fail "the wheel did not zoom"
# A click into the timeline moves the cursor there and plays from it.
click 900 700
# Paused, every tile shows the picture at the cursor's second (its burned-in time and
# the overlay's) in place of the one before.
TILES="285 110 380 205  781 110 380 205  285 327 380 205  781 327 380 205"
TILE_TIMES="285 125 380 35  781 125 380 35  285 342 380 35  781 342 380 35"
OVERLAY="240 292 165 24"
# A time changes in a few digits only: the field's "23:54:59" to "13:50:49" is 149 pixels,
# the overlay's 165.
at_cursor() {
    "$REGION" changed --pixels 20 "$ACC_OUT/zoomed.png" "$ACC_OUT/cursor.png" $POSITION &&
        "$REGION" playing "$ACC_OUT/cursor.png" $TILES &&
        "$REGION" changed --pixels 20 "$ACC_OUT/zoomed.png" "$ACC_OUT/cursor.png" $TILE_TIMES $OVERLAY
}
acc_main_until_shown cursor at_cursor >/dev/null
"$REGION" changed --pixels 20 "$ACC_OUT/zoomed.png" "$ACC_OUT/cursor.png" $POSITION ||
    acc_fail "the cursor's time did not change"
"$REGION" playing "$ACC_OUT/cursor.png" $TILES || acc_fail "a tile shows no picture at the cursor"
"$REGION" changed --pixels 20 "$ACC_OUT/zoomed.png" "$ACC_OUT/cursor.png" $TILE_TIMES $OVERLAY ||
    acc_fail "the tiles did not move to the cursor's second"
# The control bar's play button plays from there: the pictures, their overlay time and
# the cursor's time move on together.
click 383 595
# Playing: the cursor's time moves on, and a second later (at least) again.
acc_main_until_shown playing "$REGION" changed --pixels 20 "$ACC_OUT/cursor.png" "$ACC_OUT/playing.png" $POSITION >/dev/null ||
    acc_fail "the cursor's time does not move"
played() {
    "$REGION" playing "$ACC_OUT/played.png" $TILES &&
        "$REGION" changed "$ACC_OUT/playing.png" "$ACC_OUT/played.png" $TILE_TIMES &&
        "$REGION" changed --pixels 20 "$ACC_OUT/playing.png" "$ACC_OUT/played.png" $OVERLAY $POSITION
}
acc_main_until_shown played played >/dev/null
"$REGION" playing "$ACC_OUT/played.png" $TILES || acc_fail "a tile shows no picture while playing"
"$REGION" changed "$ACC_OUT/playing.png" "$ACC_OUT/played.png" $TILE_TIMES || acc_fail "the pictures stand still"
# A second's step changes a few digits only.
"$REGION" changed --pixels 20 "$ACC_OUT/playing.png" "$ACC_OUT/played.png" $OVERLAY $POSITION ||
    acc_fail "the overlay's or the cursor's time does not follow the playback"
# The export tab: its markers select a range of the timeline.
click 369 44
selection() {
    "$REGION" changed "$ACC_OUT/cursor.png" "$ACC_OUT/selection.png" $STRIP &&
        "$REGION" playing "$ACC_OUT/selection.png" 580 135 290 200 &&
        "$REGION" changed "$ACC_OUT/played.png" "$ACC_OUT/selection.png" 240 345 170 22
}
acc_main_until_shown selection selection >/dev/null
"$REGION" changed "$ACC_OUT/cursor.png" "$ACC_OUT/selection.png" $STRIP || acc_fail "the export tab shows no selection"
# Its preview tile shows the picture at the cursor, not "SYNCING..." over an old one.
"$REGION" playing "$ACC_OUT/selection.png" 580 135 290 200 || acc_fail "the export preview shows no picture"
"$REGION" changed "$ACC_OUT/played.png" "$ACC_OUT/selection.png" 240 345 170 22 ||
    acc_fail "the export preview's overlay shows no time"
