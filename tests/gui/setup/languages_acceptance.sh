#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with a simulated recorder: the
# admin switches the language through Client Setup to German, Russian and Ukrainian in
# turn, live, in one session. In each language the main window with its playing tiles,
# Client Setup, user management with its device rights, the stored tab in playback with
# its timeline, a new export tab, an empty playback tab, a live view of nine tiles and
# the layout editor are grabbed to <lang>-<what>.png (English first, as the base): each
# is styled, differs where its texts are from the same grab in the language before,
# and the program lives on.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 REGION=$5
ADMIN_PW=Acc-admin-9
ACCENT=#1692e8
RECORD=#78cb54      # a record's colour in the timeline

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_languages "$ADMIN_PW"
stored() { acc_sql "$QUOREL_DB_NAME" "$1"; }
stored_language() {
    stored "SELECT s.\"Value\" FROM public.\"Settings\" s JOIN public.\"Users\" u ON u.id = s.\"UserId\"
            WHERE u.username = 'admin' AND s.\"Name\" = 'cs_language'"
}
language_is() { [ "$(stored_language)" = "$1" ]; }

# Where each grab holds texts, in its window's coordinates.
MAIN_TEXTS="35 20 440 40"                       # MENU, LIVE, PLAYBACK, EXPORT
SETUP_TEXTS="0 0 500 300"                       # the title and the settings' labels
USERS_TEXTS="0 0 830 110"                       # the title and the tabs
TIMELINE_TEXTS="35 20 440 40  5 560 340 25"     # the menu bar, the calendar's and timeline's titles
EXPORT_TEXTS="35 20 440 40  240 380 960 150"    # the menu bar and the export form
# The stored tab's four tiles with the explorer in the dock, live and in playback, and
# the export tab's preview tile.
TILES="250 150 460 250  746 150 460 250  250 470 460 250  746 470 460 250"
PLAYBACK_TILES="285 110 380 205  781 110 380 205  285 327 380 205  781 327 380 205"
PREVIEW="580 135 290 200"
# The export tab in the tab bar, and where a tab added beside the stored one stands.
EXPORT_TAB="378 66 168 38"
ADDED_TAB="378 66 168 38"
# The timeline's record lines.
STRIP="440 660 775 80"

# The language shown now and the one before, as the grabs' names give them.
LANG_NOW=en LANG_BEFORE=

# Grabs a window to $ACC_OUT/<lang>-<what>.png until it is painted in the program's
# style and, in every rectangle given, differs from the same grab in the language
# before: grab_in_language WHAT WINDOW [X Y W H...]. The program retranslates on its
# next events, so the grab is repeated (20 s at most).
grab_in_language() {
    local what=$1 window=$2 deadline=$((SECONDS + 20)) png before
    shift 2
    png="$ACC_OUT/$LANG_NOW-$what.png"
    before="$ACC_OUT/$LANG_BEFORE-$what.png"
    until "$QUOREL_GRAB" --window "$window" "$png" && "$QUOREL_GRAB" --check "$png" "$ACCENT" 2>/dev/null &&
          { [ -z "$LANG_BEFORE" ] || [ $# -eq 0 ] || "$REGION" changed --pixels 50 "$before" "$png" "$@" >/dev/null 2>&1; }; do
        if [ $SECONDS -ge $deadline ]; then
            acc_check_colours "$png" "$ACCENT"
            "$REGION" changed --pixels 50 "$before" "$png" "$@"
            acc_fail "$LANG_NOW-$what.png: still in the language before ($LANG_BEFORE)"
        fi
        sleep 0.3
    done
    alive
}
alive() {
    acc_is_running client || acc_fail "the program ended: $(tail -5 "$ACC_OUT/client.log")"
    acc_main_window
    [ -n "$MAIN" ] || acc_fail "the main window is gone"
}
# Whether the main window shows a colour in a rectangle (none when both are empty) and
# pictures in the others: showing "X Y W H" COLOUR X Y W H...
showing() {
    local png="$ACC_OUT/.showing.png" strip=$1 colour=$2
    shift 2
    acc_main_window
    acc_grab_window "$MAIN" "$png"
    { [ -z "$colour" ] || "$REGION" colour "$png" $strip "$colour" >/dev/null 2>&1; } &&
        "$REGION" playing "$png" "$@" >/dev/null 2>&1
}
# Whether the main window differs from a grab in a rectangle: differs PNG X Y W H.
differs() {
    local png="$ACC_OUT/.differs.png" before=$1
    shift
    acc_main_window
    acc_grab_window "$MAIN" "$png"
    "$REGION" changed --pixels 50 "$before" "$png" "$@" >/dev/null 2>&1
}
click() { acc_main_window; acc_click_settle "$MAIN" "$1" "$2" "${3:-0.6}"; }

# The application menu's Setup submenu with one of its entries clicked: setup_entry Y.
setup_entry() {
    click 55 38
    xdotool mousemove --window "$MAIN" 99 196
    sleep 1
    xdotool mousemove --window "$MAIN" 330 "$1" click 1
}

# Waits until each tile's picture is varied and moves between two grabs (40 s at most).
tiles_playing() {
    local deadline=$((SECONDS + 40)) a="$ACC_OUT/.tiles-a.png" b="$ACC_OUT/.tiles-b.png"
    until acc_grab_window "$MAIN" "$a" && sleep 1 && acc_grab_window "$MAIN" "$b" &&
          "$REGION" varied "$a" $TILES >/dev/null 2>&1 && "$REGION" changed "$a" "$b" $TILES >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || acc_fail "$LANG_NOW: the live tiles do not play"
    done
}

# The grabs of one language: the main window live, user management and its device
# rights, the stored tab in playback, an export tab; the export tab closed; a tab added
# in playback, then live as nine tiles, the layout editor, the tab closed and the stored
# tab live again.
grab_all() {
    alive
    grab_in_language main "$MAIN" $MAIN_TEXTS
    tiles_playing
    setup_entry 380                             # User Setup
    acc_wait_dialog 830
    grab_in_language users "$DIALOG" $USERS_TEXTS
    acc_click_settle "$DIALOG" 79 118           # admin
    acc_click_settle "$DIALOG" 368 88           # Device Permissions
    grab_in_language device-rights "$DIALOG" $USERS_TEXTS
    acc_click "$DIALOG" 756 522                 # Close
    acc_wait_window_gone "$DIALOG"
    click 266 44                                # PLAYBACK
    acc_wait_until 30 "$LANG_NOW: no records or pictures in the timeline" showing \
        "$STRIP" "$RECORD" $PLAYBACK_TILES
    grab_in_language timeline "$MAIN" $TIMELINE_TEXTS
    click 369 44                                # EXPORT
    acc_wait_until 30 "$LANG_NOW: the export tab shows no picture" showing "" "" $PREVIEW
    grab_in_language export "$MAIN" $EXPORT_TEXTS
    click 1150 503                              # the export tab's Close, right of its middle: it moves with the labels
    acc_wait_until 15 "$LANG_NOW: the export tab stays" differs "$ACC_OUT/$LANG_NOW-export.png" $EXPORT_TAB
    click 290 75                                # the stored tab
    # An empty playback tab from the tab bar's menu ("Add tab"), then live as nine tiles.
    acc_grab_window "$MAIN" "$ACC_OUT/.before-add.png"
    acc_click_opens "$MAIN" 900 75 3
    xdotool key Down Return
    acc_wait_window_gone "$WID"
    acc_wait_until 15 "$LANG_NOW: no tab added" differs "$ACC_OUT/.before-add.png" $ADDED_TAB
    grab_in_language playback-empty "$MAIN" $TIMELINE_TEXTS
    click 165 44                                # LIVE
    acc_click_opens "$MAIN" 444 44              # the layouts' pop-up
    click 562 97                                # 3x3
    grab_in_language live-3x3 "$MAIN" $MAIN_TEXTS
    # The layout editor from the pop-up's last button.
    acc_click_opens "$MAIN" 444 44
    acc_click_opens "$MAIN" 742 156
    local editor=$WID
    grab_in_language layout-editor "$editor"
    xdotool key Escape
    acc_wait_window_gone "$editor"
    # The added tab closed from its menu (Rename, Clear tab, Close, ...).
    acc_click_opens "$MAIN" 448 75 3
    xdotool key Down Down Down Return
    acc_wait_window_gone "$WID"
    click 290 75                                # the stored tab
    click 165 44                                # LIVE
}

# Client Setup opened, the next language in its list chosen and applied: switch_to
# CODE INDEX. The dialog turns to that language itself.
switch_to() {
    setup_entry 290                             # Client Setup
    acc_wait_dialog 700
    local dialog=$DIALOG
    [ -n "$LANG_BEFORE" ] || grab_in_language client-setup "$dialog"
    LANG_BEFORE=$LANG_NOW LANG_NOW=$1
    acc_click_settle "$dialog" 570 51
    xdotool key --delay 100 Down Return
    sleep 0.5
    acc_click "$dialog" 352 423                 # Apply
    acc_wait_until 15 "$1: the language was not stored" language_is "$2"
    grab_in_language client-setup "$dialog" $SETUP_TEXTS
    acc_click "$dialog" 685 14                  # the close button
    acc_wait_window_gone "$dialog"
}

acc_start_client client "$CLIENT"
acc_login admin "$ADMIN_PW" client
grab_all
switch_to de 1
grab_all
switch_to ru 2
grab_all
switch_to uk 3
grab_all
echo "languages acceptance passed"
