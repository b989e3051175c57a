#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with one simulated recorder of
# four channels and admin's alarm timeout at 2 s: the alarm tab opened from the menu bar
# and the event panel from its button; a motion alarm raised at the recorder on two
# channels shows both live in the alarm tab's 2x2 grid and lists both events; after the
# timeout the alarm tab is empty and the events stay.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4
ADMIN_PW=Acc-admin-7
SIM_PW=Acc-rec-7
ACCENT=#1692e8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_events "$ADMIN_PW"
ADMIN_ID=$(acc_sql "$QUOREL_DB_NAME" "SELECT id FROM public.\"Users\" WHERE username = 'admin'")
acc_sql "$QUOREL_DB_NAME" "DELETE FROM public.\"Settings\" WHERE \"UserId\" = $ADMIN_ID AND \"Name\" = 'cs_alarm_timeout'"
acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"Settings\" (\"Name\", \"Value\", \"UserId\") VALUES ('cs_alarm_timeout', '2', $ADMIN_ID)"

# The stored recorder again on its port, now raising its alarm of channels 1 and 2 on
# demand.
acc_restart_recorder "$DBTOOL" "$SIM" recorder2 "$SIM_PW" --alarm-channels 0x3

wait_window() {
    local pattern=$1 deadline=$((SECONDS + ${2:-30}))
    while [ $SECONDS -lt $deadline ]; do
        WID=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
        [ -n "$WID" ] && return 0
        sleep 0.2
    done
    acc_fail "no window '$pattern'"
}
click() { acc_click "$MAIN" "$1" "$2"; sleep 0.6; }

acc_start client "$CLIENT"
wait_window '^Quorel Zovevaze Client$'
MAIN=$WID
wait_window '^Dialog$'
DLG=$WID
xdotool mousemove --window "$DLG" 384 115 click --repeat 3 1 && xdotool type --delay 20 admin
xdotool mousemove --window "$DLG" 384 160 click 1 && xdotool type --delay 20 "$ADMIN_PW"
xdotool key Return
acc_wait_gone '^Dialog$'
# The recorder logged in: its live tab plays.
acc_wait_line client '.*STARTSTREAM' 30
sleep 2
acc_grab_styled window "$MAIN" "$ACC_OUT/live.png" "$ACCENT"

click 748 42                        # the alarm tab
click 1160 53                       # the event panel ("Logged as admin")
sleep 1
click 998 117                       # its EVENT STATISTICS page: the event table
acc_grab_styled window "$MAIN" "$ACC_OUT/alarm-tab-empty.png" "$ACCENT"

# Colours in a rectangle of a picture.
colours() { python3 "$SRC/tests/gui/shell/png_region.py" "$@" || acc_fail "$1 unreadable"; }
# The alarm tab's grid lies between the explorer and the event panel; with two
# channels it is 2x2, the first row holding them.
GRID_LEFT=240 GRID_TOP=120 TILE_W=290 TILE_H=290

# Each report of the alarm keeps its channels for the timeout (2 s): the picture is
# taken within it, before the end is reported.
kill -USR1 "${ACC_PID_OF[recorder2]}"
acc_wait_line recorder2 'quorel-recorder-sim: motion alarm raised' 10
sleep 1.2
acc_grab_window "$MAIN" "$ACC_OUT/alarm-raised.png"
kill -USR2 "${ACC_PID_OF[recorder2]}"
acc_wait_line recorder2 'quorel-recorder-sim: motion alarm ended' 10
for tile in 0 1; do
    n=$(colours "$ACC_OUT/alarm-raised.png" $((GRID_LEFT + tile * (TILE_W + 20))) $GRID_TOP $TILE_W 200)
    [ "$n" -gt 500 ] || acc_fail "alarm tile $tile shows no picture ($n colours)"
done
# Both events, with their channels' names, once each.
for camera in "Camera 01" "Camera 02"; do
    [ "$(grep -c "EVENTS: Motion: camera \"$camera\" of \"Simulated recorder\"" "$ACC_OUT/client.log")" = 1 ] \
        || acc_fail "no single event of $camera"
done
sleep 4
acc_grab_styled window "$MAIN" "$ACC_OUT/alarm-over.png" "$ACCENT"
for tile in 0 1; do
    n=$(colours "$ACC_OUT/alarm-over.png" $((GRID_LEFT + tile * (TILE_W + 20))) $GRID_TOP $TILE_W 200)
    [ "$n" -lt 500 ] || acc_fail "the alarm tab still shows a picture ($n colours)"
done
[ "$(grep -c "EVENTS: Motion" "$ACC_OUT/client.log")" = 2 ] || acc_fail "the end of the alarm made events"
click 1122 117                      # EVENT SHOTS: the list
sleep 0.5
acc_grab_styled window "$MAIN" "$ACC_OUT/events-list.png" "$ACCENT"
