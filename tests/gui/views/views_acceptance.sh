#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with two simulated recorders
# of 8 channels each: the camera views, the layout pop-up and dialog, and the central
# panel as a user meets them. A 4x4 tab of 16 live tiles; a channel dropped onto a tile
# from the explorer; two tiles swapped by a tile drag; a tile expanded and collapsed;
# "4x4 with 3 x (2x2)" chosen from the pop-up; a layout of two fields made, saved,
# applied and deleted in the layout dialog; a second tab grown from 2x2 to 3x3 by
# channels double-clicked in the explorer, then made 4x4 and switched to playback with
# a limit of 4 (paging); the tab saved as a bookmark; logged out and in: the tabs, the
# current tab, the bookmark and an additional monitor stored for the second screen
# come back, the monitor on that screen. The stored rows are checked at each step.
# The X server has one wide screen that the program counts as two (QUOREL_SCREEN_SPLIT):
# Xvfb cannot place a second screen beside the first for Qt.
# ACC_VIEWS_STEPS=<step> stops after that step (see stop_after).
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4
ADMIN_PW=Acc-views-7
STEP=${ACC_VIEWS_STEPS:-all}

# One X screen of two 1280 x 1024 halves.
start_wide_xvfb() {
    acc_require
    local fifo="$ACC_OUT/.display.$$" number=""
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 2560x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>"$ACC_OUT/xvfb.log" &
    ACC_XVFB_PID=$!
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || acc_fail "Xvfb did not start (see $ACC_OUT/xvfb.log)"
    export DISPLAY=":$number" QT_QPA_PLATFORM=xcb QUOREL_SCREEN_SPLIT=2
}

sql() { acc_sql "$QUOREL_DB_NAME" "$1"; }

# A simulated recorder of 8 channels stored for admin with its 2x2 tab; sets REC_PORT.
start_recorder() {
    local name=$1 password=Acc-rec-$1 deadline line
    QUOREL_SIM_ACCOUNTS="admin:$password" "$SIM" --channels 8 --port 0 --discovery-port -1 \
        >"$ACC_OUT/$name.log" 2>&1 &
    ACC_PIDS+=($!)
    deadline=$((SECONDS + 20))
    until line=$(grep -m1 -o 'at tcp://127\.0\.0\.1:[0-9]*' "$ACC_OUT/$name.log"); do
        [ $SECONDS -lt $deadline ] || acc_fail "recorder $name did not start"
        sleep 0.2
    done
    REC_PORT=${line##*:}
    QUOREL_SIM_PORT=$REC_PORT QUOREL_SIM_LOGIN=admin QUOREL_SIM_PASSWORD=$password "$DBTOOL" store-simulator \
        >>"$ACC_OUT/$name.log" 2>&1 || acc_fail "recorder $name was not stored"
}

start_wide_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_views "$ADMIN_PW"
# The set-up's recorder of 4 channels goes; two of 8 come.
quorel_simulator_stop
sql 'DELETE FROM public."ViewCameras"; DELETE FROM public."ViewLayoutCells"; DELETE FROM public."ViewLayouts";
     DELETE FROM public."Views"; DELETE FROM public."Channels"; DELETE FROM public."Devices"'
start_recorder recorder1
PORT1=$REC_PORT
start_recorder recorder2
PORT2=$REC_PORT

# The first recorder's tab becomes a 4x4 of all 16 channels: the second tab's four move
# over, and the channels 5 to 8 of each recorder are added as the client stores them
# (the channel record follows its index: uuid, name, index).
VIEW1=$(sql "SELECT v.id FROM public.\"Views\" v JOIN public.\"ViewCameras\" c ON c.\"ViewId\" = v.id
             WHERE c.endpoint = 'tcp://127.0.0.1:$PORT1' LIMIT 1")
VIEW2=$(sql "SELECT v.id FROM public.\"Views\" v JOIN public.\"ViewCameras\" c ON c.\"ViewId\" = v.id
             WHERE c.endpoint = 'tcp://127.0.0.1:$PORT2' LIMIT 1")
[ -n "$VIEW1" ] && [ -n "$VIEW2" ] || acc_fail "no stored tabs"
sql "UPDATE public.\"ViewLayouts\" SET \"Resolution\" = 4, \"Name\" = '4x4' WHERE \"ViewId\" = $VIEW1"
sql "UPDATE public.\"ViewCameras\" SET \"ViewId\" = $VIEW1, viewpos = viewpos + 4 WHERE \"ViewId\" = $VIEW2"
sql "DELETE FROM public.\"ViewLayouts\" WHERE \"ViewId\" = $VIEW2; DELETE FROM public.\"Views\" WHERE id = $VIEW2"
add_channels() {
    local port=$1 base=$2 row uuid data i
    row=$(sql "SELECT chanuuid, chandata FROM public.\"ViewCameras\" WHERE endpoint = 'tcp://127.0.0.1:$port'
               AND viewpos IN (0, 4) LIMIT 1")
    uuid=${row%%|*}
    data=$(sql "SELECT convert_from(chandata, 'UTF8') FROM public.\"ViewCameras\"
                WHERE endpoint = 'tcp://127.0.0.1:$port' ORDER BY viewpos LIMIT 1")
    for i in 4 5 6 7; do
        python3 - "$uuid" "$data" "$i" >"$ACC_OUT/chan.sql" <<'PY' || acc_fail "channel record"
import sys, uuid
base, data, i = uuid.UUID(sys.argv[1]), bytes.fromhex(sys.argv[2]), int(sys.argv[3])
b = bytearray(base.bytes); b[7] ^= i  # the channel index in the low bits
cid = uuid.UUID(bytes=bytes(b))
# id (field 1), device id (field 2, the first channel's), name (field 3), the rest with index 0
assert data[0] == 0x0a and data[1] == 16 and data[18] == 0x12 and data[36] == 0x1a
nlen = data[37]
name = ("Channel #%02d" % (i + 1)).encode()
rest = bytearray(data[38 + nlen:])
assert rest[2:4] == b"\x28\x00"
rest[3] = i
out = b"\x0a\x10" + cid.bytes + data[18:36] + b"\x1a" + bytes([len(name)]) + name + bytes(rest)
print(f"{cid}|{out.hex()}")
PY
        IFS='|' read -r cid hex <"$ACC_OUT/chan.sql"
        sql "INSERT INTO public.\"ViewCameras\" (\"ViewId\", viewpos, chanuuid, endpoint, chandata)
             VALUES ($VIEW1, $((base + i - 4)), '$cid', 'tcp://127.0.0.1:$port', convert_to('$hex', 'UTF8'))"
    done
}
add_channels "$PORT1" 8
add_channels "$PORT2" 12
sql "SELECT viewpos, chanuuid, endpoint FROM public.\"ViewCameras\" ORDER BY viewpos" >"$ACC_OUT/stored-cameras.txt"

# Other acceptance runs on the machine may hold the program's copies for a while:
# acc_start_client starts it again until it stays.
start_client() {
    acc_start_client "$1" "$CLIENT"
    acc_main_window
}
click() { acc_main_window; acc_click "$MAIN" "$1" "$2"; }
grab() { acc_main_window; acc_grab_window "$MAIN" "$ACC_OUT/$1.png"; }
# A click on the main window that opens a pop-up or a menu: click_opens X Y [BUTTON];
# sets WID to it.
click_opens() { acc_main_window; acc_click_opens "$MAIN" "$@"; }
# What the window shows in a rectangle changes after an action:
#   changes NAME X Y W H [PIXELS] -- command...
# Without PIXELS (200 then) the rectangle holds no moving picture and NAME.png is the
# picture once it has settled; with them it may, and NAME.png is the first changed one.
changes() {
    local name=$1 x=$2 y=$3 w=$4 h=$5 least=200 settle=1
    shift 5
    [ "$1" = -- ] || { least=$1; settle=0; shift; }
    shift
    grab "$name-before"
    "$@"
    acc_grab_changed window "$MAIN" "$ACC_OUT/$name-before.png" "$ACC_OUT/$name.png" $x $y $w $h $least
    [ $settle = 0 ] || acc_grab_settled window "$MAIN" "$ACC_OUT/$name.png" $x $y $w $h
}
# The views' layout changes, as the program logs them.
layouts() { acc_log_count first 'doChangeCameraLayout: FINISH'; }

stop_after() { [ "$STEP" = "$1" ] && exit 0; return 0; }
# Tile I of a 4x4 grid in the window: "x y w h" inside its picture, its caption included.
tile_rect() { echo "$((229 + ($1 % 4) * 248 + 20)) $((105 + ($1 / 4) * 160 + 5)) 200 140"; }
tile_centre() { echo "$((229 + ($1 % 4) * 248 + 124)) $((105 + ($1 / 4) * 160 + 80))"; }
# A region of a grab shows a picture: many colours, not a flat or icon-only area
# (VARIED_MIN colours, 200 unless said: an empty tile's emblem has some 200 over a
# large region, and a region of plain colour bars alone may have fewer).
varied() { [ "$(acc_colours "$ACC_OUT/$1.png" $2 $3 $4 $5)" -gt "${VARIED_MIN:-200}" ]; }
# Waits (bounded) until every listed rectangle ("x y w h") shows a picture.
wait_pictures() {
    local name=$1 deadline=$((SECONDS + 40)) rect ok
    shift
    while :; do
        grab "$name"
        ok=1
        for rect in "$@"; do varied "$name" $rect || { ok=0; break; }; done
        [ $ok = 1 ] && return 0
        [ $SECONDS -lt $deadline ] || acc_fail "$name: no picture at $rect"
        sleep 0.5
    done
}
# The same for tiles of the 4x4 grid.
wait_tiles() {
    local name=$1 i rects=()
    shift
    for i in "$@"; do rects+=("$(tile_rect $i)"); done
    wait_pictures "$name" "${rects[@]}"
}
stored_camera() {
    sql "SELECT chanuuid || '@' || endpoint FROM public.\"ViewCameras\" WHERE \"ViewId\" = $VIEW1 AND viewpos = $1"
}
# A drag with the left button through a few steps: drag X0 Y0 X1 Y1.
drag() {
    acc_main_window
    xdotool mousemove --window "$MAIN" "$1" "$2" mousedown 1
    local step
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --window "$MAIN" $(($1 + ($3 - $1) * step / 8)) $(($2 + ($4 - $2) * step / 8))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
}

ADMIN_ID=$(sql "SELECT id FROM public.\"Users\" WHERE username = 'admin'")
sql "DELETE FROM public.\"Settings\" WHERE \"UserId\" = $ADMIN_ID AND \"Name\" = 'cs_playback_limit'"
sql "INSERT INTO public.\"Settings\" (\"Name\", \"Value\", \"UserId\") VALUES ('cs_playback_limit', '4', $ADMIN_ID)"

start_client first
acc_login admin "$ADMIN_PW" first
# The 4x4 tab of 16 live tiles.
wait_tiles grid-4x4 $(seq 0 15)
stop_after setup

# The explorer's tree: the first recorder opened.
changes explorer 0 105 220 500 -- click 12 116
stop_after explorer

# "Camera 08" of the opened recorder dropped onto the first tile.
BEFORE0=$(stored_camera 0)
drag 100 260 $(tile_centre 0)
dropped() { AFTER0=$(stored_camera 0); [ -n "$AFTER0" ] && [ "$AFTER0" != "$BEFORE0" ]; }
acc_wait_until 30 "dropped: tile 0 still stores '$BEFORE0'" dropped
wait_tiles dropped 0
stop_after drop

# Tiles 2 and 3 swapped by dragging one onto the other.
BEFORE2=$(stored_camera 2)
BEFORE3=$(stored_camera 3)
drag $(tile_centre 2) $(tile_centre 3)
swapped() { [ "$(stored_camera 2)" = "$BEFORE3" ] && [ "$(stored_camera 3)" = "$BEFORE2" ]; }
acc_wait_until 30 "swapped: tiles 2 and 3 are not swapped in the database" swapped
wait_tiles swapped 2 3
stop_after swap

# Tile 5 expanded by a double click covers the view; a second one brings the grid back.
# The first tile's place shows another picture at once (the clock in a picture changes
# only a few hundred pixels).
double_click() { acc_main_window; xdotool mousemove --window "$MAIN" "$1" "$2" click --repeat 2 --delay 80 1; }
changes expanded $(tile_rect 0) 9000 -- double_click $(tile_centre 5)
wait_pictures expanded "240 110 970 620"
stop_after expand
changes collapse $(tile_rect 0) 9000 -- double_click 720 420
wait_tiles collapsed $(seq 0 15)
stop_after collapse

# The layout pop-up under the top bar's layout button.
# A choice in the pop-up closes it and lays the view out anew: choose X Y.
choose() {
    local popup=$WID before
    before=$(layouts)
    click "$1" "$2"
    acc_wait_window_gone "$popup"
    acc_wait_more_lines first 'doChangeCameraLayout: FINISH' "$before"
}
click_opens 444 44
acc_grab_screen "$ACC_OUT/layout-popup.png"
stop_after popup
# "4x4 with 3 x (2x2)", the last of the second row: three large tiles and four small.
choose 682 157
wait_pictures layout-7 "$(tile_rect 10)" "$(tile_rect 11)" "$(tile_rect 14)" "$(tile_rect 15)" \
    "330 160 300 200" "830 160 300 200" "330 480 300 200"
acc_wait_sql "$QUOREL_DB_NAME" 4 "SELECT \"Resolution\" FROM public.\"ViewLayouts\" WHERE \"ViewId\" = $VIEW1"
acc_wait_sql "$QUOREL_DB_NAME" 3 "SELECT count(*) FROM public.\"ViewLayoutCells\" c
    JOIN public.\"ViewLayouts\" l ON l.id = c.\"LayoutId\" WHERE l.\"ViewId\" = $VIEW1"
stop_after layout

# The layout dialog from the pop-up's last button.
# The layout dialog from the pop-up: open_dialog Y of its button; sets DIALOG.
open_dialog() {
    click_opens 444 44
    click_opens 742 "$1"
    DIALOG=$WID
}
open_dialog 156
acc_grab_screen "$ACC_OUT/layout-dialog.png"
stop_after dialog
# The dialog stands centred on the window: its parts in screen coordinates.
DX=775 DY=380
# Editor cell (row, column) of the 6x6 grid of a new layout.
cell_at() { echo "$((DX + 5 + 132 * $2 + 66)) $((DY + 113 + 24 * $1 + 12))"; }
screen_drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    local step
    for step in 1 2 3 4 5 6; do
        xdotool mousemove $(($1 + ($3 - $1) * step / 6)) $(($2 + ($4 - $2) * step / 6))
        sleep 0.1
    done
    xdotool mouseup 1
}
# The dialog's picture changes and settles after an action: in_dialog command...
in_dialog() {
    eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
    acc_grab_window "$DIALOG" "$ACC_OUT/dialog-before.png"
    "$@"
    acc_grab_changed window "$DIALOG" "$ACC_OUT/dialog-before.png" "$ACC_OUT/dialog-after.png" 0 0 "$WIDTH" "$HEIGHT" 50
    acc_grab_settled window "$DIALOG" "$ACC_OUT/dialog-after.png"
}
screen_click() { xdotool mousemove "$1" "$2" click 1; }
in_dialog screen_click $((DX + 229)) $((DY + 88))         # New
in_dialog screen_drag $(cell_at 0 0) $(cell_at 1 1)
in_dialog screen_drag $(cell_at 3 2) $(cell_at 5 4)
acc_grab_screen "$ACC_OUT/layout-new.png"
in_dialog screen_click $((DX + 313)) $((DY + 88))         # Save
acc_grab_screen "$ACC_OUT/layout-saved.png"
new_layout() { NEW_LAYOUT=$(sql "SELECT id FROM public.\"ViewLayouts\" WHERE \"Name\" = 'New Layout 1' AND \"ViewId\" = -1"); [ -n "$NEW_LAYOUT" ]; }
acc_wait_until 30 "layout-saved: no stored 'New Layout 1'" new_layout
sql "SELECT x, y, width, height FROM public.\"ViewLayoutCells\" WHERE \"LayoutId\" = $NEW_LAYOUT ORDER BY y, x" \
    >"$ACC_OUT/new-layout-cells.txt"
stop_after saved
screen_click $((DX + 989)) $((DY + 18))                  # the dialog's close button
acc_wait_window_gone "$DIALOG"
click_opens 444 44
acc_grab_screen "$ACC_OUT/layout-popup-new.png"
stop_after popup2
# The new layout, now the sixth of the second row, applied to the tab: its first
# field spans two rows and columns of six.
choose 742 152
# The whole field, caption and bars: the bars alone hold few colours.
VARIED_MIN=1000 wait_pictures layout-applied "240 112 310 200"
acc_wait_sql "$QUOREL_DB_NAME" "6/New Layout 1" \
    "SELECT \"Resolution\" || '/' || \"Name\" FROM public.\"ViewLayouts\" WHERE \"ViewId\" = $VIEW1"
# Deleted in the dialog, confirmed.
open_dialog 207
acc_grab_screen "$ACC_OUT/layout-dialog-2.png"
acc_click_opens - $((DX + 483)) $((DY + 88))             # Delete
ASK=$WID
acc_grab_screen "$ACC_OUT/layout-delete-ask.png"
screen_click $((DX + 573)) $((DY + 219))                 # the question's Delete
acc_wait_window_gone "$ASK"
acc_grab_settled window "$DIALOG" "$ACC_OUT/dialog-after.png"
acc_grab_screen "$ACC_OUT/layout-deleted.png"
layout_rows() {
    sql "SELECT (SELECT count(*) FROM public.\"ViewLayouts\" WHERE id = $NEW_LAYOUT)
              + (SELECT count(*) FROM public.\"ViewLayoutCells\" WHERE \"LayoutId\" = $NEW_LAYOUT)"
}
deadline=$((SECONDS + 10))
until [ "$(layout_rows)" = 0 ]; do
    [ $SECONDS -lt $deadline ] || acc_fail "layout-deleted: 'New Layout 1' ($NEW_LAYOUT) is still stored: $(layout_rows) rows"
    sleep 0.5
done
screen_click $((DX + 989)) $((DY + 18))
acc_wait_window_gone "$DIALOG"
stop_after deleted

# A second tab through the tab bar's menu, set to 2x2 from the pop-up, then five
# channels double-clicked in the explorer: four fill it, the fifth grows it to 3x3.
# The tabs in the tab bar; the application menu's top entry.
TAB_BAR="229 72 990 26"
APP_MENU="0 70 200 100"
keys() { xdotool key "$@"; }
new_tab() {
    click_opens 900 75 3
    keys Down Return
}
changes tab-added $TAB_BAR -- new_tab
click_opens 444 44
choose 502 97
# The tabs not bookmarks on the main window beside the first.
second_cameras() {
    sql "SELECT count(*) FROM public.\"ViewCameras\" c JOIN public.\"Views\" v ON v.id = c.\"ViewId\"
         WHERE v.id <> $VIEW1 AND NOT v.\"IsBookmark\" AND v.\"MonitorType\" = 0"
}
# On a starved machine xdotool can sleep past the double-click interval between its
# two clicks, which the program then rightly reads as two clicks: one more double
# click after 20 s without the channel. A slow first one adding it after all gives a
# sixth camera, which changes none of the checks below.
stored_at_least() { [ "$(second_cameras)" -ge "$1" ]; }
for row in 1 2 3 4 5; do
    double_click 100 $((116 + 18 * row))
    deadline=$((SECONDS + 20))
    until stored_at_least "$row" || [ $SECONDS -ge $deadline ]; do sleep 0.3; done
    if ! stored_at_least "$row"; then
        echo "grown: channel $row not stored after 20 s; double-clicked again" >&2
        double_click 100 $((116 + 18 * row))
    fi
    acc_wait_until 30 "grown: channel $row is not stored in the second tab" stored_at_least "$row"
done
acc_wait_sql "$QUOREL_DB_NAME" 3 "SELECT l.\"Resolution\" FROM public.\"ViewLayouts\" l JOIN public.\"Views\" v
    ON v.id = l.\"ViewId\" WHERE v.id <> $VIEW1 AND NOT v.\"IsBookmark\" AND v.\"MonitorType\" = 0"
# Five tiles of the 3x3 grid.
grown=()
for i in 0 1 2 3 4; do grown+=("$((229 + (i % 3) * 330 + 40)) $((105 + (i / 3) * 213 + 5)) 250 150"); done
VARIED_MIN=600 wait_pictures grown "${grown[@]}"
stop_after grown
click_opens 300 85 3
acc_grab_screen "$ACC_OUT/tab-menu.png"
keys Escape
acc_wait_window_gone "$WID"
acc_open_app_menu
hover() { acc_main_window; xdotool mousemove --window "$MAIN" "$1" "$2"; }
changes app-menu-hover 0 170 200 60 -- hover 99 196
acc_grab_screen "$ACC_OUT/app-menu-view.png"
stop_after menus
changes app-menu-closed $APP_MENU -- keys Escape Escape

# The second tab set to 4x4 and switched to playback: with a limit of 4 it pages.
click_opens 444 44
choose 622 97
# The program pages the tab's cameras by the limit once it plays back.
paged=$(acc_log_count first 'PL_LIMIT: SET: FORCED | limit=4 ')
click 267 44
acc_wait_more_lines first 'PL_LIMIT: SET: FORCED | limit=4 ' "$paged"
grep -q "PL_LIMIT.*SET LIMIT 4" "$ACC_OUT/first.log" || acc_fail "playback: no playback limit of 4"
grab playback
stop_after playback

# The top bar's mode buttons.
changes live 100 30 240 28 -- click 165 44

# The second tab saved as a bookmark through the tab bar's menu ("SAVE").
click_opens 448 85 3
acc_note_windows
keys Down Down Down Down Return
acc_wait_new_window
SAVE=$WID
acc_grab_screen "$ACC_OUT/bookmark-save.png"
keys Return                                               # under the tab's name
acc_wait_window_gone "$SAVE"
acc_wait_sql "$QUOREL_DB_NAME" 1 "SELECT count(*) FROM public.\"Views\" WHERE \"IsBookmark\" AND \"Name\" = 'View 2'"
grab bookmark-saved
stop_after bookmark

# Logged out through the menu; meanwhile an additional monitor of four channels is
# stored for the second screen; logged in again: the tabs, the current tab and the
# monitor come back.
TABS_BEFORE=$(sql "SELECT string_agg(\"Name\", ',' ORDER BY \"TabIndex\") FROM public.\"Views\"
                   WHERE NOT \"IsBookmark\" AND \"MonitorType\" = 0")
acc_open_app_menu
click 138 258
acc_wait_window '^Dialog$'
acc_grab_screen "$ACC_OUT/logged-out.png"
# The window onto the first screen, so that the second is free for the monitor.
xdotool windowmove "$MAIN" 28 128
MON_UUID=$(python3 -c 'import uuid; print("{%s}" % uuid.uuid4())')
sql "INSERT INTO public.\"Views\" (\"Uuid\", \"Name\", \"MonitorType\", \"MonitorScreenIndex\", \"UserId\")
     VALUES ('$MON_UUID', 'Additional Monitor 1', 1, 1, $ADMIN_ID)"
MON_VIEW=$(sql "SELECT id FROM public.\"Views\" WHERE \"Uuid\" = '$MON_UUID'")
sql "INSERT INTO public.\"ViewLayouts\" (\"Uuid\", \"Name\", \"Resolution\", \"UserId\", \"ViewId\")
     VALUES ('$(python3 -c 'import uuid; print("{%s}" % uuid.uuid4())')', '4 cameras (2x2)', 2, $ADMIN_ID, $MON_VIEW)"
sql "UPDATE public.\"Views\" SET \"ViewLayoutId\" = (SELECT id FROM public.\"ViewLayouts\" WHERE \"ViewId\" = $MON_VIEW)
     WHERE id = $MON_VIEW"
sql "INSERT INTO public.\"ViewCameras\" (\"ViewId\", viewpos, chanuuid, endpoint, chandata)
     SELECT $MON_VIEW, viewpos - 8, chanuuid, endpoint, chandata FROM public.\"ViewCameras\"
     WHERE \"ViewId\" = $VIEW1 AND viewpos BETWEEN 8 AND 11"
acc_login admin "$ADMIN_PW" first
acc_wait_window '^Additional Monitor 1$'
MON_WIN=$WID
# The monitor may show before it is moved onto its screen.
on_second_screen() { eval "$(xdotool getwindowgeometry --shell "$MON_WIN")"; [ "$X" -ge 1280 ]; }
acc_wait_until 30 "relogged: the monitor is not on the second screen" on_second_screen
acc_grab_screen "$ACC_OUT/relogged.png"
acc_wait_sql "$QUOREL_DB_NAME" "$TABS_BEFORE" "SELECT string_agg(\"Name\", ',' ORDER BY \"TabIndex\") FROM public.\"Views\"
    WHERE NOT \"IsBookmark\" AND \"MonitorType\" = 0"
stop_after relogged
