# The simulated recorder that ./run.sh gives the client, sourced by run.sh:
#   . scripts/client-simulator.sh
#   quorel_simulator_start DBTOOL SIMULATOR LOGFILE   # sets QUOREL_SIM_PID (empty: none started)
#   quorel_simulator_stop
# When "admin" stores no recorder, a simulator with 4 channels is started on a free
# port of 127.0.0.1 and stored for "admin" (recorder, channels, a live 2x2 tab); while
# it is stored, later runs start it again on its port. Its account password is new
# each run: it reaches the simulator and quorel-dbtool through their environment only,
# and the stored record is updated with it. QUOREL_SIMULATOR=0 starts and stores nothing.

QUOREL_SIM_PID=""

quorel_simulator_start() {
    local dbtool=$1 simulator=$2 log=$3
    QUOREL_SIM_PID=""
    if [ "${QUOREL_SIMULATOR:-1}" = "0" ]; then
        return 0
    fi
    local port="" status=0
    port=$("$dbtool" simulator-port) || status=$?
    case $status in
        0) ;;
        3) port=0 ;;
        4) return 0 ;;  # the operator's own recorders: nothing to add
        *) echo "run.sh: the stored recorders cannot be read; no simulated recorder" >&2; return 0 ;;
    esac

    local password
    password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    : >"$log"
    QUOREL_SIM_ACCOUNTS="admin:$password" "$simulator" --channels 4 --port "$port" >"$log" 2>&1 &
    QUOREL_SIM_PID=$!

    local deadline=$((SECONDS + 20)) line=""
    while [ $SECONDS -lt $deadline ]; do
        line=$(grep -m1 -o 'at tcp://127\.0\.0\.1:[0-9]*' "$log" 2>/dev/null || true)
        [ -n "$line" ] && break
        kill -0 "$QUOREL_SIM_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$line" ]; then
        echo "run.sh: the simulated recorder did not start (see $log)" >&2
        quorel_simulator_stop
        return 0
    fi
    port=${line##*:}

    if ! QUOREL_SIM_PORT="$port" QUOREL_SIM_LOGIN=admin QUOREL_SIM_PASSWORD="$password" \
        "$dbtool" store-simulator >>"$log" 2>&1; then
        echo "run.sh: the simulated recorder was not stored (see $log)" >&2
    fi
    echo "run.sh: simulated recorder with 4 channels at tcp://127.0.0.1:$port"
}

quorel_simulator_stop() {
    if [ -n "$QUOREL_SIM_PID" ]; then
        kill "$QUOREL_SIM_PID" 2>/dev/null || true
        wait "$QUOREL_SIM_PID" 2>/dev/null || true
        QUOREL_SIM_PID=""
    fi
}
