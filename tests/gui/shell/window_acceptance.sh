#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with a simulated recorder, as
# ./run.sh sets them up: the login dialog, admin's window with the application menu,
# tabs added and renamed through the tab bar, Mini and Maximized, the exit through the
# application menu, the stored mode at the next start, the lock over all windows
# switched on and off through the user's setting, and a user without setup, playback
# and export rights. On the first launch the explorer lists the recorder's four
# channels and the stored tab's four tiles play; the dock collapses and opens again;
# a moved window starts where it was left; with the PTZ panel switched on, a selected
# tile brings it into the dock, and a fisheye recorder's tile the fisheye panel.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 REGION=$5
ADMIN_PW=Acc-admin-7
GUEST_PW=Acc-guest-7
ACCENT=#1692e8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_window "$ADMIN_PW"
ADMIN_ID=$(acc_sql "$QUOREL_DB_NAME" "SELECT id FROM public.\"Users\" WHERE username = 'admin'")
# Sets a user's setting: set_setting USER_ID NAME VALUE.
set_setting() {
    acc_sql "$QUOREL_DB_NAME" "DELETE FROM public.\"Settings\" WHERE \"UserId\" = $1 AND \"Name\" = '$2'"
    acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"Settings\" (\"Name\", \"Value\", \"UserId\") VALUES ('$2', '$3', $1)"
}
# The stored tab's tiles in the window's grab (x y w h each, inside the pictures, each
# with its clock) with the explorer in the dock, maximized with the PTZ panel there,
# and in Normal with the wider panel.
TILES="250 150 460 250  746 150 460 250  250 470 460 250  746 470 460 250"
TILES_MAXIMIZED_PTZ="360 110 440 430  830 110 430 430  360 560 440 430  830 560 430 430"
TILES_PANEL="355 115 420 300  795 115 415 300  355 435 420 300  795 435 415 300"
# Waits (bounded) until each tile's picture is varied and changes between two grabs:
# wait_tiles_playing NAME [RECTANGLES].
wait_tiles_playing() {
    local name=$1 deadline=$((SECONDS + 40)) TILES=${2:-$TILES}
    while :; do
        acc_main_window
        acc_grab_window "$MAIN" "$ACC_OUT/$name-1.png"
        sleep 1.2
        acc_grab_window "$MAIN" "$ACC_OUT/$name-2.png"
        "$REGION" varied "$ACC_OUT/$name-1.png" $TILES 2>/dev/null &&
            "$REGION" changed "$ACC_OUT/$name-1.png" "$ACC_OUT/$name-2.png" $TILES 2>/dev/null && return 0
        if [ $SECONDS -ge $deadline ]; then
            "$REGION" varied "$ACC_OUT/$name-1.png" $TILES
            "$REGION" changed "$ACC_OUT/$name-1.png" "$ACC_OUT/$name-2.png" $TILES
            acc_fail "$name: the four tiles do not play"
        fi
    done
}

# The window's geometry as "X Y W H"; nothing while no main window shows, or when the
# one found went away before it was asked (the program makes it anew).
geometry() {
    local shell
    acc_main_window
    [ -n "$MAIN" ] || return 0
    shell=$(xdotool getwindowgeometry --shell "$MAIN" 2>/dev/null) || return 0
    eval "$shell"
    echo "$X $Y $WIDTH $HEIGHT"
}
wait_geometry() {
    local expected=$1 deadline=$((SECONDS + 10)) now=""
    while [ $SECONDS -lt $deadline ]; do
        now=$(geometry)
        [ "$now" = "$expected" ] && return 0
        sleep 0.2
    done
    acc_fail "window at '$now', expected '$expected'"
}
# Other acceptance runs on the machine may hold the program's copies for a while:
# acc_start_client starts it again until it stays.
start_client() {
    acc_start_client "$1" "$CLIENT"
    acc_main_window
}
# The login dialog grabbed (login USER PASSWORD PNG), then filled in by the first start.
login() {
    acc_wait_window '^Dialog$'
    acc_grab_styled screen - "$ACC_OUT/$3.png" "$ACCENT"
    acc_login "$1" "$2" first
}
# Clicks a point of the main window (window coordinates).
click() { acc_main_window; acc_click "$MAIN" "$1" "$2"; }
# What the main window shows in a rectangle without moving pictures changes and
# settles after an action: changes NAME X Y W H -- command...
changes() { acc_main_window; acc_changes window "$MAIN" "$ACC_OUT/$1.png" "${@:2}"; }
keys() { xdotool key "$@"; }
close_through_menu() {
    # On a loaded machine the menu may not be open yet when Close is clicked: try again
    # while the program still runs.
    local try deadline
    for try in 1 2 3 4 5; do
        acc_open_app_menu
        click 132 "${2:-376}"       # Close, the last entry shown
        deadline=$((SECONDS + 6))
        while acc_is_running "$1" && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
        acc_is_running "$1" || break
        grep -q -F "START EXIT!!!!!!!!" "$ACC_OUT/$1.log" && break
    done
    acc_wait_exit "$1" 30
    [ "$ACC_STATUS" -eq 0 ] || acc_fail "$1 ended with $ACC_STATUS"
    local at=0 line n
    for line in "START EXIT!!!!!!!!" "CLOSE" "FINAL SAVING:" "~FINAL SAVING" "~CLOSE" "~EXIT!!!!!!" \
                "START DESTROYING" "XXX DESTROYED XXX"; do
        n=$(grep -n -F -m1 "$line" <(tail -n +$((at + 1)) "$ACC_OUT/$1.log") | cut -d: -f1)
        [ -n "$n" ] || acc_fail "$1: no '$line' after line $at"
        at=$((at + n))
    done
}

# First start: the login dialog over the window; admin logs in.
start_client first
login admin "$ADMIN_PW" login
wait_geometry "28 128 1224 768"
acc_grab_styled window "$MAIN" "$ACC_OUT/admin.png" "$ACCENT"
wait_tiles_playing tiles
# The explorer's recorder opened: its four channels.
changes explorer 40 125 200 70 -- click 12 116
# The dock collapsed by its size button, then opened again: the tiles take its place.
# Each waits for a change of most of the dock's place: the mouse leaving the tree's
# row it hovered, or the tiles' pictures moving there, change a few thousand pixels,
# and a busy machine grabbed them before the dock had moved.
DOCK="20 120 200 440"
DOCK_MOVED=20000
click 222 404
acc_grab_changed window "$MAIN" "$ACC_OUT/explorer.png" "$ACC_OUT/dock-collapsed.png" $DOCK $DOCK_MOVED
click 8 404
acc_grab_changed window "$MAIN" "$ACC_OUT/dock-collapsed.png" "$ACC_OUT/dock-open.png" $DOCK $DOCK_MOVED
acc_grab_settled window "$MAIN" "$ACC_OUT/dock-open.png" $DOCK
"$REGION" changed "$ACC_OUT/admin.png" "$ACC_OUT/explorer.png" 40 125 200 70 || acc_fail "no channels under the recorder"
"$REGION" changed "$ACC_OUT/dock-open.png" "$ACC_OUT/dock-collapsed.png" 20 120 280 440 ||
    acc_fail "the dock did not collapse"
"$REGION" changed "$ACC_OUT/explorer.png" "$ACC_OUT/dock-collapsed.png" 20 120 280 440 ||
    acc_fail "the dock did not open again"
# The application menu with Setup opened.
acc_open_app_menu
changes setup-hovered 0 170 200 60 -- xdotool mousemove --window "$MAIN" 99 196
acc_grab_screen "$ACC_OUT/admin-appmenu.png"
changes app-menu-closed 0 70 200 100 -- acc_key "$MAIN" Escape Escape

# Two tabs through the bar menu, the first renamed through its tab menu.
TAB_BAR="229 72 990 26"
add_tab() {
    acc_click_opens "$MAIN" 900 75 3
    keys Down Return
}
for n in 1 2; do
    changes tabs-$n $TAB_BAR -- add_tab
done
acc_click_opens "$MAIN" 290 75 3
acc_grab_screen "$ACC_OUT/tab-menu.png"
keys Down Return
acc_wait_window '^Dialog$'
acc_grab_screen "$ACC_OUT/tab-rename.png"
rename() {
    xdotool mousemove --window "$WID" 123 75 click --repeat 3 1 && xdotool type --delay 20 "Entrance" && xdotool key Return
    acc_wait_gone '^Dialog$'
}
changes tabs-renamed $TAB_BAR -- rename
acc_grab_styled window "$MAIN" "$ACC_OUT/tabs.png" "#e5484d"   # the live tabs' icons
click 290 75                    # back to "Entrance": the next starts show its tiles

# Mini from Normal, back to Normal by the maximize button, then Maximized.

# The top bar on the screen: the mode buttons in Normal, a title in Mini. The program
# makes its X window anew for each.
TOP="68 133 500 25"
acc_changes screen - "$ACC_OUT/mini.png" $TOP -- click 794 39
[ "$(geometry)" = "28 128 1224 768" ] || acc_fail "mini at $(geometry)"
acc_changes screen - "$ACC_OUT/normal-again-screen.png" $TOP -- click 1176 17  # maximize: Mini came from Normal, so Normal
acc_main_window
acc_grab_window "$MAIN" "$ACC_OUT/normal-again.png"
# Moved by a drag on the menu bar; the next starts remember where.
acc_main_window
xdotool mousemove --window "$MAIN" 640 12 mousedown 1
for step in 1 2 3 4; do
    xdotool mousemove_relative -- 10 8
    sleep 0.1
done
xdotool mouseup 1
wait_geometry "68 160 1224 768"
click 1176 17                   # maximize
wait_geometry "0 0 1280 1023"
acc_grab_screen "$ACC_OUT/maximized.png"
close_through_menu first

# The next start restores Maximized; admin logs in automatically from now on, with
# the lock over all windows switched on through the setting.
acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Users\" SET autologin = (username = 'admin')"
acc_sql "$QUOREL_DB_NAME" "DELETE FROM public.\"Settings\" WHERE \"UserId\" = $ADMIN_ID AND \"Name\" = 'vs_enable_over_all_windows_mode'"
acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"Settings\" (\"Name\", \"Value\", \"UserId\") VALUES ('vs_enable_over_all_windows_mode', 'true', $ADMIN_ID)"
start_client locked
wait_geometry "0 0 1280 1024"
acc_grab_settled screen - "$ACC_OUT/locked.png" 0 0 1280 60
# Alt+F4 reaches nothing: the window stays. Once the program has answered a click
# after the keys, it has had them.
acc_main_window
acc_key "$MAIN" alt+F4
acc_open_app_menu
acc_is_running locked || acc_fail "Alt+F4 ended the locked program"
changes locked-menu-closed 0 70 200 100 -- acc_key "$MAIN" Escape
# The locked menu has no Close: the program ends by its termination signal.
kill -TERM "${ACC_PID_OF[locked]}"
acc_wait_exit locked 30
[ "$ACC_STATUS" -eq 0 ] || acc_fail "locked copy ended with $ACC_STATUS"

acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Settings\" SET \"Value\" = 'false' WHERE \"UserId\" = $ADMIN_ID AND \"Name\" = 'vs_enable_over_all_windows_mode'"
# From now on a selected tile shows the PTZ panel in the dock.
set_setting "$ADMIN_ID" vs_show_ptz_panel true
start_client unlocked
wait_geometry "0 0 1280 1023"
acc_grab_screen "$ACC_OUT/unlocked.png"
wait_tiles_playing ptz-tiles "$TILES_MAXIMIZED_PTZ"
# The second tile selected: its top bar (frame, buttons) changes.
changes ptz 820 96 450 30 -- click 1000 300
click 1232 17                   # maximize again: Normal where it was moved to
wait_geometry "68 160 1224 768"
close_through_menu unlocked

# A user without setup, playback and export rights.
GUEST_HASH=$(printf '%s\n' "$GUEST_PW" | "$DBTOOL" hash-password) || acc_fail "no password hash"
acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"Users\" (username, password, autologin) VALUES ('guest', '$GUEST_HASH', true)"
acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Users\" SET autologin = (username = 'guest')"
acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"UserRights\" (\"UserId\") SELECT id FROM public.\"Users\" WHERE username = 'guest'"
start_client guest
wait_geometry "68 160 1224 768"
acc_open_app_menu
acc_grab_screen "$ACC_OUT/guest.png"
changes guest-menu-closed 0 70 200 100 -- acc_key "$MAIN" Escape
close_through_menu guest 190

# A fisheye recorder on the stored recorder's port: a selected tile brings the fisheye
# panel into the dock in place of the PTZ panel.
quorel_simulator_stop
PORT=$(grep -m1 -o 'at tcp://127\.0\.0\.1:[0-9]*' "$ACC_OUT/recorder.log") || acc_fail "no recorder port"
PORT=${PORT##*:}
FISHEYE_PW=Acc-fisheye-7
QUOREL_SIM_ACCOUNTS="admin:$FISHEYE_PW" "$SIM" --channels 4 --fisheye --port "$PORT" --discovery-port -1 \
    >"$ACC_OUT/fisheye-recorder.log" 2>&1 &
ACC_PIDS+=($!)
deadline=$((SECONDS + 20))
until grep -q 'at tcp://127\.0\.0\.1:' "$ACC_OUT/fisheye-recorder.log"; do
    [ $SECONDS -lt $deadline ] || acc_fail "the fisheye recorder did not start"
    sleep 0.2
done
QUOREL_SIM_PORT=$PORT QUOREL_SIM_LOGIN=admin QUOREL_SIM_PASSWORD=$FISHEYE_PW "$DBTOOL" store-simulator \
    >>"$ACC_OUT/fisheye-recorder.log" 2>&1 || acc_fail "the fisheye recorder was not stored"
acc_sql "$QUOREL_DB_NAME" "UPDATE public.\"Users\" SET autologin = (username = 'admin')"
start_client fisheye
wait_tiles_playing fisheye-tiles "$TILES_PANEL"
# The dock's lower part: the fisheye panel in place of the PTZ panel, its chosen view
# buttons in the accent colour. The tile selected at login may have brought it already,
# where the recorder reported its fisheye channels before the selection was made.
click 1000 300
acc_grab_until window "$MAIN" "$ACC_OUT/fisheye.png" 30 "$REGION" colour "$ACC_OUT/fisheye.png" 40 540 20 8 "$ACCENT" ||
    acc_fail "no fisheye panel in the dock once a fisheye tile is selected (see fisheye.png)"
acc_grab_settled window "$MAIN" "$ACC_OUT/fisheye.png" 10 480 200 260
close_through_menu fisheye
