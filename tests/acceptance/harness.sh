# The GUI acceptance harness, sourced by the acceptance scripts:
#   . harness.sh
#   acc_start_xvfb                      # a private X server on a free display
#   acc_start NAME program args...      # runs it in the background; its output in $ACC_OUT/NAME.log
#   acc_wait_line NAME 'WINDOW ' 20     # bounded wait for a line of its output; sets ACC_LINE
#   acc_grab_window ID out.png          # one window to PNG (acc_grab_screen for all)
#   acc_key ID Escape; acc_click ID X Y # keys and clicks through the X server
#   acc_wait_exit NAME 10               # bounded wait; sets ACC_STATUS to its exit code
#   acc_expect_exit NAME 0              # the same, failing on another exit code
#   acc_click_at NAME ID button         # a click where the program printed "AT button <x> <y>"
# Everything started is ended when the script exits. Needs QUOREL_GRAB (the grabber),
# QUOREL_REGION (quorel-region-check, which checks parts of a grab) and ACC_OUT (a folder
# in the build tree). Missing Xvfb or xdotool: exit 77 (skipped).

set -u

# How long the harness waits at most for what a program will bring (its X server, a
# window, a line of output, a picture that settles). Each wait ends as soon as what it
# waits for is there; on a machine busy with other work that may take minutes, and
# only a wait given up fails the run.
ACC_BOUND=${ACC_BOUND:-180}

# The clients and recorders of a run keep the same wall time, in a zone where it is
# about noon when the run starts: a run never crosses midnight, where "today" would
# change under the timeline and the calendar in mid-check.
acc_noon_zone() {
    local east=$((12 - 10#$(date -u +%H)))
    echo "QRL$((-east))"
}
export TZ
TZ=$(acc_noon_zone)

ACC_PIDS=()
declare -A ACC_PID_OF

acc_fail() {
    echo "FAIL: $*" >&2
    # What the screen showed when it failed, for a run whose screen nobody saw: a
    # picture, and the windows with their places (a dialog left open names itself here).
    if [ -n "${ACC_XVFB_PID:-}" ] && [ -z "${ACC_FAILING:-}" ] && kill -0 "$ACC_XVFB_PID" 2>/dev/null; then
        ACC_FAILING=1
        timeout 20 "$QUOREL_GRAB" --screen "$ACC_OUT/failed.png" >/dev/null 2>&1 &&
            echo "the screen at the failure: $ACC_OUT/failed.png" >&2
        local w
        for w in $(timeout 20 xdotool search --onlyvisible --classname '.' 2>/dev/null); do
            echo "window $w '$(xdotool getwindowname "$w" 2>/dev/null)'" \
                "$(xdotool getwindowgeometry "$w" 2>/dev/null | tail -n +2 | tr -s ' \n' ' ')" >&2
        done
    fi
    exit 1
}

acc_cleanup() {
    local status=$? pid
    for pid in "${ACC_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${ACC_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${ACC_XVFB_PID:-}" ]; then
        kill "$ACC_XVFB_PID" 2>/dev/null || true
        wait "$ACC_XVFB_PID" 2>/dev/null || true
    fi
    # A passing run leaves no database behind; a failing one keeps it to be looked at.
    if [ "$status" -eq 0 ] && [ -n "${ACC_DB:-}" ]; then
        runuser -u postgres -- psql -h "${QUOREL_PGROOT:-/var/tmp/quorel-pg}/run" -p "${QUOREL_DB_PORT:-9797}" \
            -U postgres -d postgres -X -q -c "DROP DATABASE IF EXISTS $ACC_DB WITH (FORCE)" \
            -c "DROP ROLE IF EXISTS ${ACC_DB}_app" >/dev/null 2>&1 || true
    fi
    acc_check_missing_targets
}
trap acc_cleanup EXIT

# The run fails when a program it started met Qt's warning about a call, connection or
# property without its target: the client logs those with its prefix (to its log and
# standard error), the test programs print "MISSING TARGET:". Only logs of this run count.
ACC_RUN_STAMP=$(mktemp "${TMPDIR:-/tmp}/quorel-acc-run.XXXXXX")
acc_check_missing_targets() {
    local hits=""
    if [ -n "${ACC_OUT:-}" ] && [ -d "$ACC_OUT" ]; then
        hits=$(find "$ACC_OUT" -name '*.log' -newer "$ACC_RUN_STAMP" -exec \
            grep -h -e 'Qt call without its target: ' -e '^MISSING TARGET: ' {} + 2>/dev/null | head -5)
    fi
    rm -f "$ACC_RUN_STAMP"
    if [ -n "$hits" ]; then
        echo "FAIL: a call, connection or property missed its target:" >&2
        echo "$hits" >&2
        exit 1
    fi
}

# This run's own tag, from its output folder in the build tree: names that other runs
# on this machine or database server (another clone's, CI beside a developer's) may
# also use carry it.
ACC_TAG=$(printf '%s' "${ACC_OUT:-}" | sha256sum | cut -c1-8)

acc_require() {
    local tool
    for tool in Xvfb xdotool; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
    done
    [ -x "${QUOREL_GRAB:-}" ] || acc_fail "QUOREL_GRAB does not name the grabber"
    [ -x "${QUOREL_REGION:-}" ] || acc_fail "QUOREL_REGION does not name the picture checker"
    [ -n "${ACC_OUT:-}" ] || acc_fail "ACC_OUT is not set"
    mkdir -p "$ACC_OUT"
}

# Xvfb picks a free display itself and writes its number to the given descriptor once
# it takes clients. The descriptor is a plain file, read until the number is whole: a
# pipe given up by a reader that stopped waiting would fail Xvfb's write instead.
acc_start_xvfb() {
    acc_require
    local file="$ACC_OUT/.display.$$" number="" deadline=$((SECONDS + ACC_BOUND))
    rm -f "$file"
    : >"$file"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$file" 2>"$ACC_OUT/xvfb.log" &
    ACC_XVFB_PID=$!
    until number=$(sed -n 's/^\([0-9][0-9]*\)$/\1/p' "$file") && [ -n "$number" ]; do
        if ! kill -0 "$ACC_XVFB_PID" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            rm -f "$file"
            acc_fail "Xvfb did not start within ${ACC_BOUND}s; its log $ACC_OUT/xvfb.log:
$(tail -20 "$ACC_OUT/xvfb.log" 2>/dev/null)"
        fi
        sleep 0.2
    done
    rm -f "$file"
    export DISPLAY=":$number"
    export QT_QPA_PLATFORM=xcb
}

# The client under a name of this run's own (acc_own_client PATH prints its path): the
# program limits the copies of one name a user runs and answers a second start of the
# same path, so copies that another run or the user keeps open would otherwise refuse
# this run's. Linked anew each time, so that it is the build's program as it is now;
# what the program looks for beside itself (skins, translations) is linked in too.
acc_own_client() {
    local built=$1 dir="$ACC_OUT/bin" own entry
    own="$dir/quorel-acc-$ACC_TAG"
    mkdir -p "$dir"
    rm -f "$own"
    ln "$built" "$own" 2>/dev/null || cp "$built" "$own" || acc_fail "cannot link the client into $dir"
    for entry in "$(dirname "$built")"/skins "$(dirname "$built")"/*.qm; do
        [ -e "$entry" ] && ln -sfn "$entry" "$dir/$(basename "$entry")"
    done
    echo "$own"
}

acc_start() {
    local name=$1 arg
    shift
    local command=()
    for arg in "$@"; do
        if [ "$(basename -- "$arg")" = quorel-client ] && [ -f "$arg" ] && [ -x "$arg" ]; then
            arg=$(acc_own_client "$arg")
        fi
        command+=("$arg")
    done
    # Without the machine lock's descriptor: a program that outlives the run must not
    # keep the lock from the next one.
    "${command[@]}" >"$ACC_OUT/$name.log" 2>&1 9>&- &
    ACC_PID_OF[$name]=$!
    ACC_PIDS+=($!)
}

# Holds a lock of the machine's, by name, until the run ends: acc_machine_lock NAME
# SECONDS waits that long at most (the test's timeout must leave room for it). For what
# every run on the machine shares, such as the device search, which every simulated
# recorder on the machine answers.
acc_machine_lock() {
    exec 9>"${TMPDIR:-/tmp}/quorel-acc-$1-$(id -u).lock" || acc_fail "cannot open the lock $1"
    flock -w "$2" 9 || acc_fail "another run held the lock $1 for $2 s"
}

# Waits until the program's output holds a line starting with the prefix.
acc_wait_line() {
    local name=$1 prefix=$2 timeout=${3:-$ACC_BOUND}
    local deadline=$((SECONDS + timeout))
    while [ $SECONDS -lt $deadline ]; do
        ACC_LINE=$(grep -m1 "^$prefix" "$ACC_OUT/$name.log" 2>/dev/null || true)
        [ -n "$ACC_LINE" ] && return 0
        kill -0 "${ACC_PID_OF[$name]}" 2>/dev/null || acc_fail "$name ended early: $(tail -5 "$ACC_OUT/$name.log")"
        sleep 0.1
    done
    acc_fail "$name: no line '$prefix' within ${timeout}s"
}

acc_wait_exit() {
    local name=$1 timeout=${2:-$ACC_BOUND}
    local pid=${ACC_PID_OF[$name]}
    local deadline=$((SECONDS + timeout))
    while kill -0 "$pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || acc_fail "$name did not end within ${timeout}s"
        sleep 0.1
    done
    wait "$pid"
    ACC_STATUS=$?
}

acc_expect_exit() {
    local name=$1 code=$2 timeout=${3:-$ACC_BOUND}
    acc_wait_exit "$name" "$timeout"
    [ "$ACC_STATUS" -eq "$code" ] || acc_fail "$name ended with $ACC_STATUS, expected $code: $(tail -5 "$ACC_OUT/$name.log")"
}

acc_is_running() {
    kill -0 "${ACC_PID_OF[$1]}" 2>/dev/null
}

acc_grab_window() {
    "$QUOREL_GRAB" --window "$1" "$2" || acc_fail "grab of window $1 failed"
}

acc_grab_screen() {
    "$QUOREL_GRAB" --screen "$1" || acc_fail "screen grab failed"
}

# Grabs a window (acc_grab_styled window ID out.png colours...) or the screen
# (acc_grab_styled screen - out.png colours...) until the picture is not blank and
# holds each colour: a window that has just been mapped may not be painted yet,
# above all on a loaded machine. Fails after ACC_BOUND.
acc_grab_styled() {
    local kind=$1 target=$2 png=$3 deadline=$((SECONDS + ACC_BOUND))
    shift 3
    while :; do
        if [ "$kind" = screen ]; then
            "$QUOREL_GRAB" --screen "$png"
        else
            "$QUOREL_GRAB" --window "$target" "$png"
        fi && "$QUOREL_GRAB" --check "$png" "$@" 2>/dev/null && return 0
        [ $SECONDS -lt $deadline ] || acc_check_colours "$png" "$@"
        sleep 0.3
    done
}

# The picture is not blank and holds each colour.
acc_check_colours() {
    local png=$1
    shift
    "$QUOREL_GRAB" --check "$png" "$@" || acc_fail "$png is not as styled"
}

# psql as the superuser through the cluster's socket: acc_sql DATABASE STATEMENT;
# prints the rows unaligned.
acc_sql() {
    runuser -u postgres -- psql -h "${QUOREL_PGROOT:-/var/tmp/quorel-pg}/run" -p "${QUOREL_DB_PORT:-9797}" -U postgres \
        -d "$1" -v ON_ERROR_STOP=1 -X -q -tA -c "$2" || acc_fail "statement failed: $2"
}

# The client as ./run.sh sets it up, on a database and a role of the test's own:
#   acc_setup_client SOURCE DBTOOL SIMULATOR DATABASE ADMIN_PASSWORD
# starts the cluster, makes DATABASE afresh with "admin", owned by the role
# DATABASE_app (never the installation's role, whatever QUOREL_DB_USER says: the set-up
# may give the role a new password), stores and starts a simulated recorder for admin,
# and keeps the settings in $ACC_OUT/config.
acc_setup_client() {
    local src=$1 dbtool=$2 sim=$3
    "$src/scripts/db.sh" start >"$ACC_OUT/db.log" 2>&1 || acc_fail "the database did not start"
    # Another clone's run on the same server must not drop this one's database or
    # change its role.
    ACC_DB="${4}_$ACC_TAG"
    export XDG_CONFIG_HOME="$ACC_OUT/config" QUOREL_DB_NAME=$ACC_DB QUOREL_DB_USER=${ACC_DB}_app QUOREL_ADMIN_PASSWORD=$5
    rm -rf "$XDG_CONFIG_HOME"
    acc_sql postgres "DROP DATABASE IF EXISTS $QUOREL_DB_NAME WITH (FORCE)"
    "$src/scripts/db.sh" setup "$dbtool" >"$ACC_OUT/setup.log" 2>&1 || acc_fail "set-up failed (see setup.log)"
    . "$src/scripts/client-simulator.sh"
    quorel_simulator_start "$dbtool" "$sim" "$ACC_OUT/recorder.log" >>"$ACC_OUT/setup.log"
    [ -n "$QUOREL_SIM_PID" ] || acc_fail "no simulated recorder"
    ACC_PIDS+=("$QUOREL_SIM_PID")
}

# xdotool search with its arguments, one window id a line. xdotool ends at its first X
# error, and one comes whenever a window goes away while it walks the windows (a menu
# closing, a dialog hidden, the program making a window anew): its list is then cut
# short, and a window shown all along looks gone. Such a search is made again.
acc_search() {
    local out status try errors="$ACC_OUT/.search-errors"
    for try in $(seq 50); do
        out=$(xdotool search "$@" 2>"$errors")
        status=$?
        grep -q '^X Error' "$errors" 2>/dev/null || break
    done
    rm -f "$errors"
    [ -z "$out" ] || printf '%s\n' "$out"
    return $status
}

# Waits until no visible window's name matches (ACC_BOUND at most).
acc_wait_gone() {
    local pattern=$1 deadline=$((SECONDS + ACC_BOUND))
    while acc_search --onlyvisible --name "$pattern" >/dev/null; do
        [ $SECONDS -lt $deadline ] || acc_fail "window '$pattern' stays"
        sleep 0.2
    done
}

acc_key() {
    local window=$1
    shift
    # Real key events (XTEST) into the focused window, as a keyboard gives them.
    xdotool windowfocus --sync "$window" || acc_fail "window $window does not take the focus"
    xdotool key --delay 30 "$@" || acc_fail "keys $* not sent"
}

acc_click() {
    local window=$1 x=$2 y=$3
    xdotool mousemove --window "$window" "$x" "$y" click 1 || acc_fail "click at $x,$y not sent"
}

# Clicks the point the program reported for a widget: a line "AT <target> <x> <y>"
# in its output, in the window's coordinates.
acc_click_at() {
    local name=$1 window=$2 target=$3 line
    line=$(grep -m1 "^AT $target " "$ACC_OUT/$name.log") || acc_fail "$name has no visible $target"
    set -- $line
    acc_click "$window" "$3" "$4"
}

# Starts the program (acc_start NAME program args...) and waits until its main window
# shows (ACC_BOUND at most); copies that other runs on the machine keep open make it
# refuse to start, and it is tried again while that lasts (3 minutes at most).
acc_start_client() {
    local name=$1 deadline=$((SECONDS + 180)) shown
    while :; do
        acc_start "$@"
        shown=$((SECONDS + ACC_BOUND))
        while acc_is_running "$name"; do
            acc_search --onlyvisible --name '^Quorel Zovevaze Client$' >/dev/null && return 0
            [ $SECONDS -lt $shown ] || acc_fail "$name shows no main window within ${ACC_BOUND}s: $(tail -3 "$ACC_OUT/$name.log")"
            sleep 0.2
        done
        grep -q "Client application is already started" "$ACC_OUT/$name.log" ||
            acc_fail "$name ended early: $(tail -3 "$ACC_OUT/$name.log")"
        [ $SECONDS -lt $deadline ] || acc_fail "$name: other copies of the program kept running"
        sleep 3
    done
}

# The recorder that acc_setup_client stored, started again on its port with options of
# the test's own and a password the test knows, which is stored anew:
#   acc_restart_recorder DBTOOL SIMULATOR NAME PASSWORD [options...]
# Its output goes to $ACC_OUT/NAME.log.
acc_restart_recorder() {
    local dbtool=$1 sim=$2 name=$3 password=$4 port
    shift 4
    port=$(grep -m1 -o 'at tcp://127\.0\.0\.1:[0-9]*' "$ACC_OUT/recorder.log" | sed 's/.*://')
    [ -n "$port" ] || acc_fail "no recorder port"
    kill "$QUOREL_SIM_PID"
    wait "$QUOREL_SIM_PID" 2>/dev/null || true
    QUOREL_SIM_ACCOUNTS="admin:$password" acc_start "$name" "$sim" --channels 4 --port "$port" "$@"
    acc_wait_line "$name" 'quorel-recorder-sim: 4 channels'
    QUOREL_SIM_PORT="$port" QUOREL_SIM_LOGIN=admin QUOREL_SIM_PASSWORD="$password" "$dbtool" store-simulator \
        >>"$ACC_OUT/setup.log" 2>&1 || acc_fail "the recorder was not stored again"
}

# ---- What the client's acceptance scripts share ----

ACC_MAIN_TITLE='^Quorel Zovevaze Client$'

# Bounded wait for a visible window whose name matches: acc_wait_window PATTERN
# [TIMEOUT=ACC_BOUND] [first|newest]; sets WID to the first one listed or the newest.
acc_wait_window() {
    local pattern=$1 deadline=$((SECONDS + ${2:-$ACC_BOUND})) pick=${3:-first}
    while [ $SECONDS -lt $deadline ]; do
        if [ "$pick" = newest ]; then
            WID=$(acc_search --onlyvisible --name "$pattern" | tail -1)
        else
            WID=$(acc_search --onlyvisible --name "$pattern" | head -1)
        fi
        [ -n "$WID" ] && return 0
        sleep 0.2
    done
    acc_fail "no window '$pattern'"
}

# Sets MAIN to the main window (empty while none shows). Look it up anew after a logout
# or a switch of "on top": the program makes its X window anew.
acc_main_window() {
    MAIN=$(acc_search --onlyvisible --name "$ACC_MAIN_TITLE" | head -1)
}

# A click that lets the program answer: acc_click_settle WINDOW X Y [SECONDS=0.6].
acc_click_settle() {
    acc_click "$1" "$2" "$3"
    sleep "${4:-0.6}"
}

# Types into the field at a point of a window: acc_type_at WINDOW X Y TEXT. The old
# text is erased by plain keys first: under load the selection of a triple click and
# ctrl+a can be missing, and a port typed after a form's 8080 was then refused as too
# long, leaving 8080.
acc_type_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1 &&
        xdotool key End $(printf 'BackSpace %.0s' $(seq 24)) && xdotool type --delay 20 "$4"
}

# Letters outside the keyboard that a run will type get keys of their own before the
# program starts (keymap.py says why): acc_keys_for TEXT...
acc_keys_for() {
    python3 "$(dirname "$ACC_HARNESS")/keymap.py" "$@" || acc_fail "the keyboard could not take the letters of: $*"
}

# Types into the focused field. The program learns each key mapping that xdotool makes
# up for a letter outside the keyboard's (as Cyrillic ones) from the X server, and may
# lose a key pressed before it has: the first character is typed and erased first
# (nothing to erase when it was lost), and such text goes in one character at a time
# with a pause after each.
acc_type_text() {
    local i
    xdotool type --delay 40 "${1:0:1}" && sleep 0.3 && xdotool key BackSpace
    if LC_ALL=C grep -q '^[ -~]*$' <<<"$1"; then
        xdotool type --delay 20 "$1"
    else
        for ((i = 0; i < ${#1}; i++)); do
            xdotool type --delay 60 "${1:i:1}" && sleep 0.1
        done
    fi
}

# The login dialog filled in and confirmed: acc_login USER PASSWORD [LOG]. With the
# program's output named (its acc_start name), a login it refuses is tried again with
# the password typed anew (3 tries): under load a typed letter can be lost. Waits until
# the main window shows; ACC_LOGIN_TRIES tells how many tries it took.
acc_login() {
    local user=$1 password=$2 log=${3:-} refused=0 now deadline dlg
    [ -z "$log" ] || refused=$(grep -c "Login for user '$user' failed" "$ACC_OUT/$log.log" 2>/dev/null)
    acc_wait_window '^Dialog$' "$ACC_BOUND" newest
    dlg=$WID
    # A dialog just mapped may not take clicks before it is drawn.
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    acc_grab_settled window "$dlg" "$ACC_OUT/.login.png"
    for ACC_LOGIN_TRIES in 1 2 3; do
        # The field may hold the last user's name, and a click lost under load would
        # leave it selected not at all: emptied by keys, typed again on every try.
        acc_type_at "$dlg" 384 115 "$user"
        xdotool mousemove --window "$dlg" 384 160 click --repeat 3 1 && xdotool key ctrl+a BackSpace
        acc_type_text "$password"
        xdotool key Return
        deadline=$((SECONDS + ACC_BOUND))
        while acc_search --onlyvisible --name '^Dialog$' | grep -qx "$dlg"; do
            if [ -n "$log" ]; then
                now=$(grep -c "Login for user '$user' failed" "$ACC_OUT/$log.log" 2>/dev/null)
                [ "${now:-0}" -gt "${refused:-0}" ] && break
            fi
            [ $SECONDS -lt $deadline ] || acc_fail "the login dialog stays"
            sleep 0.2
        done
        if [ -n "$log" ] && [ "${now:-0}" -gt "${refused:-0}" ]; then
            refused=$now
            echo "login of $user refused (try $ACC_LOGIN_TRIES)" >&2
            # The dialog tells of the refusal before it takes the password again.
            acc_grab_settled window "$dlg" "$ACC_OUT/.login.png"
            continue
        fi
        acc_wait_window "$ACC_MAIN_TITLE"
        acc_main_window
        return 0
    done
    acc_fail "the login of $user was refused $ACC_LOGIN_TRIES times"
}

# One of a user's stored settings replaced: acc_user_setting NAME VALUE [USER=admin].
acc_user_setting() {
    local id
    id=$(acc_sql "$QUOREL_DB_NAME" "SELECT id FROM public.\"Users\" WHERE username = '${3:-admin}'")
    [ -n "$id" ] || acc_fail "no user ${3:-admin}"
    acc_sql "$QUOREL_DB_NAME" "DELETE FROM public.\"Settings\" WHERE \"UserId\" = $id AND \"Name\" = '$1'"
    acc_sql "$QUOREL_DB_NAME" "INSERT INTO public.\"Settings\" (\"Name\", \"Value\", \"UserId\") VALUES ('$1', '$2', $id)"
}

# Another simulated recorder on a free port with an account of its own:
#   acc_start_recorder SIMULATOR NAME PASSWORD [options...]
# sets ACC_PORT; its output goes to $ACC_OUT/NAME.log.
acc_start_recorder() {
    local sim=$1 name=$2 password=$3
    shift 3
    QUOREL_SIM_ACCOUNTS="admin:$password" acc_start "$name" "$sim" --port 0 "$@"
    acc_wait_line "$name" 'quorel-recorder-sim: .*at tcp://127\.0\.0\.1:[0-9]'
    ACC_PORT=$(grep -m1 -o 'at tcp://127\.0\.0\.1:[0-9]*' "$ACC_OUT/$name.log" | sed 's/.*://')
}

# The number of colours in a rectangle of a picture: acc_colours PNG X Y W H.
acc_colours() {
    "$QUOREL_REGION" count "$@" || acc_fail "$1 unreadable"
}

# Bounded wait on a condition: acc_wait_until TIMEOUT MESSAGE command [args...] runs the
# command every 0.3 s until it succeeds; fails with MESSAGE after TIMEOUT seconds.
acc_wait_until() {
    local deadline=$((SECONDS + $1)) message=$2
    shift 2
    until "$@"; do
        [ $SECONDS -lt $deadline ] || acc_fail "$message"
        sleep 0.3
    done
}

# The program's dialogs are frameless windows without a title: acc_wait_dialog WIDTH
# waits (ACC_BOUND at most) for the newest visible one of that width and sets DIALOG.
acc_wait_dialog() {
    local width=$1 deadline=$((SECONDS + ACC_BOUND)) w
    while [ $SECONDS -lt $deadline ]; do
        for w in $(acc_search --onlyvisible --classname '.' | tac); do
            eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
            [ "$WIDTH" = "$width" ] && { DIALOG=$w; return 0; }
        done
        sleep 0.2
    done
    acc_grab_screen "$ACC_OUT/no-dialog.png"
    for w in $(acc_search --onlyvisible --classname '.'); do
        echo "window $w $(xdotool getwindowgeometry "$w" | tr '\n' ' ')" >&2
    done
    acc_fail "no dialog $width wide"
}
# Waits (ACC_BOUND at most) until the window of the given id is no longer shown.
acc_wait_window_gone() {
    local deadline=$((SECONDS + ACC_BOUND))
    while xdotool getwindowgeometry "$1" >/dev/null 2>&1 && acc_search --onlyvisible --classname '.' | grep -qx "$1"; do
        [ $SECONDS -lt $deadline ] || acc_fail "window $1 stays"
        sleep 0.2
    done
}

# ---- Waiting for what the screen shows ----

# The visible windows' ids, one a line, oldest first.
acc_visible_windows() {
    acc_search --onlyvisible --classname '.' || true
}

acc_grab_kind() {
    if [ "$1" = screen ]; then
        acc_grab_screen "$3"
    else
        acc_grab_window "$2" "$3"
    fi
}

# Grabs a window (acc_grab_settled window ID out.png [X Y W H]) or the screen
# (acc_grab_settled screen - out.png [X Y W H]) until a grab agrees with one of the two
# before it in the rectangle, or in the whole picture without one: a window just mapped,
# a menu opening or a view being laid out may still be drawing. A text cursor blinks
# twice a second, and when a grab takes about as long as half a blink, every grab differs
# from the one just before it; the one before that has the cursor as it is now.
# Fails after TIMEOUT (ACC_SETTLE, ACC_BOUND).
acc_grab_settled() {
    local kind=$1 target=$2 png=$3 last="$3.last.png" older="$3.older.png" deadline=$((SECONDS + ${ACC_SETTLE:-$ACC_BOUND}))
    local same earlier
    shift 3
    rm -f "$older"
    acc_grab_kind "$kind" "$target" "$last"
    while :; do
        sleep 0.2
        acc_grab_kind "$kind" "$target" "$png"
        same=0
        for earlier in "$last" "$older"; do
            [ -f "$earlier" ] || continue
            if [ $# -eq 0 ]; then
                cmp -s "$earlier" "$png" && same=1
            else
                # Exit 1: fewer than one pixel differs; 2: the sizes differ.
                "$QUOREL_REGION" changed --pixels 1 "$earlier" "$png" "$@" >/dev/null 2>&1 || [ $? -ne 1 ] || same=1
            fi
            [ $same = 1 ] && break
        done
        [ $same = 1 ] && break
        [ $SECONDS -lt $deadline ] || acc_fail "$png does not settle"
        mv -f "$last" "$older"
        mv -f "$png" "$last"
    done
    rm -f "$last" "$older"
}

# Grabs until a rectangle differs from an earlier grab of the same window or screen in
# at least N pixels (200): acc_grab_changed window ID|screen - BEFORE.png OUT.png X Y W H
# [N]. Fails after ACC_BOUND.
acc_grab_changed() {
    local kind=$1 target=$2 before=$3 png=$4 x=$5 y=$6 w=$7 h=$8 least=${9:-200} deadline=$((SECONDS + ACC_BOUND))
    while :; do
        acc_grab_kind "$kind" "$target" "$png"
        "$QUOREL_REGION" changed --pixels "$least" "$before" "$png" "$x" "$y" "$w" "$h" >/dev/null 2>&1 && return 0
        [ $SECONDS -lt $deadline ] || acc_fail "$png: $x,$y ${w}x$h does not change from $before"
        sleep 0.3
    done
}

# A window that a click or key opens (a menu, a pop-up, a dialog): acc_note_windows
# before, acc_wait_new_window [TIMEOUT=ACC_BOUND] after; the latter waits until a visible
# window shows that was not there before and its picture has settled, and sets WID.
acc_note_windows() {
    ACC_SHOWN=$(acc_visible_windows)
}
# The newest window shown since acc_note_windows (nothing while there is none).
acc_new_window() {
    acc_visible_windows | grep -vxF -e "$ACC_SHOWN" -e '' | tail -1
}
acc_wait_new_window() {
    local deadline=$((SECONDS + ${1:-$ACC_BOUND}))
    while :; do
        WID=$(acc_new_window)
        [ -n "$WID" ] && break
        [ $SECONDS -lt $deadline ] || acc_fail "no new window shows"
        sleep 0.1
    done
    acc_grab_settled window "$WID" "$ACC_OUT/.new-window.png"
    rm -f "$ACC_OUT/.new-window.png"
}

# A click that opens a window (menu, pop-up, dialog): acc_click_opens WINDOW X Y
# [BUTTON=1], with WINDOW - for screen coordinates. Sets WID to the new window.
acc_click_opens() {
    acc_note_windows
    if [ "$1" = - ]; then
        xdotool mousemove "$2" "$3" click "${4:-1}" || acc_fail "click at $2,$3 not sent"
    else
        xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}" || acc_fail "click at $2,$3 not sent"
    fi
    acc_wait_new_window
}

# A context menu opened by a right click at screen coordinates: acc_menu_at X Y; sets
# MENU. A menu shows within 2 s of the click also on a loaded machine; a click that
# brought none within 15 s was lost, and is made once more.
acc_menu_at() {
    local deadline=$((SECONDS + 15))
    acc_note_windows
    xdotool mousemove "$1" "$2" click 3 || acc_fail "right click at $1,$2 not sent"
    until [ -n "$(acc_new_window)" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "no menu at $1,$2 within 15 s: right-clicked again" >&2
            xdotool mousemove "$1" "$2" click 3
            break
        fi
        sleep 0.2
    done
    acc_wait_new_window
    MENU=$WID
}

# Bounded wait until a statement's result reads as expected: acc_wait_sql DATABASE
# EXPECTED STATEMENT [TIMEOUT=ACC_BOUND]. The program stores a change after it has shown it.
acc_wait_sql() {
    local deadline=$((SECONDS + ${4:-$ACC_BOUND})) got
    while got=$(acc_sql "$1" "$3"); [ "$got" != "$2" ]; do
        [ $SECONDS -lt $deadline ] || acc_fail "'$3' gives '$got', not '$2'"
        sleep 0.3
    done
}

# The number of lines of a program's output that hold a pattern: acc_log_count NAME
# PATTERN. Taken before an action, it lets acc_wait_more_lines NAME PATTERN BEFORE
# [TIMEOUT=ACC_BOUND] wait (bounded) for the line the action brings.
acc_log_count() {
    grep -c -e "$2" "$ACC_OUT/$1.log" 2>/dev/null || true
}
acc_wait_more_lines() {
    local deadline=$((SECONDS + ${4:-$ACC_BOUND}))
    until [ "$(acc_log_count "$1" "$2")" -gt "$3" ]; do
        [ $SECONDS -lt $deadline ] || acc_fail "$1: no new line '$2' within ${4:-$ACC_BOUND}s"
        sleep 0.2
    done
}

# The program's modal "Please, wait until UI operation finished..." panel swallows the
# clicks made on the main window while it shows, as it shows around a tab switch or a
# change between LIVE and PLAYBACK; on a busy machine it stays longer. Waits (bounded)
# until every such panel that the program's output NAME tells of has closed again:
# acc_wait_ui_panel_closed NAME [TIMEOUT=ACC_BOUND].
acc_wait_ui_panel_closed() {
    local deadline=$((SECONDS + ${2:-$ACC_BOUND}))
    until [ "$(acc_log_count "$1" 'UI wait panel closed')" -ge "$(acc_log_count "$1" 'UI wait panel shown')" ]; do
        [ $SECONDS -lt $deadline ] || acc_fail "$1: the UI wait panel stays over ${2:-$ACC_BOUND}s"
        sleep 0.1
    done
}

# What a window or the screen shows in a rectangle without moving pictures changes,
# and settles, after an action (a menu drawn into the window, a button that turns):
#   acc_changes window ID|screen - OUT.png X Y W H -- command...
# OUT.png is the settled picture.
acc_changes() {
    local kind=$1 target=$2 png=$3 x=$4 y=$5 w=$6 h=$7
    shift 8
    acc_grab_kind "$kind" "$target" "$png.before.png"
    "$@"
    acc_grab_changed "$kind" "$target" "$png.before.png" "$png" "$x" "$y" "$w" "$h"
    acc_grab_settled "$kind" "$target" "$png" "$x" "$y" "$w" "$h"
    rm -f "$png.before.png"
}

# The application menu opened from the main window's MENU button; waits until it shows
# over the top of the explorer.
acc_open_app_menu() {
    acc_main_window
    acc_changes window "$MAIN" "$ACC_OUT/app-menu.png" 0 70 200 100 -- acc_click "$MAIN" 55 38
}

# The application menu's Setup entry opened: its sub-menu shows beside it, over the tiles.
acc_open_setup_menu() {
    acc_open_app_menu
    acc_changes window "$MAIN" "$ACC_OUT/setup-menu.png" 240 180 160 40 -- \
        xdotool mousemove --window "$MAIN" 99 196
}

# A sub-menu opened by the pointer: acc_hover_opens WINDOW Y X... moves the pointer
# along the entry at Y through the points X (window coordinates; WINDOW - for the
# screen's), again and again, until a new window shows (ACC_BOUND at most); a menu may
# open its sub-menu only after a few moves over itself. Sets WID.
acc_hover_opens() {
    local window=$1 y=$2 deadline=$((SECONDS + ACC_BOUND)) x
    shift 2
    acc_note_windows
    while :; do
        for x in "$@"; do
            if [ "$window" = - ]; then
                xdotool mousemove "$x" "$y"
            else
                xdotool mousemove --window "$window" "$x" "$y"
            fi
            sleep 0.1
        done
        [ -n "$(acc_visible_windows | grep -vxF -e "$ACC_SHOWN" -e '')" ] && break
        [ $SECONDS -lt $deadline ] || acc_fail "no sub-menu at $y"
    done
    acc_wait_new_window
}

# The main window grabbed to $ACC_OUT/NAME.png until the command holds (ACC_BOUND at most),
# then the command once more with its messages: acc_main_until_shown NAME command...
acc_main_until_shown() {
    acc_main_window
    acc_grab_until window "$MAIN" "$ACC_OUT/$1.png" "$ACC_BOUND" "${@:2}"
    "${@:2}"
}
# The main window's calendar cell of a day of the shown month, the window at its
# first-start size (Monday first, cells of 28 x 13): acc_calendar_cell DAY; sets
# CELL_X and CELL_Y.
acc_calendar_cell() {
    local day=$1 first offset
    first=$(date -d "$(date +%Y-%m-01)" +%u)
    offset=$((first - 1 + day - 1))
    CELL_X=$((19 + 28 * (offset % 7)))
    CELL_Y=$((645 + 13 * (offset / 7)))
}

# Grabs a window or the screen until a check of the picture holds:
#   acc_grab_until window ID|screen - OUT.png TIMEOUT command...
# runs the command (its output hidden) after each grab; returns 1 once TIMEOUT seconds
# have passed without it holding, for the caller to tell why.
acc_grab_until() {
    local kind=$1 target=$2 png=$3 deadline=$((SECONDS + $4))
    shift 4
    until acc_grab_kind "$kind" "$target" "$png" && "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.3
    done
}
