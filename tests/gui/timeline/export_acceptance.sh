#!/usr/bin/env bash
# Under Xvfb, the real quorel-client on a fresh database with a simulated recorder of
# four channels, as ./run.sh sets them up: the stored tab turned to playback, an export
# tab opened from it, its channels unticked in the explorer and two ticked again, the
# timeline's left marker dragged to widen the interval, a folder typed, Start, and the
# end awaited. Every file is named as the export service names it and read by our RIFF
# walk and by ffprobe (one MJPEG stream, one picture a recorded second); grabs of the
# tab before, during and after show a preview tile that is not uniform and, at the
# end, both bars filled.
# Arguments: source folder, quorel-client, quorel-dbtool, quorel-recorder-sim,
# quorel-export-check.
. "$ACC_HARNESS"
SRC=$1 CLIENT=$2 DBTOOL=$3 SIM=$4 CHECK=$5
ADMIN_PW=Acc-export-7
ACCENT=#1692e8
EXPORTED="$ACC_OUT/exported"

command -v ffprobe >/dev/null || echo "NOTE: ffprobe is not installed (scripts/install-deps installs ffmpeg): the files are read by our RIFF walk only"

acc_start_xvfb
acc_setup_client "$SRC" "$DBTOOL" "$SIM" quorel_acc_export "$ADMIN_PW"
rm -rf "$EXPORTED"

click() { acc_main_window; acc_click "$MAIN" "$1" "$2"; }
grab() { acc_main_window; acc_grab_window "$MAIN" "$ACC_OUT/$1.png"; }
# Grabs NAME.png until the command holds (ACC_BOUND at most): until_shown NAME MESSAGE command...
until_shown() {
    acc_main_window
    acc_grab_until window "$MAIN" "$ACC_OUT/$1.png" "$ACC_BOUND" "${@:3}" || acc_fail "$2"
}
required() { grep -c "\[from setRequiredSpace\]" "$ACC_OUT/client.log" || true; }
ready() { grep "EXP_SPACE: ready=" "$ACC_OUT/client.log" | tail -1 | grep -q "ready=1"; }
# Lines of the program's log that name the export tab's space checks.
space_checks() { grep -c "EXP_SPACE: doSetDiskSpace: IN .*\[from $1\]" "$ACC_OUT/client.log" || true; }
# The preview tile: not one flat colour.
preview() { "$CHECK" varied "$ACC_OUT/$1.png" 240 140 970 220; }
check_preview() { preview "$1" || acc_fail "$1: the preview tile is uniform"; }
# The x of the timeline's left or right selection marker (the accent's 6-pixel bars on
# the row the drags use), from a settled grab of that row: marker_x left|right. The
# left one lies left of the middle of both, the right one right of it; a left marker
# dragged to the row's start lies under the line names and is not counted.
MARKER_ROW_X=455 MARKER_ROW_END=1220
marker_in() {
    "$QUOREL_REGION" markers "$ACC_OUT/markers.png" "$1" 690 $(($2 - $1)) 1 "${ACCENT#\#}" |
        awk '$4 > 0 { print $2 }'
}
marker_x() {
    acc_main_window
    acc_grab_settled window "$MAIN" "$ACC_OUT/markers.png" $MARKER_ROW_X 690 $((MARKER_ROW_END - MARKER_ROW_X)) 1
    local middle found
    middle=$(marker_in $MARKER_ROW_X $MARKER_ROW_END)
    [ -n "$middle" ] || return 1
    if [ "$1" = left ]; then
        found=$(marker_in $MARKER_ROW_X $((middle + 1)))
    else
        found=$(marker_in "$middle" $MARKER_ROW_END)
    fi
    [ -n "$found" ] || return 1
    echo "$found"
}

acc_start_client client "$CLIENT"
acc_login admin "$ADMIN_PW" client
acc_grab_styled window "$MAIN" "$ACC_OUT/live.png" "$ACCENT"

# The stored 2x2 tab to playback, then the export tab from it (the menu bar's EXPORT).
acc_changes window "$MAIN" "$ACC_OUT/playback.png" 100 30 300 28 -- click 266 44
click 369 44
acc_wait_until "$ACC_BOUND" "no export tab shown" grep -q "EXP_SPACE: doSetDiskSpace: IN .*\[from showEvent\]" "$ACC_OUT/client.log"

# The explorer's recorder opened; its four channels (the tab's, from the view) unticked,
# then the first two ticked.
EXPLORER="0 105 220 150"
acc_changes window "$MAIN" "$ACC_OUT/explorer.png" $EXPLORER -- click 12 120
for y in 142 164 186 208; do click 55 $y; done
for y in 142 164; do click 55 $y; done
acc_grab_settled window "$MAIN" "$ACC_OUT/explorer.png" $EXPLORER

# The target folder typed into the tab.
mkdir -p "$EXPORTED"
click 850 427
xdotool key ctrl+a
xdotool type --delay 10 "$EXPORTED"

# The timeline's left marker dragged to the left end of the records shown, the right one
# to the right end: the interval covers what the day holds so far.
# Each drag starts on the marker where the timeline paints it, read from a grab of the
# markers' row: a press beside a marker moves the cursor instead. The pointer goes in
# steps, each one taken by the X server (--sync) before the next. The interval has
# changed once the program has worked out anew the space it needs, which on a busy
# machine may take a while; a drag after which that has not come within a minute (a
# press that the marker, moved meanwhile, was no longer under) is made again, from
# where the marker shows then, for 5 minutes at most: drag_marker left|right X
drag_marker() {
    local side=$1 to=$2 before from after x step settle deadline=$((SECONDS + 300)) tries=0
    before=$(required)
    while :; do
        from=$(marker_x "$side") || acc_fail "no $side marker on the timeline (drag $((tries + 1)))"
        tries=$((tries + 1))
        acc_main_window
        xdotool mousemove --window "$MAIN" --sync "$from" 690 sleep 0.3 mousedown 1 sleep 0.3 ||
            acc_fail "the press on the $side marker at $from was not sent"
        for step in 1 2 3 4; do
            x=$((from + (to - from) * step / 4))
            xdotool mousemove --window "$MAIN" --sync "$x" 690 sleep 0.2 || acc_fail "the drag to $x was not sent"
        done
        xdotool mouseup 1 || acc_fail "the release at $to was not sent"
        settle=$((SECONDS + 60))
        while [ $SECONDS -lt $settle ]; do
            [ "$(required)" -gt "$before" ] && return 0
            sleep 0.3
        done
        after=$(marker_x "$side") || after=none
        [ $SECONDS -lt $deadline ] || acc_fail "the $side marker did not change the export interval:" \
            "dragged from $from to $to ($tries drags), the marker now at $after; $(form_values)"
        echo "drag $tries of the $side marker from $from to $to changed no interval within 60 s" \
            "(the marker now at $after): dragged again" >&2
    done
}
# What the export form last told of its interval: the space checks and the readiness
# the program logged, with the count of needs worked out.
form_values() {
    echo "needs worked out: $(required);" \
        "last space lines: $(grep 'EXP_SPACE: ' "$ACC_OUT/client.log" | tail -3 | tr '\n' ' ')"
}
drag_marker left 445
drag_marker right 1215
acc_wait_until "$ACC_BOUND" "the export is not ready: $(grep 'EXP_SPACE: ready=' "$ACC_OUT/client.log" | tail -1)" ready
grab export-before
check_preview export-before

# Start; a grab while the first file is written (under its hidden part name
# until it is whole).
stops=$(space_checks doStopExport)
click 1014 501
deadline=$((SECONDS + 60))
until ls -A "$EXPORTED" 2>/dev/null | grep -q '\.avi'; do
    [ $SECONDS -lt $deadline ] || acc_fail "no file is being written"
    sleep 0.2
done
until_shown export-during "export-during: the preview tile is uniform" preview export-during

# The end: the tab's reset after the service's last report.
deadline=$((SECONDS + 600))
until [ "$(space_checks doStopExport)" -gt "$stops" ]; do
    [ $SECONDS -lt $deadline ] || acc_fail "the export did not end"
    sleep 0.5
done
# Both bars filled once the tab has taken the last report.
filled() { "$CHECK" filled "$ACC_OUT/export-after.png" "$1" 489 315 22 "$ACCENT"; }
until_shown export-after "the total bar is not filled" filled 295
until_shown export-after "the record bar is not filled" filled 620
check_preview export-after

# The files.
count=0
for file in "$EXPORTED"/*.avi; do
    name=$(basename "$file")
    [[ "$name" =~ ^Camera\ 0[12]_[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}_[0-9]{2}_[0-9]{2}Z\.avi$ ]] ||
        acc_fail "unexpected file name: $name"
    if command -v ffprobe >/dev/null; then
        facts=$(ffprobe -v error -count_frames -show_entries format=nb_streams,duration:stream=codec_name,nb_read_frames \
            -of default=noprint_wrappers=1 "$file") || acc_fail "ffprobe cannot read $name"
        frames=$(sed -n 's/^nb_read_frames=//p' <<<"$facts")
        grep -qx "codec_name=mjpeg" <<<"$facts" || acc_fail "$name: not MJPEG: $facts"
        grep -qx "nb_streams=1" <<<"$facts" || acc_fail "$name: not one stream: $facts"
        duration=$(sed -n 's/^duration=//p' <<<"$facts")
        [ "${duration%%.*}" = "$frames" ] || acc_fail "$name: $frames pictures but $duration s"
        "$CHECK" avi "$file" "$frames" || acc_fail "$name: our RIFF walk disagrees with ffprobe"
    else
        "$CHECK" avi "$file" any || acc_fail "$name: not a valid AVI"
    fi
    count=$((count + 1))
done
[ $count -ge 1 ] || acc_fail "no file was exported"
left=$(ls -A "$EXPORTED" | grep '\.part$' || true)
[ -z "$left" ] || acc_fail "part files are left: $left"
echo "export: $count files checked"
