#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with a simulated recorder: the
# admin opens user management from the menu, adds a user with a Cyrillic password,
# ticks Export (Playback follows), unticks one channel's Live and saves; the new user
# then logs in with that password, is offered no user management and, in a live tab,
# sees that channel disabled in the explorer.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-region-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 REGION=$5
ADMIN_PW=Acc-admin-7
NEW_USER=operator
NEW_PW='Пароль-один'
ACCENT=#1692e8
GREEN=#3ec46d     # a logged-in recorder in the explorer

acc_start_xvfb
acc_keys_for "$NEW_PW"
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_users "$ADMIN_PW"

stored() { acc_sql "$QUOREL_DB_NAME" "$1"; }

acc_start_client admin "$CLIENT"
acc_login admin "$ADMIN_PW" admin
# The recorder's channels are stored for every user once the client reports them.
channels_stored() { [ "$(stored "SELECT count(*) FROM public.\"Channels\"")" -ge 4 ]; }
acc_wait_until 30 "the recorder's channels were not stored" channels_stored

acc_open_setup_menu
acc_grab_screen "$ACC_OUT/admin-setup-menu.png"
# "User Setup", the last entry of the Setup submenu.
xdotool mousemove --window "$MAIN" "${USER_SETUP_X:-330}" "${USER_SETUP_Y:-380}" click 1
acc_wait_window '^USER MANAGEMENT$|^Dialog$'
DLG=$WID
acc_grab_settled window "$DLG" "$ACC_OUT/users-opened.png"

# Add a user with a Cyrillic password. The edit dialog (385 x 286, no window title)
# opens centred on the user setup dialog (830 x 545): its points are given in the
# setup dialog's coordinates.
acc_click "$DLG" 79 522
acc_wait_dialog 385
EDIT=$DIALOG
acc_grab_settled window "$EDIT" "$ACC_OUT/users-edit.png"
ex=222 ey=129
xdotool mousemove --window "$DLG" $((ex + 290)) $((ey + 85)) click 1 && xdotool type --delay 20 "$NEW_USER"
user_added() { [ "$(stored "SELECT count(*) FROM public.\"Users\" WHERE username = '$NEW_USER'")" = 1 ]; }
# The password's letters have keys of their own from the start, but under load a key
# press can still be slow to show. So each letter is typed only once the one before shows
# as a new dot in the field (X Y W H in the edit dialog), and typed again when it does not
# show within 8 s; more changed pixels than the blinking text cursor makes count.
type_seen() {
    local x=$1 y=$2 w=$3 h=$4 text=$5 i png="$ACC_OUT/typing.png"
    # To the field and emptied; a field that held dots is seen empty before the first letter.
    acc_grab_window "$EDIT" "$png.before.png"
    xdotool key Tab ctrl+a BackSpace
    acc_grab_until window "$EDIT" "$png" 3 \
        "$QUOREL_REGION" changed --pixels 40 "$png.before.png" "$png" "$x" "$y" "$w" "$h" || true
    acc_grab_settled window "$EDIT" "$png" "$x" "$y" "$w" "$h"
    for ((i = 0; i < ${#text}; i++)); do
        acc_grab_window "$EDIT" "$png.before.png"
        xdotool type --delay 60 "${text:i:1}"
        if ! acc_grab_until window "$EDIT" "$png" 8 \
            "$QUOREL_REGION" changed --pixels 40 "$png.before.png" "$png" "$x" "$y" "$w" "$h"; then
            echo "NOTE: letter $((i + 1)) did not show; typed again" >&2
            xdotool type --delay 60 "${text:i:1}"
            acc_grab_changed window "$EDIT" "$png.before.png" "$png" "$x" "$y" "$w" "$h" 40
        fi
    done
    rm -f "$png" "$png.before.png"
}
# Should the dialog still find the passwords unequal and add no one, both are typed
# anew (3 tries).
for try in 1 2 3; do
    xdotool mousemove --window "$DLG" $((ex + 290)) $((ey + 85)) click 1
    type_seen 222 104 146 20 "$NEW_PW"
    type_seen 244 134 124 20 "$NEW_PW"
    acc_grab_settled window "$EDIT" "$ACC_OUT/users-edit.png"
    acc_grab_screen "$ACC_OUT/users-add.png"
    acc_check_colours "$ACC_OUT/users-add.png" "$ACCENT"
    acc_click "$DLG" $((ex + 135)) $((ey + 263))
    deadline=$((SECONDS + 10))
    until user_added || [ $SECONDS -ge $deadline ]; do sleep 0.3; done
    user_added && break
    echo "NOTE: the user was not added on try $try; the passwords are typed anew" >&2
done
user_added || acc_fail "the user was not added"
NEW_ID=$(stored "SELECT id FROM public.\"Users\" WHERE username = '$NEW_USER'")

# Export ticks Playback; the first channel loses Live; save.
stored "UPDATE public.\"UserRights\" SET (\"Right_Playback\", \"Right_Export\") = (false, false) WHERE \"UserId\" = $NEW_ID" >/dev/null
# A click in the dialog that changes it: dlg_click NAME X Y; NAME.png shows it settled.
dlg_click() {
    eval "$(xdotool getwindowgeometry --shell "$DLG")"
    acc_changes window "$DLG" "$ACC_OUT/$1.png" 0 0 "$WIDTH" "$HEIGHT" -- acc_click "$DLG" "$2" "$3"
}
acc_click "$DLG" 79 118                 # admin
dlg_click users-selected 79 133         # the new user, second in the list
dlg_click users-common-rights 757 205   # Export
dlg_click users-device-tab 368 88       # Device Permissions
dlg_click users-device-permissions 405 163   # the first channel's Live
for png in users-common-rights users-device-permissions; do
    acc_check_colours "$ACC_OUT/$png.png" "$ACCENT"
done
cmp -s "$ACC_OUT/users-common-rights.png" "$ACC_OUT/users-device-permissions.png" && acc_fail "both tabs look the same"
acc_click "$DLG" 587 522                # Save
export_saved() {
    [ "$(stored "SELECT \"Right_Playback\" AND \"Right_Export\" FROM public.\"UserRights\" WHERE \"UserId\" = $NEW_ID")" = t ]
}
live_saved() {
    [ "$(stored "SELECT count(*) FROM public.\"Channels\" ch JOIN public.\"Devices\" d ON d.id = ch.\"DeviceId\"
                 WHERE d.\"UserId\" = $NEW_ID AND NOT ch.\"Right_Live\"")" = 1 ]
}
acc_wait_until 15 "Export and Playback were not saved" export_saved
acc_wait_until 15 "one channel should have lost Live" live_saved
acc_click "$DLG" 756 522                # Close
acc_wait_gone '^USER MANAGEMENT$|^Dialog$'

# Log out; the new user logs in with the Cyrillic password and has no user management.
acc_open_app_menu
xdotool mousemove --window "$MAIN" "${LOGOUT_X:-110}" "${LOGOUT_Y:-280}" click 1
acc_login "$NEW_USER" "$NEW_PW" admin
acc_main_window
[ -n "$MAIN" ] || acc_fail "the new user was not logged in"
acc_open_setup_menu
acc_grab_screen "$ACC_OUT/operator-setup-menu.png"
# Where admin had "User Setup": nothing opens for this user; the click, outside the
# menus, closes them.
acc_changes window "$MAIN" "$ACC_OUT/operator-menu-closed.png" 0 70 200 100 -- \
    xdotool mousemove --window "$MAIN" "${USER_SETUP_X:-330}" "${USER_SETUP_Y:-380}" click 1
xdotool search --onlyvisible --name '^Dialog$' >/dev/null 2>&1 && acc_fail "user management opened for $NEW_USER"
# The new user's login was taken (acc_login fails after three refused tries; a refused
# one is retyped, since under load a Cyrillic letter can be lost on its way in).
[ "$ACC_LOGIN_TRIES" -eq 1 ] || echo "NOTE: $NEW_USER's login took $ACC_LOGIN_TRIES tries"

# In a live tab the explorer offers the channel without Live only disabled: dimmed
# while an item listed before stays, and not listed at all once the client reports the
# channel in that tab (the channels arrive after the user's live tab is restored, so
# this is what is seen); the other channels in the tree's light text.
acc_click "$MAIN" 165 44                        # LIVE
SERVER_Y=120 DIMMED=#6b7483 LIGHT=#e8ebf0
# Once the recorder is logged in (its green icon), it is opened.
deadline=$((SECONDS + 30))
until acc_grab_window "$MAIN" "$ACC_OUT/operator-live.png" &&
      "$REGION" colour "$ACC_OUT/operator-live.png" 20 $((SERVER_Y - 10)) 30 20 "$GREEN" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || acc_fail "the recorder is not logged in for $NEW_USER"
    sleep 0.5
done
row() { echo "40 $((SERVER_Y + 22 * $1 - 10)) 170 20"; }
# A channel row's look: L light, D dimmed, - no row.
look() {
    if "$REGION" colour "$1" $(row "$2") "$DIMMED" 2>/dev/null; then echo D
    elif "$REGION" colour "$1" $(row "$2") "$LIGHT" 2>/dev/null; then echo L
    else echo -; fi
}
looks() { local n out=""; for n in 1 2 3 4; do out+=$(look "$1" $n); done; echo "$out"; }
deadline=$((SECONDS + 30))
until acc_grab_window "$MAIN" "$ACC_OUT/operator-explorer.png" &&
      [ "$(look "$ACC_OUT/operator-explorer.png" 3)" != - ]; do
    [ $SECONDS -lt $deadline ] || acc_fail "the recorder's channels are not listed for $NEW_USER"
    # The arrow opens the recorder once its channels are there.
    [ "$(look "$ACC_OUT/operator-explorer.png" 1)" = - ] && acc_click "$MAIN" 12 $SERVER_Y
    sleep 1
done
# A listed channel may still be dropped once the client reports it in the tab.
acc_grab_settled window "$MAIN" "$ACC_OUT/operator-explorer.png" 0 105 220 150
# The channel without Live, by its place among the recorder's channels in name order.
RESTRICTED=$(stored "SELECT ch.\"Name\" FROM public.\"Channels\" ch JOIN public.\"Devices\" d ON d.id = ch.\"DeviceId\"
                     WHERE d.\"UserId\" = $NEW_ID AND NOT ch.\"Right_Live\"")
PLACE=$(stored "SELECT count(*) FROM public.\"Channels\" ch JOIN public.\"Devices\" d ON d.id = ch.\"DeviceId\"
                WHERE d.\"UserId\" = $NEW_ID AND ch.\"Name\" <= '$RESTRICTED'")
DISABLED=LLLL
DISABLED="${DISABLED:0:PLACE-1}D${DISABLED:PLACE}"
case "$(looks "$ACC_OUT/operator-explorer.png")" in
    "$DISABLED") echo "$RESTRICTED is shown disabled" ;;
    LLL-) echo "$RESTRICTED is left out" ;;
    *) acc_fail "operator-explorer.png: channel rows $(looks "$ACC_OUT/operator-explorer.png"), expected $DISABLED or LLL-" ;;
esac
echo "users acceptance passed"
