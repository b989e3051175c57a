#!/usr/bin/env bash
# Under Xvfb, the real quorel-client as ./run.sh sets it up (a simulated recorder with
# four channels and its stored live 2x2 tab "Live"), with a second recorder that holds
# no record at all and a stored tab "Mixed" of that recorder's first channel and the
# first recorder's: the first tab renamed through its tab menu while in PLAYBACK, then
# LIVE and a layout change: the new name is stored and comes back after a logout and a
# login; in "Mixed" (its first line without records) the timeline zoomed in and the
# cursor moved, then another tab and back: the zoom and the cursor are where they were;
# the only tab left closed while in PLAYBACK: an empty live "View 1".
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 CHECK=$5
ADMIN_PW=Acc-tabs-7
EMPTY_PW=Acc-empty-7

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_tabs "$ADMIN_PW"
sql() { acc_sql "$QUOREL_DB_NAME" "$1"; }
grab() { acc_grab_screen "$ACC_OUT/$1.png"; }
check() { "$CHECK" "$@" || acc_fail "check $* failed"; }

# The second recorder, without records, stored for admin with its own 2x2 tab; that tab
# becomes "Mixed": its channel 1 first, the first recorder's channel 1 beside it.
acc_start_recorder "$SIM" empty "$EMPTY_PW" --channels 4 --discovery-port -1 --record-days 0
EMPTY_PORT=$ACC_PORT
QUOREL_SIM_PORT=$EMPTY_PORT QUOREL_SIM_LOGIN=admin QUOREL_SIM_PASSWORD=$EMPTY_PW "$DBTOOL" store-simulator \
    >>"$ACC_OUT/empty.log" 2>&1 || acc_fail "the recorder without records was not stored"
EMPTY_END="tcp://127.0.0.1:$EMPTY_PORT"
VIEW_LIVE=$(sql "SELECT DISTINCT c.\"ViewId\" FROM public.\"ViewCameras\" c WHERE c.endpoint <> '$EMPTY_END'")
VIEW_MIXED=$(sql "SELECT DISTINCT c.\"ViewId\" FROM public.\"ViewCameras\" c WHERE c.endpoint = '$EMPTY_END'")
[ -n "$VIEW_LIVE" ] && [ -n "$VIEW_MIXED" ] || acc_fail "no stored tabs"
sql "DELETE FROM public.\"ViewCameras\" WHERE \"ViewId\" = $VIEW_MIXED AND viewpos > 0"
sql "INSERT INTO public.\"ViewCameras\" (\"ViewId\", viewpos, chanuuid, endpoint, chandata)
     SELECT $VIEW_MIXED, 1, chanuuid, endpoint, chandata FROM public.\"ViewCameras\"
     WHERE \"ViewId\" = $VIEW_LIVE AND viewpos = 0"
sql "UPDATE public.\"Views\" SET \"Name\" = 'Mixed', \"TabIndex\" = 1 WHERE id = $VIEW_MIXED"
sql "UPDATE public.\"Views\" SET \"TabIndex\" = 0 WHERE id = $VIEW_LIVE"
tab_names() { sql "SELECT string_agg(\"Name\", '|' ORDER BY \"TabIndex\") FROM public.\"Views\" WHERE NOT \"IsBookmark\""; }

# Screen coordinates (the window at its first-start place): the tabs of the tab bar,
# the top bar's mode buttons, the timeline under a playback tab.
TAB1="335 213" TAB2="475 213"
LIVE="193 172" PLAYBACK="296 172"
TABS="265 195 300 32"
TIMELINE="262 700 985 185"
CURSOR_TIME="36 712 104 20"
click() { xdotool mousemove $1 $2 click 1 || acc_fail "click at $1,$2 not sent"; }
# A tab's menu entry by its row (1 Rename, 2 Clear tab, 3 Close, 4 SAVE): tab_entry TAB ROW.
tab_entry() {
    local at=($1)
    acc_menu_at ${at[0]} ${at[1]}
    grab "tab-menu-$2"
    xdotool mousemove $((at[0] + 40)) $((at[1] + 13 + ($2 - 1) * 25)) click 1
    acc_wait_window_gone "$MENU"
}
# The program's own log lines of a kind: log_count PATTERN.
log_count() { acc_log_count main "$1"; }
# A click on a mode button of the top bar ($LIVE, $PLAYBACK), until the client has been
# told the new mode and the wait panel it shows meanwhile has closed.
mode() {
    local before
    before=$(log_count 'SetPlaybackMode(')
    click $1 $2
    acc_wait_more_lines main 'SetPlaybackMode(' "$before"
    acc_wait_ui_panel_closed main
}
# A click on a tab that switches to it: the switch shows the wait panel, which swallows
# the clicks made before it has closed again, as it does an operator's.
switch_tab() {
    local before
    before=$(log_count 'UI wait panel shown')
    click $1 $2
    acc_wait_more_lines main 'UI wait panel shown' "$before"
    acc_wait_ui_panel_closed main
}

acc_start_client main "$CLIENT"
acc_login admin "$ADMIN_PW" main
acc_grab_settled screen - "$ACC_OUT/start.png" $TABS
[ "$(tab_names)" = "Live|Mixed" ] || acc_fail "stored tabs: $(tab_names)"

# ---- A name given in PLAYBACK stays after LIVE, a layout change and the next login.
click $TAB1
mode $PLAYBACK
grab playback
tab_entry "$TAB1" 1
acc_wait_dialog 248
acc_type_at "$DIALOG" 120 88 Gate
acc_click "$DIALOG" 68 136      # OK
acc_wait_window_gone "$DIALOG"
acc_wait_until 30 "the rename was not stored: $(tab_names)" test "$(tab_names)" = "Gate|Mixed"
grab renamed-in-playback
mode $LIVE
# The layout from the first tile's menu: "Set Layout", 9 cameras (3x3).
acc_menu_at 500 400
acc_hover_opens - 529 560 570 580 590 600 610
for at in "700 529" "760 529" "790 555" "790 581"; do xdotool mousemove $at; done
xdotool click 1
acc_wait_sql "$QUOREL_DB_NAME" 3 "SELECT l.\"Resolution\" FROM public.\"ViewLayouts\" l
    JOIN public.\"Views\" v ON v.id = l.\"ViewId\" WHERE NOT v.\"IsBookmark\" AND v.\"TabIndex\" = 0"
grab renamed-live-3x3
[ "$(tab_names)" = "Gate|Mixed" ] || acc_fail "after LIVE and a layout change the tabs are stored as $(tab_names)"
acc_main_window
acc_open_app_menu
xdotool mousemove --window "$MAIN" 110 280 click 1
acc_login admin "$ADMIN_PW" main
acc_grab_settled screen - "$ACC_OUT/renamed-after-login.png" $TABS
[ "$(tab_names)" = "Gate|Mixed" ] || acc_fail "after the login the tabs are stored as $(tab_names)"
check changed --pixels 101 "$ACC_OUT/start.png" "$ACC_OUT/renamed-after-login.png" $TABS

# ---- A tab whose first line has no records keeps its zoom and cursor over a switch.
switch_tab $TAB2
mode $PLAYBACK
acc_grab_settled screen - "$ACC_OUT/mixed-playback.png" $TIMELINE
# Zoomed in around the middle of the timeline by the wheel, the cursor put there.
for i in 1 2 3 4; do xdotool mousemove 700 790 click 4; sleep 0.3; done
click 700 790
acc_grab_settled screen - "$ACC_OUT/mixed-zoomed.png" $TIMELINE
# The zoom the program stored for "Mixed" each time the tab was left.
saves() { grep -o 'SAVE TAB \[Mixed\]:zoom=[0-9.]*' "$ACC_OUT/main.log" | sed 's/.*zoom=//'; }
saved() { [ "$(saves | wc -l)" -ge "$1" ]; }
switch_tab $TAB1
acc_wait_until 30 "leaving Mixed stored no timeline state" saved 1
ZOOM=$(saves | tail -1)
[ "${ZOOM%%.*}" -gt 0 ] || acc_fail "the wheel did not zoom in (zoom $ZOOM)"
# The cursor's place as the program last sent it to the recorders.
plays() { grep -o 'InternalPlay: [$]* *: @ [^:]*:[0-9:]*' "$ACC_OUT/main.log" | sed 's/.*@ //'; }
POS=$(plays | tail -1)
[ -n "$POS" ] || acc_fail "no playback position sent"
PLAYS=$(plays | grep -cxF "$POS")
switch_tab $TAB2
sent_again() { [ "$(plays | grep -cxF "$POS")" -gt "$PLAYS" ]; }
acc_wait_until 60 "the cursor of Mixed was not sent to $POS again" sent_again
# Once both recorders have answered, the empty one and the other in whichever order,
# the cursor's time (the calendar's time field) is the one the tab was left with, and
# the timeline is still zoomed in when the tab is left again. The scroll may differ by a
# few pixels: the view is centred again on what it showed.
back() { "$QUOREL_GRAB" --screen "$ACC_OUT/mixed-back.png" &&
         ! "$CHECK" changed --pixels 10 "$ACC_OUT/mixed-zoomed.png" "$ACC_OUT/mixed-back.png" $CURSOR_TIME; }
acc_wait_until 60 "the cursor of Mixed did not come back where it was" back
acc_grab_settled screen - "$ACC_OUT/mixed-back.png" $TIMELINE
switch_tab $TAB1
acc_wait_until 30 "leaving Mixed again stored no timeline state" saved 2
# Stored as a position on the zoom ladder, which the timeline's width may lengthen by
# an entry: zoomed in still, not fully out.
AGAIN=$(saves | tail -1)
[ "${AGAIN%%.*}" -gt 0 ] || acc_fail "the zoom of Mixed went from $ZOOM to $AGAIN"

# ---- The only tab closed in PLAYBACK: an empty live "View 1".
tab_entry "$TAB2" 3
acc_wait_sql "$QUOREL_DB_NAME" "Gate" "SELECT string_agg(\"Name\", '|') FROM public.\"Views\" WHERE NOT \"IsBookmark\""
mode $PLAYBACK
grab only-tab-playback
tab_entry "$TAB1" 3
acc_wait_sql "$QUOREL_DB_NAME" "View 1" "SELECT string_agg(\"Name\", '|') FROM public.\"Views\" WHERE NOT \"IsBookmark\""
acc_wait_sql "$QUOREL_DB_NAME" 0 "SELECT count(*) FROM public.\"ViewCameras\" c
    JOIN public.\"Views\" v ON v.id = c.\"ViewId\" WHERE NOT v.\"IsBookmark\""
grab only-tab-closed
