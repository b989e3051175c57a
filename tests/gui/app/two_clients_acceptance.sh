#!/usr/bin/env bash
# Two real quorel-client programs on one database, as two operators' workstations: each
# on an X server, a settings folder, a runtime folder and a program copy of its own;
# "admin" on the first, "bob" on the second. Interleaved, both log in, add live tabs,
# store a recorder each through "Add Manually" (a recorder is stored for every
# account) and pick a language in Client Setup, then log out. Each account's tabs and
# settings are its own, and both recorders are there for both; at the next login each
# connects them, and logging out again leaves both accounts' stored views, recorders
# and settings exactly as they were.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4
ADMIN_PW=Acc-admin-7
BOB_PW=Acc-bob-7

acc_start_xvfb
DISPLAY_A=$DISPLAY
ACC_PIDS+=("$ACC_XVFB_PID")
acc_start_xvfb
DISPLAY_B=$DISPLAY
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_two_clients "$ADMIN_PW"
sql() { acc_sql "$QUOREL_DB_NAME" "$1"; }

HASH=$(printf '%s\n' "$BOB_PW" | "$DBTOOL" hash-password) || acc_fail "no password hash"
sql "INSERT INTO public.\"Users\" (username, password, autologin) VALUES ('bob', '$HASH', false)" >/dev/null
sql "INSERT INTO public.\"UserRights\" VALUES (DEFAULT, (SELECT id FROM public.\"Users\" WHERE username = 'bob'),
     true, true, true, true, true, true, true, true, true, true)" >/dev/null

acc_start_recorder "$SIM" gate Gate-pw-1 --channels 2 --name "Gate NVR" --mac 00-23-63-5A-00-21
GATE_PORT=$ACC_PORT
acc_start_recorder "$SIM" yard Yard-pw-2 --channels 3 --name "Yard NVR" --mac 00-23-63-5A-00-22
YARD_PORT=$ACC_PORT
SIM_PORT=$(grep -m1 -o 'at tcp://127\.0\.0\.1:[0-9]*' "$ACC_OUT/recorder.log" | sed 's/.*://')
[ -n "$SIM_PORT" ] || acc_fail "no port of the stored simulated recorder"

# A workstation: a copy of the program under a name of its own (the copies of one name
# are counted per user; the run's tag keeps another run's workstations out of the
# count), the settings that the set-up wrote, and private folders.
program_of() { echo "$ACC_OUT/ws-$1/bin/quorel-acc-$ACC_TAG-$1"; }
for ws in a b; do
    rm -rf "$ACC_OUT/ws-$ws"
    mkdir -p "$ACC_OUT/ws-$ws/bin" "$ACC_OUT/ws-$ws/run"
    chmod 700 "$ACC_OUT/ws-$ws/run"
    ln -f "$CLIENT" "$(program_of "$ws")" 2>/dev/null || cp "$CLIENT" "$(program_of "$ws")"
    # The skin and the translations are looked for beside the program.
    for f in "$(dirname "$CLIENT")"/skins "$(dirname "$CLIENT")"/*.qm; do
        [ -e "$f" ] && ln -s "$f" "$ACC_OUT/ws-$ws/bin/"
    done
    cp -r "$XDG_CONFIG_HOME" "$ACC_OUT/ws-$ws/config"
done
on() {
    case $1 in
        a) export DISPLAY=$DISPLAY_A ;;
        b) export DISPLAY=$DISPLAY_B ;;
    esac
}
start_ws() {
    local ws=$1 dir="$ACC_OUT/ws-$1"
    on "$ws"
    acc_start_client "$ws" env XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run" TMPDIR="$dir/run" \
        "$(program_of "$ws")"
}
click() { acc_click "$@"; }

# The application menu's Setup submenu, then one of its entries.
setup_entry() {
    acc_open_setup_menu
    click "$MAIN" "$1" "$2"
}
# A tab added through the tab bar's menu: the bar shows it.
add_tab() {
    acc_main_window
    acc_changes window "$MAIN" "$ACC_OUT/tab-added.png" 229 72 990 26 -- new_tab
}
new_tab() {
    acc_click_opens "$MAIN" 900 75 3
    xdotool key Down Return
}
user_id() { sql "SELECT id FROM public.\"Users\" WHERE username = '$1'"; }
devices_of() { sql "SELECT string_agg(name, ',' ORDER BY name) FROM public.\"Devices\" WHERE \"UserId\" = $(user_id "$1")"; }
endpoint_of() { sql "SELECT \"Endpoint\" FROM public.\"Devices\" WHERE \"UserId\" = $(user_id "$1") AND name = '$2'"; }
# A recorder stored through "Manage device connections", "Add Manually":
# add_recorder NAME PORT PASSWORD USER.
add_recorder() {
    local name=$1 port=$2 password=$3 user=$4 field
    setup_entry 359 199
    acc_wait_dialog 820
    local devices=$DIALOG
    click "$devices" 283 181
    acc_wait_dialog 252
    local form=$DIALOG fields=("102 $name" "134 127.0.0.1" "168 $port" "201 admin" "234 $password") field
    for field in "${fields[@]}"; do
        acc_type_at "$form" 160 "${field%% *}" "${field#* }"
    done
    click "$form" 68 285                # Add: validated with the recorder, then stored
    acc_wait_window_gone "$form"
    stored() { [ -n "$(endpoint_of "$user" "$name")" ]; }
    acc_wait_until 30 "$user: $name was not stored" stored
    [ "$(endpoint_of "$user" "$name")" = "tcp://127.0.0.1:$port" ] ||
        acc_fail "$user: $name stored at $(endpoint_of "$user" "$name"), not at port $port"
    click "$devices" 661 181            # Close
    acc_wait_window_gone "$devices"
}
setting_of() {
    sql "SELECT \"Value\" FROM public.\"Settings\" WHERE \"UserId\" = $(user_id "$1") AND \"Name\" = '$2'"
}
# Client Setup: the language chosen by its place in the list, applied, the dialog closed.
set_language() {
    local user=$1 downs=$2 index=$2
    setup_entry "${CLIENT_SETUP_X:-330}" "${CLIENT_SETUP_Y:-290}"
    acc_wait_window '^Dialog$'
    local dlg=$WID
    acc_click_opens "$dlg" 570 51
    xdotool key --delay 100 $(for ((i = 0; i < downs; i++)); do printf 'Down '; done) Return
    acc_wait_window_gone "$WID"
    click "$dlg" 352 423                # Apply
    language_stored() { [ "$(setting_of "$user" cs_language)" = "$index" ]; }
    acc_wait_until 20 "$user: the language $index was not stored" language_stored
    click "$dlg" 685 14                 # the close button
    acc_wait_gone '^Dialog$'
}
logout() {
    acc_open_app_menu
    xdotool mousemove --window "$MAIN" "${LOGOUT_X:-110}" "${LOGOUT_Y:-280}" click 1
    acc_wait_window '^Dialog$'
}
# Whatever an account has stored: its tabs and bookmarks with their layouts and
# cameras, its recorders with their channels, its settings.
snapshot() {
    local id
    id=$(user_id "$1")
    sql "SELECT 'view', v.\"Name\", v.\"TabIndex\", v.\"IsBookmark\", v.\"MonitorType\", l.\"Name\", l.\"Resolution\",
                (SELECT string_agg(c.viewpos || ':' || c.chanuuid, ',' ORDER BY c.viewpos)
                   FROM public.\"ViewCameras\" c WHERE c.\"ViewId\" = v.id)
           FROM public.\"Views\" v LEFT JOIN public.\"ViewLayouts\" l ON l.id = v.\"ViewLayoutId\"
          WHERE v.\"UserId\" = $id ORDER BY v.\"Uuid\""
    sql "SELECT 'device', d.name, d.\"Endpoint\", (SELECT string_agg(c.\"Name\", ',' ORDER BY c.\"Name\")
           FROM public.\"Channels\" c WHERE c.\"DeviceId\" = d.id)
           FROM public.\"Devices\" d WHERE d.\"UserId\" = $id ORDER BY d.name"
    sql "SELECT 'setting', \"Name\", \"Value\" FROM public.\"Settings\" WHERE \"UserId\" = $id ORDER BY \"Name\""
    sql "SELECT 'current tab', \"currentViewIndex\" FROM public.\"Users\" WHERE id = $id"
}
live_tabs() {
    sql "SELECT count(*) FROM public.\"Views\" WHERE \"UserId\" = $(user_id "$1") AND NOT \"IsBookmark\" AND \"MonitorType\" = 0"
}
# A client's log file, beside its settings file.
log_of() { echo "$ACC_OUT/ws-$1/config/QuorelDirurodo/quorel-client.log"; }
# Lines of a client's log from line FROM on that add the recorder on PORT.
added_since() { tail -n +"$2" "$(log_of "$1")" | grep -c "127\.0\.0\.1:$3: AddServer: Server added"; }

# Both log in, one after the other.
on a
start_ws a
acc_login admin "$ADMIN_PW" a
on b
start_ws b
acc_login bob "$BOB_PW" b
ADMIN_TABS=$(live_tabs admin)
BOB_TABS=$(live_tabs bob)

# Interleaved: a tab on each, a recorder each, another tab on the second, a language each.
on a; add_tab
on b; add_tab
on b; add_recorder "Yard NVR" "$YARD_PORT" Yard-pw-2 bob
on a; add_recorder "Gate NVR" "$GATE_PORT" Gate-pw-1 admin
on b; add_tab
on a; set_language admin 1           # Deutsch
on b; set_language bob 2             # Russian
on a; logout
on b; logout

# A recorder is stored for every account: neither client's later saving dropped the one
# that the other stored meanwhile.
for user in admin bob; do
    [ "$(devices_of $user)" = "Gate NVR,Simulated recorder,Yard NVR" ] || acc_fail "$user's recorders: $(devices_of $user)"
done
[ "$(live_tabs admin)" -ge $((ADMIN_TABS + 1)) ] || acc_fail "admin's tabs: $(live_tabs admin), $ADMIN_TABS before one more"
[ "$(live_tabs bob)" -ge $((BOB_TABS + 2)) ] || acc_fail "bob's tabs: $(live_tabs bob), $BOB_TABS before two more"
[ "$(setting_of admin cs_language)" = 1 ] || acc_fail "admin's language: $(setting_of admin cs_language)"
[ "$(setting_of bob cs_language)" = 2 ] || acc_fail "bob's language: $(setting_of bob cs_language)"
ADMIN_STORED=$(snapshot admin)
BOB_STORED=$(snapshot bob)

# The next login of each, the other way round: each connects the recorders stored.
FROM_A=$(($(wc -l <"$(log_of a)") + 1))
FROM_B=$(($(wc -l <"$(log_of b)") + 1))
on b; acc_login bob "$BOB_PW" b
on a; acc_login admin "$ADMIN_PW" a
# Sets MISSING to the workstations and ports without the line.
recorders_added() {
    local ws port
    MISSING=""
    for ws in a b; do
        for port in "$GATE_PORT" "$YARD_PORT" "$SIM_PORT"; do
            [ "$(added_since $ws "$([ $ws = a ] && echo "$FROM_A" || echo "$FROM_B")" "$port")" -ge 1 ] ||
                MISSING+=" $ws:$port"
        done
    done
    [ -z "$MISSING" ]
}
deadline=$((SECONDS + 60))
until recorders_added; do
    [ $SECONDS -lt $deadline ] || acc_fail "the recorders were not all added at the next logins (none at:$MISSING)"
    sleep 0.3
done
on a; logout
on b; logout

# What each got back and stored again is what it had.
[ "$(snapshot admin)" = "$ADMIN_STORED" ] ||
    acc_fail "admin's stored state changed: $(diff <(echo "$ADMIN_STORED") <(snapshot admin))"
[ "$(snapshot bob)" = "$BOB_STORED" ] ||
    acc_fail "bob's stored state changed: $(diff <(echo "$BOB_STORED") <(snapshot bob))"
echo "two clients acceptance passed"
