#!/usr/bin/env bash
# Under Xvfb, the real quorel-client as ./run.sh sets it up (a simulated recorder with
# four channels and a stored live 2x2 tab): the tab's tiles play with the camera name,
# the recorder's name and the time; hovering shows a tile's buttons; the snapshot button
# writes a JPEG into the snapshot folder; a wheel step zooms and a double click resets;
# zoom mode draws a green band and zooms; stopping the simulator leaves black tiles
# with the waiting picture, starting it again plays them; a tile dragged onto another
# swaps the two; the tile's menu takes the window to full screen and back, sets a
# mouse mode that a logout and login keep, and sets the tab's layout; a quick replay in
# a tab that is then closed, and another in the remaining tab, leave the program running;
# a tab added while PLAYBACK is checked plays back.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 CHECK=$5
ADMIN_PW=Acc-admin-7
ACCENT=#1692e8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_tile "$ADMIN_PW"
SNAPSHOTS="$ACC_OUT/snapshots"
rm -rf "$SNAPSHOTS" && mkdir -p "$SNAPSHOTS"
acc_user_setting cs_snapshot_path "$SNAPSHOTS"
RECORDER=$(acc_sql "$QUOREL_DB_NAME" "SELECT name FROM public.\"Devices\" LIMIT 1")

grab() { acc_grab_screen "$ACC_OUT/$1.png"; }
check() { "$CHECK" "$@" || acc_fail "check $* failed"; }
# Grabs NAME.png until the command holds (30 s at most): until_shown NAME MESSAGE command...
until_shown() {
    acc_grab_until screen - "$ACC_OUT/$1.png" 30 "${@:3}" || acc_fail "$2"
}
# The pointer along a menu's entry at Y until its sub-menu opens: hover_opens Y.
hover_opens() {
    acc_hover_opens - "$1" 560 570 580 590 600 610
    MENU=$WID
}

# The four tiles of the 2x2 tab on the screen (the window at its first-start place),
# and their video areas inside the overlay's top and bottom bars.
TILES=("262 238 488 312" "758 238 488 312" "262 558 488 312" "758 558 488 312")
VIDEO=("290 280 400 200" "785 280 400 200" "290 600 400 200" "785 600 400 200")
playing_all() {
    local png=$1 t
    for t in "${VIDEO[@]}"; do "$CHECK" playing "$png" $t 2>/dev/null || return 1; done
}
# Waits until all four tiles play (two grabs apart that differ in each tile).
wait_playing() {
    local name=$1 deadline=$((SECONDS + 40)) t ok
    while [ $SECONDS -lt $deadline ]; do
        grab "$name-a"
        sleep 1
        grab "$name"
        ok=1
        playing_all "$ACC_OUT/$name-a.png" && playing_all "$ACC_OUT/$name.png" || ok=0
        for t in "${TILES[@]}"; do
            [ $ok = 1 ] && ! "$CHECK" changed --pixels 101 "$ACC_OUT/$name-a.png" "$ACC_OUT/$name.png" $t 2>/dev/null && ok=0
        done
        [ $ok = 1 ] && return 0
        sleep 0.3
    done
    for t in "${VIDEO[@]}"; do check playing "$ACC_OUT/$name.png" $t; done
    for t in "${TILES[@]}"; do check changed --pixels 101 "$ACC_OUT/$name-a.png" "$ACC_OUT/$name.png" $t; done
}

# Other acceptance runs of the machine may hold the program's copies for a while:
# acc_start_client starts it again until it stays.
acc_start_client main "$CLIENT"
acc_login admin "$ADMIN_PW" main
xdotool mousemove 640 1000      # off the tiles: no buttons shown
wait_playing tiles
acc_check_colours "$ACC_OUT/tiles.png" "$ACCENT"

# The first colour bar of a tile: grey on the first camera, green on the fourth; it
# moves when the picture is zoomed.
BAR1="320 350 30 100"
BAR4="815 670 30 100"
mean() { "$CHECK" mean "$ACC_OUT/$1.png" $2 $3 $4 $5; }
# Two mean colours within 12 of each other in every channel.
near() {
    local a=($1) b=($2) i d
    for i in 0 1 2; do
        d=$((a[i] - b[i]))
        [ ${d#-} -le 12 ] || return 1
    done
}
! near "$(mean tiles $BAR1)" "$(mean tiles $BAR4)" || acc_fail "the first and the last tile show the same"
GREY=$(mean tiles $BAR1)
GREEN=$(mean tiles $BAR4)

# Hovering over the first tile shows its buttons (top right; quick playback, snapshot,
# expand).
BUTTONS="640 240 120 26"
buttons_shown() { "$CHECK" changed --pixels 101 "$ACC_OUT/tiles.png" "$ACC_OUT/$1.png" $BUTTONS; }
xdotool mousemove 500 400
until_shown hover "no buttons shown on hover" buttons_shown hover

# The snapshot button writes a JPEG of the picture into the snapshot folder.
xdotool mousemove 702 252 click 1
deadline=$((SECONDS + 10))
until ls "$SNAPSHOTS"/*.jpg >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || acc_fail "no snapshot written into $SNAPSHOTS"
    sleep 0.2
done
SHOT=$(ls "$SNAPSHOTS"/*.jpg | head -1)
case "$(basename "$SHOT")" in
    "$RECORDER Camera 01 "*.jpg) ;;
    *) acc_fail "snapshot named $(basename "$SHOT")" ;;
esac
cp "$SHOT" "$ACC_OUT/snapshot.jpg"
"$CHECK" playing "$SHOT" 0 0 704 576 || acc_fail "the snapshot holds no picture of the recorder's size"
# The operator is told through the tray (Xvfb has no tray to show the balloon: the
# program's log keeps the message).
acc_wait_until 10 "no tray message of the snapshot" \
    grep -q "TRAY.*Screenshot saved to file $SNAPSHOTS/$RECORDER Camera 01 " "$ACC_OUT/main.log"
grab snapshot-tray

# A wheel step zooms around the pointer.
xdotool mousemove 500 400 click 4
moved() { ! near "$(mean "$1" $BAR1)" "$GREY"; }
until_shown wheel "a wheel step did not zoom" moved wheel

# Zoom mode through the tile's menu: a band drawn shows green and zooms in; a double
# click resets the zoom.
acc_menu_at 500 400
grab menu
xdotool mousemove 527 465 click 1      # the menu's zoom-in button
acc_wait_window_gone "$MENU"
xdotool mousemove 360 320 mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((360 + step * 40)) $((320 + step * 25)); sleep 0.1; done
band() {
    "$CHECK" colour "$ACC_OUT/band.png" 350 310 230 150 "#008000" ||
        "$CHECK" colour "$ACC_OUT/band.png" 350 310 230 150 "#00ff00"
}
until_shown band "no green band while drawing" band
xdotool mouseup 1
until_shown zoomed "the band did not zoom" "$CHECK" changed --pixels 101 "$ACC_OUT/wheel.png" "$ACC_OUT/zoomed.png" 290 280 400 200
xdotool mousemove 500 400 click --repeat 2 --delay 80 1
reset() { near "$(mean reset $BAR1)" "$GREY"; }
until_shown reset "the double click did not reset the zoom" reset

# Back to dragging: the first tile dragged onto the last swaps them.
acc_menu_at 500 400
xdotool mousemove 574 423 click 1      # the menu's pointer button: dragging
acc_wait_window_gone "$MENU"
xdotool mousemove 500 400 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((500 + step * 50)) $((400 + step * 32)); sleep 0.1; done
xdotool mouseup 1
swapped() { near "$(mean swapped $BAR1)" "$GREEN" && near "$(mean swapped $BAR4)" "$GREY"; }
until_shown swapped "the drag did not swap the tiles" swapped

# The simulator stops: the tiles go black with the waiting picture; started again on
# its port with its account, they play again.
SIM_ACCOUNT=$(tr '\0' '\n' </proc/"$QUOREL_SIM_PID"/environ | grep '^QUOREL_SIM_ACCOUNTS=')
SIM_PORT=$(grep -m1 -o 'at tcp://127\.0\.0\.1:[0-9]*' "$ACC_OUT/recorder.log")
SIM_PORT=${SIM_PORT##*:}
kill "$QUOREL_SIM_PID"
wait "$QUOREL_SIM_PID" 2>/dev/null || true
deadline=$((SECONDS + 30))
while :; do
    grab stopped
    black=1
    for t in "290 280 150 100" "785 280 150 100" "290 600 150 100" "785 600 150 100"; do
        "$CHECK" black "$ACC_OUT/stopped.png" $t 2>/dev/null || black=0
    done
    [ $black = 1 ] && break
    [ $SECONDS -lt $deadline ] || acc_fail "the tiles are not black after the simulator stopped"
    sleep 0.5
done
# The waiting picture drawn over the black.
acc_grab_settled screen - "$ACC_OUT/stopped.png" 262 238 984 632
env "$SIM_ACCOUNT" "$SIM" --channels 4 --port "$SIM_PORT" >"$ACC_OUT/recorder-again.log" 2>&1 &
ACC_PIDS+=($!)
wait_playing again

# The program's playback mode switches the tiles to playback (the recorder keeps no
# recordings here: they show no video), live mode plays them live again.
modes=$(acc_log_count main "CameraPanel::setStreamMode")
xdotool mousemove 296 172 click 1      # PLAYBACK
acc_wait_more_lines main "CameraPanel::setStreamMode" "$modes"
# The timeline comes under the tiles.
until_shown playback "no timeline in playback" \
    "$CHECK" changed --pixels 5000 "$ACC_OUT/again.png" "$ACC_OUT/playback.png" 40 690 1200 150
xdotool mousemove 193 172 click 1      # LIVE
wait_playing live-again

# ---- The tile's menu in the main window.
acc_main_window
INI="$XDG_CONFIG_HOME/QuorelDirurodo/QuorelDirurodo.Client.ini"
window_mode() { grep -q "^mainwindow\\\\window_mode=$1\$" "$INI"; }
alive() { acc_is_running main || acc_fail "the program ended: $(tail -5 "$ACC_OUT/main.log")"; }
sql() { acc_sql "$QUOREL_DB_NAME" "$1"; }
# The menu opens where the tile was right-clicked; its bar's buttons lie at these offsets.
bar() {  # bar X Y BUTTON: a click on a button of the bar of the menu opened at X Y
    local dx dy
    case $3 in
        hand) dx=27 dy=23 ;; drag) dx=74 dy=23 ;; fullscreen) dx=123 dy=23 ;;
        zoomin) dx=27 dy=65 ;;
    esac
    xdotool mousemove $(($1 + dx)) $(($2 + dy)) click 1
    acc_wait_window_gone "$MENU"
}

# Full screen from the tile's menu, and back from the same button.
acc_menu_at 500 400
grab menu-fullscreen
bar 500 400 fullscreen
acc_wait_until 10 "the menu's button did not go to full screen" window_mode 3
grab fullscreen
acc_menu_at 250 350
grab menu-normal
bar 250 350 fullscreen
acc_wait_until 10 "the menu's button did not leave full screen" window_mode 1
grab normal-again
alive

# The hand chosen in the tile's menu is the user's mode, and stays so after a logout
# and a login: the menu shows it checked.
mode_setting() { sql "SELECT s.\"Value\" FROM public.\"Settings\" s JOIN public.\"Users\" u ON u.id = s.\"UserId\"
                      WHERE u.username = 'admin' AND s.\"Name\" = 'mw_cameras_action_mode'"; }
acc_menu_at 500 400
bar 500 400 hand
acc_wait_until 30 "the hand was not stored as the mouse mode" test "$(mode_setting)" = 1
acc_main_window
acc_open_app_menu
xdotool mousemove --window "$MAIN" 110 280 click 1
acc_login admin "$ADMIN_PW" main
wait_playing relogged
acc_menu_at 500 400
grab menu-hand-after-login
"$CHECK" colour "$ACC_OUT/menu-hand-after-login.png" 508 408 38 30 "$ACCENT" ||
    acc_fail "the menu does not show the hand after the login"
"$CHECK" colour "$ACC_OUT/menu-hand-after-login.png" 555 408 38 30 "$ACCENT" &&
    acc_fail "the menu still shows the pointer after the login"
[ "$(mode_setting)" = 1 ] || acc_fail "the mouse mode changed at the login ($(mode_setting))"
bar 500 400 drag
alive

# A quick replay in a second tab, which is then closed; then one in the first tab.
# "Add tab" from the tab bar's menu; tried again while the bar shows no second tab
# (a menu that is slow to come under load misses the click).
TABS="405 195 140 32"
add_tab() {
    grab tabs-before
    acc_menu_at 700 213
    xdotool mousemove 747 226 click 1
    acc_wait_window_gone "$MENU"
    acc_grab_changed screen - "$ACC_OUT/tabs-before.png" "$ACC_OUT/tabs-after.png" $TABS 101
}
stream_changes() { grep -c "CameraPanel::setStreamMode" "$ACC_OUT/main.log"; }
# Fails once the program has said it found nothing to replay: found_replay WHAT.
found_replay() {
    ! grep -F "Quick playback: " "$ACC_OUT/main.log" || acc_fail "$1: the program found nothing to replay"
}
quick_replay() {  # quick_replay ENTRY_Y NAME: the first tile's quick replay of that length
    local before
    before=$(stream_changes)
    xdotool mousemove 400 350
    until_shown "$2-hover" "$2: no buttons shown on hover" buttons_shown "$2-hover"
    acc_click_opens - 675 252
    grab "$2-menu"
    xdotool mousemove 702 "$1" click 1
    acc_wait_window_gone "$WID"
    acc_wait_until 30 "$2: the tile did not replay" test "$(stream_changes)" -gt "$before"
    until_shown "$2" "$2: the replay shows no picture" "$CHECK" playing "$ACC_OUT/$2.png" ${VIDEO[0]}
    # The recorder has the seconds asked for.
    found_replay "$2"
}
add_tab
acc_menu_at 500 400
hover_opens 503
for at in "700 503" "753 503" "753 527"; do xdotool mousemove $at; done
xdotool click 1                        # "Set Camera", Camera 02
acc_wait_until 30 "the new tab's tile does not play" \
    sh -c "'$QUOREL_GRAB' --screen '$ACC_OUT/second-tab.png' && '$CHECK' playing '$ACC_OUT/second-tab.png' ${VIDEO[0]}"
quick_replay 303 quick-replay-second-tab
grab tabs-before
acc_menu_at 480 213                        # the second tab's menu: Close
xdotool mousemove 520 276 click 1
acc_wait_window_gone "$MENU"
acc_grab_changed screen - "$ACC_OUT/tabs-before.png" "$ACC_OUT/second-tab-closed.png" $TABS 101
alive
quick_replay 278 quick-replay-first-tab
alive

# "Set Layout" in a tile's menu: 9 cameras (3x3) for the first tab.
acc_menu_at 500 400
hover_opens 529
grab menu-set-layout
for at in "700 529" "760 529" "790 555" "790 581"; do xdotool mousemove $at; done
xdotool click 1
acc_wait_window_gone "$MENU"
# A third row of tiles, empty, where the 2x2 showed its lower tiles.
until_shown set-layout "Set Layout: the tab did not change" \
    "$CHECK" changed --pixels 101 "$ACC_OUT/quick-replay-first-tab.png" "$ACC_OUT/set-layout.png" 262 660 980 200
alive

# PLAYBACK checked: a tab added then plays back, with the timeline under it (a live
# tab hides the timeline).
# The top bar's mode buttons.
MODES="140 150 240 40"
acc_changes screen - "$ACC_OUT/playback-checked.png" $MODES -- xdotool mousemove 296 172 click 1   # PLAYBACK
add_tab
until_shown playback-tab-added "the added tab is not a playback tab: no timeline" \
    "$CHECK" changed --pixels 101 "$ACC_OUT/quick-replay-first-tab.png" "$ACC_OUT/playback-tab-added.png" 40 690 1200 150
xdotool mousemove 193 172 click 1      # LIVE: the added tab goes live, the timeline goes
until_shown added-tab-live "the added tab did not go from playback to live" \
    "$CHECK" changed --pixels 101 "$ACC_OUT/added-tab-live.png" "$ACC_OUT/playback-tab-added.png" 40 690 1200 150
alive
# Nor did a replay find nothing to play after the checks above had seen it start.
found_replay "the last quick replay"
