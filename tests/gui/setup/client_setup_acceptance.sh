#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with a simulated recorder: the
# admin opens Client Setup from the menu, picks "Deutsch" and a new export folder
# through the folder chooser and applies; the main window turns German at once and a
# new export tab starts in that folder. The View submenu is shown to the admin (all
# groups) and to a user who holds only the Multi Monitor right (the monitor group).
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4
ADMIN_PW=Acc-admin-7
MONITOR_PW=Acc-monitor-7
ACCENT=#1692e8
EXPORT_DIR="$ACC_OUT/exports-de"

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_setup "$ADMIN_PW"
rm -rf "$EXPORT_DIR"
mkdir -p "$EXPORT_DIR"
stored() { acc_sql "$QUOREL_DB_NAME" "$1"; }
setting() {
    stored "SELECT s.\"Value\" FROM public.\"Settings\" s JOIN public.\"Users\" u ON u.id = s.\"UserId\"
            WHERE u.username = '$1' AND s.\"Name\" = '$2'"
}

# Whether a rectangle differs between two grabs: changed A.png B.png X Y W H.
changed() { "$QUOREL_REGION" changed --pixels 1 "$@"; }
# Prints "W H id" of every mapped top-level window (menus included, which have no name).
popup_sizes() {
    local w info
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
        info=$(xwininfo -id "$w" 2>/dev/null) || continue
        grep -q "Map State: IsViewable" <<<"$info" || continue
        echo "$(awk '/Width:/ {print $2}' <<<"$info") $(awk '/Height:/ {print $2}' <<<"$info") $w"
    done
}
# Opens the application menu and its View submenu; checks that a popup of the
# submenu's height (the panel's fixed height + 5) is shown and grabs the screen.
view_submenu() {
    local height=$1 png=$2
    acc_open_app_menu
    acc_note_windows
    xdotool mousemove --window "$MAIN" 99 100
    acc_wait_new_window
    popup_sizes | grep -q " $height " || acc_fail "no View submenu $height high: $(popup_sizes | tr '\n' ';')"
    acc_grab_styled screen - "$png" "$ACCENT"
    acc_changes window "$MAIN" "$ACC_OUT/menu-closed.png" 0 70 200 100 -- xdotool key Escape Escape
}

acc_start_client admin "$CLIENT"
acc_login admin "$ADMIN_PW" admin
channels_stored() { [ "$(stored "SELECT count(*) FROM public.\"Channels\"")" -ge 4 ]; }
acc_wait_until 30 "the recorder's channels were not stored" channels_stored
acc_main_window
# The menu bar (MENU, LIVE, PLAYBACK, EXPORT) in the window's grab.
BAR="35 20 440 40"
acc_grab_styled window "$MAIN" "$ACC_OUT/main-english.png" "$ACCENT"

# The View submenu with every group: 450 + 5.
view_submenu 455 "$ACC_OUT/view-submenu-admin.png"

# Client Setup, the middle entry of the Setup submenu.
acc_open_setup_menu
acc_click "$MAIN" "${CLIENT_SETUP_X:-330}" "${CLIENT_SETUP_Y:-290}"
acc_wait_window '^Dialog$'
DLG=$WID
eval "$(xdotool getwindowgeometry --shell "$DLG")"
[ "$WIDTH $HEIGHT" = "700 450" ] || acc_fail "the client setup dialog is $WIDTH x $HEIGHT"
acc_grab_styled window "$DLG" "$ACC_OUT/client-setup-english.png" "$ACCENT"

# "Deutsch", the second language.
acc_click_opens "$DLG" 570 51
xdotool key --delay 100 Down Return
acc_wait_window_gone "$WID"
# A new export folder through the folder chooser: its name typed in and taken.
acc_click "$DLG" 595 137
acc_wait_window '^Open Directory$'
CHOOSER=$WID
acc_grab_settled window "$CHOOSER" "$ACC_OUT/chooser.png"
xdotool windowfocus --sync "$CHOOSER"
xdotool key ctrl+a && xdotool type --delay 10 "$EXPORT_DIR"
xdotool key Return
acc_wait_gone '^Open Directory$'
acc_grab_settled window "$DLG" "$ACC_OUT/client-setup-edited.png"
[ "$(setting admin cs_export_path)" != "$EXPORT_DIR" ] || acc_fail "the folder was written before Apply"
acc_click "$DLG" 352 423                # Apply
deadline=$((SECONDS + 10))
until [ "$(setting admin cs_language)" = 1 ] && [ "$(setting admin cs_export_path)" = "$EXPORT_DIR" ]; do
    [ $SECONDS -lt $deadline ] || acc_fail "Apply stored language '$(setting admin cs_language)' and export path '$(setting admin cs_export_path)'"
    sleep 0.3
done
# The dialog's texts change.
acc_grab_changed window "$DLG" "$ACC_OUT/client-setup-edited.png" "$ACC_OUT/client-setup-german.png" 0 0 500 300
acc_grab_settled window "$DLG" "$ACC_OUT/client-setup-german.png"
acc_grab_styled window "$DLG" "$ACC_OUT/client-setup-german.png" "$ACCENT"
changed "$ACC_OUT/client-setup-english.png" "$ACC_OUT/client-setup-german.png" 0 0 500 300 \
    || acc_fail "the dialog did not turn German"
acc_click "$DLG" 685 14                 # the close button
acc_wait_gone '^Dialog$'

# The main window's texts are German at once.
acc_main_window
acc_grab_styled window "$MAIN" "$ACC_OUT/main-german.png" "$ACCENT"
changed "$ACC_OUT/main-english.png" "$ACC_OUT/main-german.png" $BAR || acc_fail "the menu bar did not turn German"

# A user with only the Multi Monitor right: the View submenu holds the monitor group.
HASH=$(printf '%s\n' "$MONITOR_PW" | "$DBTOOL" hash-password) || acc_fail "no password hash"
stored "INSERT INTO public.\"Users\" (username, password, autologin) VALUES ('monitor', '$HASH', false)" >/dev/null
stored "INSERT INTO public.\"UserRights\" (\"UserId\", \"Right_MultiMonitor\") SELECT id, true FROM public.\"Users\"
        WHERE username = 'monitor'" >/dev/null
acc_open_app_menu
xdotool mousemove --window "$MAIN" "${LOGOUT_X:-110}" "${LOGOUT_Y:-280}" click 1
acc_login monitor "$MONITOR_PW" admin
acc_main_window
[ -n "$MAIN" ] || acc_fail "the monitor user was not logged in"
view_submenu 115 "$ACC_OUT/view-submenu-monitor.png"
grep -q "Login for user 'monitor' failed" "$ACC_OUT/admin.log" && acc_fail "the monitor user's login failed"

# Back to the admin, whose window is German again from the stored language. Without
# Setup, Logout is the second entry of this user's menu.
acc_open_app_menu
xdotool mousemove --window "$MAIN" "${LOGOUT_X:-110}" 196 click 1
acc_login admin "$ADMIN_PW" admin
acc_main_window
acc_grab_styled window "$MAIN" "$ACC_OUT/main-german-again.png" "$ACCENT"
changed "$ACC_OUT/main-english.png" "$ACC_OUT/main-german-again.png" $BAR || acc_fail "the admin's window is not German"

# A new export tab starts in the new folder.
acc_click "$MAIN" 367 42                # EXPORT
deadline=$((SECONDS + 15))
until grep -q -F "path=$EXPORT_DIR" "$ACC_OUT/admin.log"; do
    [ $SECONDS -lt $deadline ] || acc_fail "no export tab in $EXPORT_DIR: $(grep -m3 'EXP_SPACE\|addExportView' "$ACC_OUT/admin.log")"
    sleep 0.3
done
acc_grab_styled window "$MAIN" "$ACC_OUT/export-tab-german.png" "$ACCENT"

echo "client setup acceptance passed"
