#!/usr/bin/env bash
# Under Xvfb, each shell dialog is shown as the client shows it (skin and language
# loaded beside the program), grabbed to PNG, checked to be styled, and closed
# through the X server.  Arguments: the gallery program.
. "$ACC_HARNESS" || { echo "FAIL: no harness at ${ACC_HARNESS:-}" >&2; exit 1; }
GALLERY=$1
acc_start_xvfb

# The title bar's and the accent's colours of our skin.
TITLE=#15181d
ACCENT=#1692e8

# show NAME ARGS... : starts the gallery and waits for its window; sets WIN.
show() {
    local name=$1
    shift
    acc_start "$name" "$GALLERY" "$@"
    acc_wait_line "$name" 'WINDOW ' 30
    WIN=${ACC_LINE#WINDOW }
}

# Message kinds: info, warning and error close by Escape (rejected: 0 + 10 x 2);
# save by a click on Save (accepted: 1 + 10 x 1), delete by a click on Delete (1 + 10 x 4).
for kind in 0 1 2 3 4; do
    show "message$kind" "message$kind"
    acc_grab_styled window "$WIN" "$ACC_OUT/message$kind.png" "$TITLE"
    if [ "$kind" -eq 3 ]; then
        acc_click_at "message$kind" "$WIN" acceptButton
        acc_expect_exit "message$kind" 11
    elif [ "$kind" -eq 4 ]; then
        acc_click_at "message$kind" "$WIN" destructButton
        acc_expect_exit "message$kind" 41
    else
        acc_key "$WIN" Escape
        acc_expect_exit "message$kind" 20
    fi
done
acc_check_colours "$ACC_OUT/message0.png" "$ACCENT"

# German save dialog, for the translated buttons.
show message3-de message3 1
acc_grab_styled window "$WIN" "$ACC_OUT/message3-de.png" "$TITLE"
acc_key "$WIN" Escape
acc_expect_exit message3-de 20

# Input: typed text comes back on Enter.
show input input
acc_grab_styled window "$WIN" "$ACC_OUT/input.png" "$TITLE"
acc_click_at input "$WIN" dataEdit
acc_key "$WIN" ctrl+a
xdotool type --delay 30 "Parking" || acc_fail "typing failed"
acc_click_at input "$WIN" okButton
acc_expect_exit input 1
grep -q '^RESULT Parking$' "$ACC_OUT/input.log" || acc_fail "input result: $(cat "$ACC_OUT/input.log")"

# Wait panel: Escape leaves it open.
show waitpanel waitpanel
acc_grab_styled window "$WIN" "$ACC_OUT/waitpanel.png" "$ACCENT"
acc_key "$WIN" Escape
acc_wait_line waitpanel "KEY $((0x01000000))" 30
acc_is_running waitpanel || acc_fail "Escape closed the wait panel"

# About, in Russian: the title stays English, the OK button ends it.
show about-ru about 2
acc_grab_styled window "$WIN" "$ACC_OUT/about-ru.png" "$TITLE"
acc_click_at about-ru "$WIN" okButton
acc_expect_exit about-ru 1

show slider slider
acc_grab_styled window "$WIN" "$ACC_OUT/slider.png" "$ACCENT"
acc_key "$WIN" Escape
acc_expect_exit slider 0

show speed speed
acc_grab_styled window "$WIN" "$ACC_OUT/speed.png" "$ACCENT"
acc_key "$WIN" Escape
acc_expect_exit speed 0

echo "grabs in $ACC_OUT"
