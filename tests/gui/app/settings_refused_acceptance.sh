#!/usr/bin/env bash
# Under Xvfb, quorel-client started on a settings file that it refuses to read (a
# symlink, a FIFO, a file over 1 MiB, a folder in its place) shows the reason in a
# message box (grabbed to PNG) before it ends with exit code 1 once the box is
# dismissed by a key; nothing was written over the refused file. Arguments: the program.
. "$ACC_HARNESS" || { echo "FAIL: no harness at ${ACC_HARNESS:-}" >&2; exit 1; }
CLIENT=$1
acc_start_xvfb

# Each case: name, how the settings file is put in place, the reason's words in the log.
CASES=(
    "symlink|link|is not a regular file: it is a symbolic link"
    "fifo|fifo|is not a regular file"
    "oversize|big|is larger than 1048576 bytes"
    "folder|folder|is not a regular file"
)

# The folder's entries but the logs: kind and mode, name, a link's target.
entries() {
    find "$1" -mindepth 1 -maxdepth 1 ! -name 'quorel-client*' -printf '%M %f %l\n' | sort
}

for case in "${CASES[@]}"; do
    IFS='|' read -r NAME KIND REASON <<<"$case"
    export XDG_CONFIG_HOME="$ACC_OUT/config-$NAME"
    rm -rf "$XDG_CONFIG_HOME"
    FOLDER="$XDG_CONFIG_HOME/QuorelDirurodo"
    INI="$FOLDER/QuorelDirurodo.Client.ini"
    mkdir -p "$FOLDER"
    case $KIND in
        link)
            # As a dotfile manager leaves it: the real file elsewhere, a link in its place.
            printf '[database]\nhost=127.0.0.1\nport=1\nname=quorel_db\nuser=quorel_app\npassword=none\n' \
                >"$XDG_CONFIG_HOME/dotfiles.ini"
            chmod 600 "$XDG_CONFIG_HOME/dotfiles.ini"
            ln -s "$XDG_CONFIG_HOME/dotfiles.ini" "$INI" ;;
        fifo) mkfifo -m 600 "$INI" ;;
        big)
            { printf '[database]\nhost=127.0.0.1\n'; head -c 1100000 /dev/zero | tr '\0' ';'; printf '\n'; } >"$INI"
            chmod 600 "$INI" ;;
        folder) mkdir -p "$INI" ;;
    esac
    BEFORE=$(entries "$FOLDER")

    acc_start "client-$NAME" "$CLIENT"
    WID=""
    deadline=$((SECONDS + 180))
    while [ -z "$WID" ] && [ $SECONDS -lt $deadline ]; do
        acc_is_running "client-$NAME" || acc_fail "$NAME: the client ended without a word: $(tail -5 "$ACC_OUT/client-$NAME.log")"
        WID=$(acc_search --onlyvisible --pid "${ACC_PID_OF[client-$NAME]}" | head -1 || true)
        [ -n "$WID" ] || sleep 0.2
    done
    [ -n "$WID" ] || acc_fail "$NAME: no message box within 180s"
    # The title bar and the error icon of our skin, once it is painted.
    acc_grab_styled window "$WID" "$ACC_OUT/settings-refused-$NAME.png" "#15181d" "#e5484d"

    # The box is the settings file's: the client went no further than reading it.
    LOG="$FOLDER/quorel-client.log"
    grep -q -- "\[ERROR\] CONFIG: The settings file cannot be used: .*$REASON" "$LOG" \
        || acc_fail "$NAME: the log does not give the reason '$REASON'"
    ! grep -q "Can't open database" "$LOG" || acc_fail "$NAME: the database was tried"
    acc_key "$WID" Escape
    acc_expect_exit "client-$NAME" 1 60
    tail -1 "$LOG" | grep -q -- '----- TERMINATE -----$' || acc_fail "$NAME: the log does not end with the TERMINATE line"
    # The refused file is left as it was, and no backup was made of it.
    AFTER=$(entries "$FOLDER")
    [ "$AFTER" = "$BEFORE" ] || acc_fail "$NAME: the settings folder changed: $AFTER"
done
echo "PASS"
