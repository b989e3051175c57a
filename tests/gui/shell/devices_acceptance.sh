#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with the stored simulated
# recorder and three more: "Manage device connections" from the application menu; one
# recorder added through "Add Manually"; "SEARCH" finds the other two, one is ticked,
# its password typed and added; the table shows both "online" and the explorer both
# logged in with their channels; the stored passwords are encrypted; one recorder is
# deleted and is gone from the explorer and the database.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4
ADMIN_PW=Acc-admin-7
ACCENT=#1692e8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_devices "$ADMIN_PW"

# Three more recorders, each with its own name, MAC and password.
start_recorder() {
    acc_start_recorder "$SIM" "$1" "$3" --channels "$4" --name "$2" --mac "$5"
    eval "${1}_PORT=$ACC_PORT"
}
# Every recorder on this machine answers the search, other runs' too: the yard's name is
# this run's own, and sorts before a plain "Yard NVR". Another run of this script has a
# yard of its own, which may sort before this one: one such run at a time.
acc_machine_lock device-search 600
YARD="Yard NVR $ACC_TAG"
start_recorder gate "Gate NVR" Gate-pw-1 2 00-23-63-5A-00-11
start_recorder yard "$YARD" Yard-pw-2 3 00-23-63-5A-00-12
start_recorder dock "Dock NVR" Dock-pw-3 1 00-23-63-5A-00-13

click() { acc_click "$@"; }
# A window's picture changes in a rectangle, by at least PIXELS, after an action, and
# settles: changes WINDOW X Y W H PIXELS -- command...
changes() {
    local window=$1 x=$2 y=$3 w=$4 h=$5 least=$6
    shift 7
    acc_grab_window "$window" "$ACC_OUT/changes-before.png"
    "$@"
    acc_grab_changed window "$window" "$ACC_OUT/changes-before.png" "$ACC_OUT/changes.png" $x $y $w $h $least
    acc_grab_settled window "$window" "$ACC_OUT/changes.png"
}
# A table sorted the other way round by its header: sort_by WINDOW X Y WIDTH. The
# header's sort mark turns; the second click lands a little aside, or it would be the
# second half of a double click.
sort_by() {
    changes "$1" 0 $(($3 - 10)) "$4" 20 5 -- click "$1" "$2" "$3"
    changes "$1" 0 $(($3 - 10)) "$4" 20 5 -- click "$1" $(($2 + 20)) "$3"
}
stored() { [ -n "$(acc_sql "$QUOREL_DB_NAME" "SELECT id FROM public.\"Devices\" WHERE name = '$1'")" ]; }
logged_in() { grep -q "tcp://127.0.0.1:$1: RSNetMsgLoginSuccess" "$ACC_OUT/client.log"; }

acc_start_client client "$CLIENT"
acc_login admin "$ADMIN_PW" client
acc_wait_line client '.*STARTSTREAM' 30

# The application menu: Setup, then "Manage device connections".
acc_open_setup_menu
click "$MAIN" 359 199
acc_wait_dialog 820
DEVICES=$DIALOG
acc_grab_styled screen - "$ACC_OUT/connections.png" "$ACCENT"

# "Add Manually": the form for the gate recorder.
click "$DEVICES" 283 181
acc_wait_dialog 252
FORM=$DIALOG
acc_type_at "$FORM" 160 102 "Gate NVR"
acc_type_at "$FORM" 160 134 127.0.0.1
acc_type_at "$FORM" 160 168 "$gate_PORT"
acc_type_at "$FORM" 160 201 admin
acc_type_at "$FORM" 160 234 Gate-pw-1
acc_grab_settled window "$FORM" "$ACC_OUT/form.png"
acc_grab_screen "$ACC_OUT/form-new.png"
click "$FORM" 68 285                # Add: validated with the recorder, then stored
acc_wait_window_gone "$FORM"
acc_wait_until 30 "the gate recorder was not stored" stored "Gate NVR"
acc_wait_until 30 "the gate recorder is not logged in" logged_in "$gate_PORT"
acc_grab_settled window "$DEVICES" "$ACC_OUT/devices.png"
acc_grab_screen "$ACC_OUT/connections-gate.png"

# "SEARCH": the dialog searches at once. Sorted by "Device" descending, the yard
# recorder comes first (other recorders on this machine may answer too); it is ticked
# and given its password.
searches=$(acc_log_count client '~RSNetSearchDev')
click "$DEVICES" 157 181
acc_wait_dialog 1000
SEARCH=$DIALOG
acc_wait_more_lines client '~RSNetSearchDev' "$searches"
acc_grab_settled window "$SEARCH" "$ACC_OUT/search-dialog.png"
acc_grab_screen "$ACC_OUT/search.png"
eval "$(xdotool getwindowgeometry --shell "$SEARCH")"
SEARCH_BUTTONS_Y=$((HEIGHT - 23))
sort_by "$SEARCH" 137 50 "$WIDTH"
click "$SEARCH" 13 81               # its "Select" box
# The password cell's editor opens.
changes "$SEARCH" 680 66 95 30 20 -- xdotool mousemove --window "$SEARCH" 723 81 click --repeat 2 --delay 80 1
xdotool key ctrl+a
xdotool type --delay 30 Yard-pw-2
changes "$SEARCH" 680 66 95 30 20 -- xdotool key Tab
acc_grab_screen "$ACC_OUT/search-ticked.png"
click "$SEARCH" 500 "$SEARCH_BUTTONS_Y"   # Add Selected devices
acc_wait_window_gone "$SEARCH"
# Both new recorders online in the table.
acc_wait_until 30 "the yard recorder was not stored" stored "$YARD"
! stored "Dock NVR" || acc_fail "the unticked dock recorder was stored"
acc_wait_until 30 "the yard recorder is not logged in" logged_in "$yard_PORT"
acc_grab_settled window "$DEVICES" "$ACC_OUT/devices.png"
acc_grab_screen "$ACC_OUT/connections-added.png"
click "$DEVICES" 661 181            # Close
acc_wait_window_gone "$DEVICES"

# The explorer: both recorders with their channels (Gate NVR first, Simulated
# recorder, the yard; the gate's two channels and the yard's three opened).
EXPLORER="0 105 220 300"
click "$MAIN" 110 115
acc_changes window "$MAIN" "$ACC_OUT/explorer-opened.png" $EXPLORER -- xdotool key Right Down Down Down Down Right
acc_grab_styled window "$MAIN" "$ACC_OUT/explorer.png" "$ACCENT"

# Stored passwords are encrypted: neither is kept as typed.
for pair in "Gate NVR:Gate-pw-1" "$YARD:Yard-pw-2"; do
    stored=$(acc_sql "$QUOREL_DB_NAME" "SELECT pass FROM public.\"Devices\" WHERE name = '${pair%%:*}'")
    [ -n "$stored" ] || acc_fail "${pair%%:*}: no stored password"
    case $stored in *"${pair#*:}"*) acc_fail "${pair%%:*}: password stored in clear" ;; esac
done
grep -q -F -e Gate-pw-1 -e Yard-pw-2 "$ACC_OUT/client.log" && acc_fail "a recorder password reached the log"

# The yard recorder deleted: the table sorted by name, descending (its header clicked
# twice), its first row chosen, Delete, the question answered with its Delete button.
acc_open_setup_menu
click "$MAIN" 359 199
acc_wait_dialog 820
DEVICES=$DIALOG
sort_by "$DEVICES" 100 45 820
click "$DEVICES" 100 74
acc_grab_screen "$ACC_OUT/delete-chosen.png"
acc_click_opens "$DEVICES" 535 181  # Delete
QUESTION=$WID
acc_grab_screen "$ACC_OUT/delete-question.png"
xdotool mousemove --sync 656 598 click 1
acc_wait_window_gone "$QUESTION"
acc_wait_until 30 "the yard recorder stays stored" eval '! stored "$YARD"'
stored "Gate NVR" || acc_fail "the gate recorder went too"
acc_grab_settled window "$DEVICES" "$ACC_OUT/devices.png"
acc_grab_screen "$ACC_OUT/deleted.png"
click "$DEVICES" 661 181            # Close
acc_wait_window_gone "$DEVICES"
acc_grab_changed window "$MAIN" "$ACC_OUT/explorer.png" "$ACC_OUT/explorer-deleted.png" $EXPLORER
acc_grab_settled window "$MAIN" "$ACC_OUT/explorer-deleted.png" $EXPLORER
acc_grab_styled window "$MAIN" "$ACC_OUT/explorer-after-delete.png" "$ACCENT"
