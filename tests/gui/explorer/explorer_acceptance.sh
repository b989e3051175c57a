#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with two simulated recorders,
# the second stored with a password it refuses: the explorer shows the first logged in
# with its channels and the second logged out; a channel dragged from the tree onto a
# tile of a new tab plays there; "Add cameras to tab" fills another tab; a tab saved as
# a bookmark appears under the bookmark section; the tree's menus are grabbed.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 REGION=$5
ADMIN_PW=Acc-admin-7
ACCENT=#1692e8
GREEN=#3ec46d     # a logged-in server, a recording channel
AMBER=#f0b429     # a logged-out server

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_explorer "$ADMIN_PW"
stored() { acc_sql "$QUOREL_DB_NAME" "$1"; }

# The second recorder: its own account password, while its stored record carries the
# first recorder's (encrypted) one.
acc_start_recorder "$SIM" refusing "Other-pass-$RANDOM" --channels 2
PORT2=$ACC_PORT
stored "INSERT INTO public.\"Devices\" (name, address, port, p2pid, login, pass, cmet, dmet, \"UserId\", \"Endpoint\")
        SELECT 'Refusing recorder', address, $PORT2, p2pid, login, pass, cmet, dmet, \"UserId\",
               regexp_replace(\"Endpoint\", ':[0-9]+$', ':$PORT2')
        FROM public.\"Devices\" ORDER BY id LIMIT 1" >/dev/null
[ "$(stored "SELECT count(*) FROM public.\"Devices\"")" = 2 ] || acc_fail "the second recorder was not stored"

click() { acc_main_window; acc_click "$MAIN" "$1" "$2"; }
grab() { acc_main_window; acc_grab_window "$MAIN" "$ACC_OUT/$1.png"; }

acc_start_client admin "$CLIENT"
acc_login admin "$ADMIN_PW" admin
# The tree's rows, 22 pixels apart in the window: the logged-in recorder first.
SERVER_Y=120
row_y() { echo $((SERVER_Y + 22 * $1)); }
# Both recorders listed, one logged in, the other not.
servers_shown() {
    grab servers
    "$REGION" colour "$ACC_OUT/servers.png" 0 108 217 140 "$GREEN" "$AMBER" >/dev/null 2>&1
}
acc_wait_until 30 "servers.png: server states" servers_shown
# Expanded, the recorder's four channels follow it; the refusing one comes last.
click 12 $SERVER_Y
# The logged-in recorder's green and the logged-out one's amber, both in the tree, and
# the channels' rows of text (not the empty tree's one shade); waited for (15 s at most).
explorer_shown() {
    grab explorer
    "$REGION" colour "$ACC_OUT/explorer.png" 0 108 217 140 "$GREEN" "$AMBER" >/dev/null 2>&1 &&
        "$REGION" varied --colours 8 "$ACC_OUT/explorer.png" 40 130 170 90 >/dev/null 2>&1
}
deadline=$((SECONDS + 30))
until explorer_shown || [ $SECONDS -ge $deadline ]; do sleep 0.5; done
"$REGION" colour "$ACC_OUT/explorer.png" 0 108 217 140 "$GREEN" "$AMBER" || acc_fail "explorer.png: server states"
"$REGION" varied --colours 8 "$ACC_OUT/explorer.png" 40 130 170 90 || acc_fail "explorer.png: no channels listed"
# Waits (bounded) until each tile (x y w h ...) of the window's grab is varied and
# changes between two grabs: wait_playing NAME "TILES".
wait_playing() {
    local name=$1 tiles=$2 deadline=$((SECONDS + 40))
    while :; do
        grab "$name-1"
        sleep 1.2
        grab "$name-2"
        "$REGION" varied "$ACC_OUT/$name-1.png" $tiles 2>/dev/null &&
            "$REGION" changed "$ACC_OUT/$name-1.png" "$ACC_OUT/$name-2.png" $tiles 2>/dev/null && return 0
        [ $SECONDS -lt $deadline ] || acc_fail "$name: the tiles do not play"
    done
}
# A new tab through the tab bar's menu: the tab bar shows it.
add_tab() {
    acc_click_opens "$MAIN" 900 75 3
    xdotool key Down Return
}
new_tab() {
    acc_main_window
    acc_changes window "$MAIN" "$ACC_OUT/tab-new.png" 229 72 990 26 -- add_tab
}
# The other menus: a channel's, the refusing recorder's (logged out), the empty space's.
# menu_at Y NAME: the menu of the row at Y grabbed; it must have opened where clicked.
menu_at() {
    acc_main_window
    eval "$(xdotool getwindowgeometry --shell "$MAIN")"
    xdotool mousemove --window "$MAIN" 90 "$1"
    # The row under the pointer is lit.
    acc_grab_settled screen - "$ACC_OUT/$2-before.png" "$X" $((Y + $1 - 11)) 217 22
    acc_click_opens - $((X + 90)) $((Y + $1)) 3
    acc_grab_screen "$ACC_OUT/$2.png"
    "$REGION" changed "$ACC_OUT/$2-before.png" "$ACC_OUT/$2.png" $((X + 100)) $((Y + $1 + 4)) 100 16 >/dev/null ||
        acc_fail "$2: no menu where clicked"
    xdotool key Escape
    acc_wait_window_gone "$WID"
}
new_tab
# Camera 03 dragged from the tree onto the first tile.
acc_main_window
xdotool mousemove --window "$MAIN" 90 "$(row_y 3)" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$MAIN" $((90 + 40 * step)) $(($(row_y 3) + 10 * step))
    sleep 0.1
done
xdotool mousemove --window "$MAIN" 450 260 && sleep 0.3 && xdotool mouseup 1
wait_playing dragged "330 150 380 250"
"$REGION" changed "$ACC_OUT/dragged-1.png" "$ACC_OUT/dragged-2.png" 790 150 400 250 2>/dev/null &&
    acc_fail "dragged: a second tile plays"
new_tab
menu_at $SERVER_Y menu-server
acc_click_opens "$MAIN" 90 $SERVER_Y 3
xdotool key Down Return
wait_playing filled "330 150 380 250  790 150 400 250  330 470 380 250  790 470 400 250"

menu_at "$(row_y 1)" menu-channel
menu_at "$(row_y 5)" menu-logged-out
menu_at 600 menu-devices

# The third tab saved as a bookmark through its tab menu (the last entry).
acc_main_window
acc_click_opens "$MAIN" 590 85 3
xdotool key Up Return
acc_wait_window '^Dialog$'
xdotool mousemove --window "$WID" 123 75 click --repeat 3 1 && xdotool type --delay 20 "Entrance" && xdotool key Return
acc_wait_gone '^Dialog$'
acc_wait_sql "$QUOREL_DB_NAME" 1 "SELECT count(*) FROM public.\"Views\" WHERE \"IsBookmark\" AND \"Name\" = 'Entrance'"
# Below the recorders: the section item, then the bookmark with its blue mark.
bookmark_shown() { grab bookmark; "$REGION" colour "$ACC_OUT/bookmark.png" 0 262 217 22 "$ACCENT" >/dev/null 2>&1; }
acc_wait_until 30 "bookmark.png: no bookmark under the section" bookmark_shown
menu_at "$(row_y 7)" menu-bookmark
echo "explorer acceptance passed"
