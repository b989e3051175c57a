#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with one simulated recorder of
# four channels, the second a fisheye camera, and admin's PTZ panel switched on:
# - the first tile's context menu, and its "Set Camera" putting the third channel there;
# - that tile selected, "zoom in" pressed and released through the X server reaches the
#   recorder as (channel 2, 11, speed 13, start), then its stop;
# - the fisheye tile selected brings the fisheye panel; Ceiling with panorama 360 and
#   Wall with 4 PTZ show dewarped pictures, their markers where the views put them.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4
ADMIN_PW=Acc-admin-22
SIM_PW=Acc-rec-22
ACCENT=#1692e8

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_fisheye "$ADMIN_PW"
acc_user_setting vs_show_ptz_panel true

# The stored recorder again on its port, its second channel now a fisheye camera; the
# stored record gets this run's password.
acc_restart_recorder "$DBTOOL" "$SIM" recorder2 "$SIM_PW" --discovery-port -1 --fisheye-channel 2

click() { acc_click "$MAIN" "$1" "$2"; }
# Grabs NAME.png until the command holds (30 s at most): until_shown NAME MESSAGE command...
until_shown() {
    acc_grab_until window "$MAIN" "$ACC_OUT/$1.png" 30 "${@:3}" || acc_fail "$2"
}
# The dock's lower part, where the PTZ or the fisheye panel shows, and the fisheye tile.
PANEL="10 480 200 260"
FISHEYE="730 110 485 310"
# A click that changes most of the fisheye tile: redraw NAME X Y.
redraw() {
    acc_grab_window "$MAIN" "$ACC_OUT/$1-before.png"
    click "$2" "$3"
    until_shown "$1" "$1: the fisheye tile does not change" \
        "$QUOREL_REGION" changed --pixels 5000 "$ACC_OUT/$1-before.png" "$ACC_OUT/$1.png" $FISHEYE
}
# The stored tab's tiles in the window's grab (x y w h each).
TILES=("330 150 380 250" "790 150 400 250" "330 470 380 250" "790 470 400 250")
# Waits (bounded) until every tile shows a picture.
wait_tiles_playing() {
    local name=$1 deadline=$((SECONDS + 40)) tile n
    while :; do
        acc_grab_window "$MAIN" "$ACC_OUT/$name.png"
        n=0
        for tile in "${TILES[@]}"; do
            [ "$(acc_colours "$ACC_OUT/$name.png" $tile)" -gt 300 ] && n=$((n + 1))
        done
        [ $n -eq 4 ] && return 0
        [ $SECONDS -lt $deadline ] || acc_fail "$name: only $n tiles show a picture"
        sleep 1
    done
}
# Where the markers of the fisheye picture are in a rectangle of a grab:
# markers FILE X Y W H sets RED_X, RED_Y, GREEN_X ... (empty when not seen).
markers() {
    local name x y n
    while read -r name x y n; do
        [ "$n" -ge 12 ] || { x=""; y=""; }
        eval "${name}_X=\$x ${name}_Y=\$y"
    done < <("$QUOREL_REGION" markers "$@" E61E1E 1EDC1E 2828FF F0DC14 E61EE6 14DCE6 |
             sed -e 's/^E61E1E/RED/' -e 's/^1EDC1E/GREEN/' -e 's/^2828FF/BLUE/' -e 's/^F0DC14/YELLOW/' \
                 -e 's/^E61EE6/MAGENTA/' -e 's/^14DCE6/CYAN/')
}
near() {  # near WHAT GOT WANT TOLERANCE
    [ -n "$2" ] || acc_fail "$1: not seen"
    [ $(( $2 > $3 ? $2 - $3 : $3 - $2 )) -le "$4" ] || acc_fail "$1 at $2, expected $3 +- $4"
}

acc_start_client client "$CLIENT"
acc_login admin "$ADMIN_PW" client
wait_tiles_playing tiles
acc_grab_styled window "$MAIN" "$ACC_OUT/live.png" "$ACCENT"

# The first tile's context menu.
acc_click_opens "$MAIN" 540 300 3
acc_grab_styled screen - "$ACC_OUT/menu.png" "$ACCENT"
# "Set Camera" opens the recorder's channels.
# A hand moving over the entry: the submenu opens only after moves over the menu
# itself, not while the button bar above still takes events.
acc_hover_opens "$MAIN" 403 590 600 610 620 625 630
SUBMENU=$WID
acc_grab_styled screen - "$ACC_OUT/menu-set-camera.png" "$ACCENT"
# Along the entry into the submenu, then down to "Camera 03" (the tile's own
# "Camera 01" is disabled at the top).
for at in "700 403" "790 403" "790 428" "790 452"; do
    xdotool mousemove --window "$MAIN" $at
done
xdotool click 1
acc_wait_window_gone "$SUBMENU"
# The tile's first colour bar is the third channel's (cyan), no longer the first's (grey).
first_bar() { "$QUOREL_REGION" markers "$ACC_OUT/set-camera.png" 385 250 30 100 "$1" |
              cut -d' ' -f4; }
third_channel() { [ "$(first_bar 00A0A0)" -gt 1000 ] && [ "$(first_bar A0A0A0)" -lt 100 ]; }
until_shown set-camera "Set Camera: the first tile does not show the third channel" third_channel

# PTZ: the first tile (now the third channel, index 2) selected, zoom in held and let go.
click 540 300
acc_grab_window "$MAIN" "$ACC_OUT/ptz.png"
xdotool mousemove --window "$MAIN" 239 560 mousedown 1
acc_wait_line recorder2 'quorel-recorder-sim: ptz channel=2 command=11 speed=13 start' 30
xdotool mouseup 1
acc_wait_line recorder2 'quorel-recorder-sim: ptz channel=2 command=11 speed=13 stop' 30

# The fisheye tile selected: the fisheye panel in the dock.
acc_changes window "$MAIN" "$ACC_OUT/fisheye-panel.png" $PANEL -- click 1000 300

# Ceiling with panorama 360: the fisheye tile dewarped, the markers in one strip as
# the ceiling camera sees them (ahead red, right green, left yellow 30 degrees below
# level at a quarter of the width apart; magenta and cyan 60 degrees below).
redraw fisheye-ceiling-pano360 130 636
markers "$ACC_OUT/fisheye-ceiling-pano360.png" $FISHEYE
echo "pano360: red $RED_X,$RED_Y green $GREEN_X,$GREEN_Y yellow $YELLOW_X,$YELLOW_Y magenta $MAGENTA_X,$MAGENTA_Y cyan $CYAN_X,$CYAN_Y"
QUARTER=$((RED_X - YELLOW_X))
[ "$QUARTER" -gt 60 ] || acc_fail "panorama 360: red not right of yellow ($QUARTER)"
near "green x" "$GREEN_X" $((RED_X + QUARTER)) 8
near "red y" "$RED_Y" "$YELLOW_Y" 6
near "green y" "$GREEN_Y" "$YELLOW_Y" 6
near "magenta x" "$MAGENTA_X" $((RED_X + QUARTER / 2)) 8
near "cyan x" "$CYAN_X" $((YELLOW_X - QUARTER / 2)) 8
# Elevations 0 to -80 down the picture's height (its width, four quarters, times 576/704).
near "magenta y" "$MAGENTA_Y" $((RED_Y + QUARTER * 4 * 576 / 704 * 30 / 80)) 10
near "cyan y" "$CYAN_Y" "$MAGENTA_Y" 6

# Wall mount: the buttons in two rows.
acc_changes window "$MAIN" "$ACC_OUT/fisheye-wall.png" $PANEL -- click 88 553
# Wall with 4 PTZ: views looking 60 and 20 degrees left (top) and 20 and 60 right
# (bottom), level: yellow (60 left) in the middle of the top left view, green (60
# right) in the middle of the bottom right one, red (60 up) in none.
redraw fisheye-wall-4ptz 130 582
markers "$ACC_OUT/fisheye-wall-4ptz.png" $FISHEYE
echo "wall 4 PTZ: red $RED_X,$RED_Y green $GREEN_X,$GREEN_Y yellow $YELLOW_X,$YELLOW_Y magenta $MAGENTA_X,$MAGENTA_Y cyan $CYAN_X,$CYAN_Y"
[ -z "$RED_X" ] || acc_fail "wall 4 PTZ: the red marker is in view"
HALF_W=$((GREEN_X - YELLOW_X))
HALF_H=$((GREEN_Y - YELLOW_Y))
near "half width" "$HALF_W" $((HALF_H * 704 / 576)) 8
[ -n "$MAGENTA_X" ] && [ -n "$CYAN_X" ] || acc_fail "wall 4 PTZ: magenta or cyan not in view"
near "cyan in the top right view" $(( CYAN_X > YELLOW_X + HALF_W / 2 ? 1 : 0 )) 1 0
near "cyan below its view's middle" $(( CYAN_Y > YELLOW_Y ? 1 : 0 )) 1 0
near "magenta in the bottom left view" $(( MAGENTA_X < GREEN_X - HALF_W / 2 ? 1 : 0 )) 1 0
near "magenta above its view's middle" $(( MAGENTA_Y < GREEN_Y ? 1 : 0 )) 1 0
