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
acc_user_setting cs_alarm_timeout 2

# The stored recorder again on its port, now raising its alarm of channels 1 and 2 on
# demand.
acc_restart_recorder "$DBTOOL" "$SIM" recorder2 "$SIM_PW" --alarm-channels 0x3

click() { acc_click "$MAIN" "$1" "$2"; }
# The event panel: its page buttons and its page.
PANEL_TOP="935 100 275 60"
PANEL_PAGE="935 165 275 570"

acc_start_client client "$CLIENT"
acc_login admin "$ADMIN_PW" client
# The recorder logged in: its live tab plays.
acc_wait_line client '.*STARTSTREAM' 30
acc_grab_styled window "$MAIN" "$ACC_OUT/live.png" "$ACCENT"

click 748 42                        # the alarm tab
acc_changes window "$MAIN" "$ACC_OUT/event-panel.png" $PANEL_TOP -- click 1160 53   # the event panel ("Logged as admin")
click 998 117                       # its EVENT STATISTICS page: the event table
acc_grab_styled window "$MAIN" "$ACC_OUT/alarm-tab-empty.png" "$ACCENT"

# The alarm tab's grid lies between the explorer and the event panel; with two
# channels it is 2x2, the first row holding them.
GRID_LEFT=240 GRID_TOP=120 TILE_W=290 TILE_H=290

# How the two alarm tiles of a grab look: "shown" when both show a picture (over 500
# colours), "empty" when neither does (under 500), else each one's count.
alarm_tiles() {
    local tile n shown=0 empty=0 counts=""
    for tile in 0 1; do
        n=$(acc_colours "$1" $((GRID_LEFT + tile * (TILE_W + 20))) $GRID_TOP $TILE_W 200)
        counts+="tile $tile $n colours; "
        [ "$n" -gt 500 ] && shown=$((shown + 1))
        [ "$n" -lt 500 ] && empty=$((empty + 1))
    done
    if [ $shown = 2 ]; then echo shown; elif [ $empty = 2 ]; then echo empty; else echo "$counts"; fi
}

# Each report of the alarm keeps its channels for the timeout (2 s): the picture is
# taken within it, before the end is reported. A loaded machine may take longer to show
# the pictures, and longer to grab and look at the screen, so the alarm is reported
# again each second, apart from the looks, until both tiles show a picture (60 s at most).
report_each_second() {
    local n
    for n in $(seq 60); do
        kill -USR1 "${ACC_PID_OF[recorder2]}" || return
        sleep 1
    done
}
reports() { grep -c 'quorel-recorder-sim: motion alarm raised' "$ACC_OUT/recorder2.log"; }
report_each_second &
REPORTER=$!
acc_wait_until 10 "the recorder did not raise its alarm" eval '[ "$(reports)" -ge 1 ]'
deadline=$((SECONDS + 60))
until acc_grab_window "$MAIN" "$ACC_OUT/alarm-raised.png" &&
      [ "$(alarm_tiles "$ACC_OUT/alarm-raised.png")" = shown ]; do
    [ $SECONDS -lt $deadline ] || acc_fail "the alarm tiles show no pictures: $(alarm_tiles "$ACC_OUT/alarm-raised.png")"
done
kill "$REPORTER" 2>/dev/null || true
wait "$REPORTER" 2>/dev/null || true
# The recorder takes a raise signalled before the end first, or with the same look.
kill -USR2 "${ACC_PID_OF[recorder2]}"
acc_wait_line recorder2 'quorel-recorder-sim: motion alarm ended' 10
raised=$(reports)
# Both events, with their channels' names: one of each for every report of the alarm,
# the last one too, though its end followed within milliseconds and had cleared the
# channels' motion before the client's window took the report.
# motion_events [CAMERA]: the client's motion events so far, all or one camera's.
motion_events() { grep -c "EVENTS: Motion${1:+: camera \"$1\" of \"Simulated recorder\"}" "$ACC_OUT/client.log"; }
events_complete() { [ "$(motion_events "Camera 01")" = $raised ] && [ "$(motion_events "Camera 02")" = $raised ]; }
deadline=$((SECONDS + 30))
until events_complete; do
    [ $SECONDS -lt $deadline ] ||
        acc_fail "$(motion_events "Camera 01") and $(motion_events "Camera 02") events of the two channels for $raised reports"
    sleep 0.3
done
[ "$(motion_events)" = $((2 * raised)) ] || acc_fail "$(motion_events) events for $raised reports of two channels"
EVENTS=$(motion_events)
# After the timeout (2 s from the last report; bounded at 30 s on a loaded machine).
deadline=$((SECONDS + 30))
until acc_grab_styled window "$MAIN" "$ACC_OUT/alarm-over.png" "$ACCENT" &&
      [ "$(alarm_tiles "$ACC_OUT/alarm-over.png")" = empty ]; do
    [ $SECONDS -lt $deadline ] || acc_fail "the alarm tab still shows a picture: $(alarm_tiles "$ACC_OUT/alarm-over.png")"
    sleep 0.5
done
[ "$(motion_events)" = "$EVENTS" ] || acc_fail "the end of the alarm made events"
click 998 117                       # EVENT STATISTICS: the table with its sort marks
acc_grab_settled window "$MAIN" "$ACC_OUT/events-table.png" $PANEL_PAGE
acc_changes window "$MAIN" "$ACC_OUT/events-shots.png" $PANEL_PAGE -- click 1122 117   # EVENT SHOTS: the list
acc_grab_styled window "$MAIN" "$ACC_OUT/events-list.png" "$ACCENT"
