#!/usr/bin/env bash
# The Debian package from its build to a served session:
#   1. scripts/package builds it (release, Debian's flags) and lintian finds
#      no error in it;
#   2. its control data: the libraries' dependencies (dpkg-shlibdeps), the
#      site's settings file as a conffile, the units and the maintainer scripts;
#   3. it is installed:
#      - with TELVORA_PACKAGE_CHROOT=1: by "dpkg -i" into a fresh Debian 12
#        root made with debootstrap (its tarball and the packages apt fetched
#        are kept in the work folder, so a second run is fast), "apt-get
#        install -f" bringing its dependencies; the maintainer scripts run
#        there (system user, /etc/telvora closed to others, nothing enabled
#        without systemd), and at the end a purge removes the broker's state
#        and a second installation over the first works;
#      - without it (the default: debootstrap and the download of the
#        dependencies take minutes CI cannot spare): unpacked with "dpkg -x"
#        into a scratch prefix on this machine, the unit's paths read below
#        that prefix and the broker run as the user nobody; no maintainer
#        script runs;
#   4. the display and the broker start as their units say (ExecStart=,
#      User=, Environment=, the state folders systemd would make), the broker
#      reads its session slots from the site's settings file and migrates a session
#      directory of schema 2.0 it finds in its state folder, the installed
#      client joins a session on a display of its own and its session window
#      shows the served window (PSNR against the session server's own picture
#      of it, TELVORA_DEMO_SNAPSHOT being the test's one addition to the
#      unit's environment);
#   5. the broker's /healthz and /metrics answer (skipped, saying so, when
#      the installed broker has no such endpoint);
#   6. SIGTERM ends the broker with exit code 0 and its session server with it.
#
#   installPackage.sh <source folder> <work folder>
#
# Needs root (dpkg, chroot, another user); exits 77 (skipped) without it or
# without the tools, saying which. Every wait has a deadline; processes,
# mounts and the chroot are cleaned up on every way out.
set -euo pipefail
src=$1
work=$2

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "installing a package and running the broker as its user needs root"
for tool in lintian dpkg-deb Xvfb curl setpriv python3 xwd xwininfo ffmpeg ffprobe pgrep sqlite3; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps installs it)"
done
chroot_mode=0
if [ "${TELVORA_PACKAGE_CHROOT:-}" = 1 ]; then
    command -v debootstrap >/dev/null || skip "debootstrap is missing (scripts/install-deps)"
    chroot_mode=1
fi

mkdir -p "$work"
chmod 755 "$work"
run=$(mktemp -d "$work/run.XXXXXX")
chmod 755 "$run"
root=""
prefix=""
mounts=()
pids=()
keep=0

log() { echo "installPackage: $*"; }
fail() {
    echo "FAIL: $1" >&2
    local file
    for file in "${@:2}"; do
        [ -s "$file" ] || continue
        echo "--- last lines of $file" >&2
        tail -n 25 "$file" >&2
    done
    keep=1
    exit 1
}

# Processes whose root is the chroot, or whose program lies in the scratch
# prefix (session servers the broker started, whatever became of it), then ours.
stop_everything() {
    local pid signal left
    # bash reports each job it reaps as killed: not a failure here
    exec 3>&2 2>/dev/null
    # SIGTERM first, so that the X servers remove their sockets and locks;
    # SIGKILL to whatever is left after 5 s
    for signal in TERM KILL; do
        left=()
        for pid in /proc/[0-9]*; do
            if { [ -n "$root" ] && [ "$(readlink "$pid/root")" = "$root" ]; } ||
                { [ -n "$prefix" ] && [[ "$(readlink "$pid/exe")" == "$prefix"/* ]]; }; then
                left+=("${pid#/proc/}")
            fi
        done
        for pid in "${pids[@]}"; do
            if kill -0 "$pid"; then left+=("$pid"); fi
        done
        [ ${#left[@]} -gt 0 ] || break
        kill "-$signal" "${left[@]}" || true
        [ "$signal" = TERM ] || break
        for _ in $(seq 50); do
            kill -0 "${left[@]}" || break
            sleep 0.1
        done
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || true
    done
    exec 2>&3 3>&-
}
cleanup() {
    local status=$?
    stop_everything
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[$i]}" 2>/dev/null || umount -l "${mounts[$i]}" 2>/dev/null || true
    done
    if [ "$status" = 0 ] && [ "$keep" = 0 ]; then
        rm -rf "$run"
    else
        echo "installPackage: everything of this run is in $run" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $2 seconds for a line matching $3 in file $1, giving up as
# soon as process $4 (if given) has ended.
wait_for_line() {
    local file=$1 seconds=$2 pattern=$3 pid=${4:-}
    local deadline=$((SECONDS + seconds))
    while [ $SECONDS -lt $deadline ]; do
        grep -qE "$pattern" "$file" 2>/dev/null && return 0
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            return 1
        fi
        sleep 0.2
    done
    return 1
}

# Two neighbouring free ports, and one more apart from them.
free_ports() {
    python3 - <<'PY'
import socket
held = []
def pair():
    for _ in range(100):
        first = socket.socket()
        first.bind(("127.0.0.1", 0))
        port = first.getsockname()[1]
        second = socket.socket()
        try:
            if port < 65535:
                second.bind(("127.0.0.1", port + 1))
                held.extend([first, second])
                return port
        except OSError:
            pass
        first.close()
        second.close()
    raise SystemExit("no free ports")
def one():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
    return s.getsockname()[1]
print(pair(), one(), one())
PY
}

# --- 1. the package -----------------------------------------------------------
# TELVORA_PACKAGE_BUILD_DIR: the build folder of scripts/package to use
# (build-package after a scripts/package of one's own), else one of the test's
package_build=${TELVORA_PACKAGE_BUILD_DIR:-"$work/build"}
log "building the package (scripts/package, build folder $package_build)"
package_log="$run/package.log"
if ! BUILD_DIR="$package_build" JOBS="${JOBS:-4}" "$src/scripts/package" >"$package_log" 2>&1; then
    fail "scripts/package failed" "$package_log"
fi
deb=$(tail -n 1 "$package_log")
[ -f "$deb" ] || fail "scripts/package named no package" "$package_log"
log "package $deb"
echo "--- lintian (no errors; warnings and notes follow)"
sed -n '/^package: lintian /,$p' "$package_log" | sed '1d;$d'

# --- 2. what the package holds ------------------------------------------------
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
depends=$(dpkg-deb --field "$deb" Depends)
log "Depends: $depends"
for needed in libqt5core5a libqt5network5 libc6 xvfb adduser libqt5sql5-sqlite libgl1-mesa-dri; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "the package does not depend on $needed"
done
for file in ./usr/bin/telvora-broker ./usr/bin/telvora-client ./usr/bin/telvora-server-desktop \
    ./usr/lib/systemd/system/telvora-broker.service ./usr/lib/systemd/system/telvora-display.service \
    ./etc/telvora/settings.ini ./usr/share/doc/telvora/copyright \
    ./usr/share/doc/telvora/changelog.Debian.gz; do
    grep -qxF "$file" <<<"$contents" || fail "the package holds no $file"
done
grep -qE '^ *[0-9]+ bytes, +[0-9]+ lines +conffiles' <<<"$info" || fail "the package has no conffiles"
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles)" = /etc/telvora/settings.ini ] \
    || fail "the conffiles are not /etc/telvora/settings.ini alone"
for script in postinst prerm postrm; do
    grep -q "^ *[0-9]* bytes, *[0-9]* lines *\* *$script " <<<"$info" \
        || fail "the package has no executable $script"
done

# --- 3. installed -------------------------------------------------------------
if [ "$chroot_mode" = 1 ]; then
    cache="$work/cache"
    mkdir -p "$cache/archives/partial"
    # the mirror this machine's apt uses
    mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)\/* *$/\1/p; s/^deb \[*[^]]*\]* *\(http[^ ]*\/debian\)\/* bookworm .*/\1/p' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
        2>/dev/null | head -n 1 || true)
    mirror=${mirror:-http://deb.debian.org/debian}
    base="$cache/bookworm-minbase.tar"
    if [ ! -f "$base" ]; then
        log "debootstrap bookworm from $mirror (once; kept as $base)"
        fresh="$run/debootstrap"
        timeout 1200 debootstrap --variant=minbase bookworm "$fresh" "$mirror" \
            >"$run/debootstrap.log" 2>&1 || fail "debootstrap failed" "$run/debootstrap.log"
        tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base"
        rm -rf "$fresh"
    fi
    root="$run/root"
    mkdir -p "$root"
    tar -C "$root" -xf "$base"
    mount -t proc proc "$root/proc" && mounts+=("$root/proc")
    mount --bind "$cache/archives" "$root/var/cache/apt/archives" \
        && mounts+=("$root/var/cache/apt/archives")
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # as in every chroot: the packages' init scripts start no daemon here
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    cp "$deb" "$root/tmp/"
    in_root=(chroot "$root")
    log "dpkg -i in a fresh bookworm root (its dependencies are missing yet)"
    "${in_root[@]}" dpkg -i "/tmp/$(basename "$deb")" >"$run/dpkg.log" 2>&1 || true
    log "apt-get install -f (the dependencies; x11-apps and x11-utils for the test's screenshot)"
    export DEBIAN_FRONTEND=noninteractive
    { timeout 600 chroot "$root" apt-get update -q &&
        timeout 900 chroot "$root" apt-get install -f -y -q --no-install-recommends &&
        timeout 600 chroot "$root" apt-get install -y -q --no-install-recommends x11-apps x11-utils; } \
        >>"$run/dpkg.log" 2>&1 || fail "apt-get in the root failed" "$run/dpkg.log"
    [ "$("${in_root[@]}" dpkg-query -W -f='${Status}' telvora)" = "install ok installed" ] \
        || fail "telvora is not installed in the root" "$run/dpkg.log"
    grep -q "systemd does not run here" "$run/dpkg.log" \
        || fail "postinst did not say that it enables nothing without systemd" "$run/dpkg.log"

    # what postinst made
    user_line=$("${in_root[@]}" getent passwd telvora) || fail "postinst made no user telvora"
    uid=$(cut -d: -f3 <<<"$user_line")
    [ "$uid" -lt 1000 ] || fail "the user telvora is no system user (uid $uid)"
    # owners by the root's names
    for expected in "750 root telvora /etc/telvora" "640 root telvora /etc/telvora/settings.ini"; do
        path=${expected##* }
        found="$("${in_root[@]}" stat -c '%a %U %G' "$path") $path"
        [ "$found" = "$expected" ] || fail "postinst left $found, not $expected"
    done
    if [ -n "$(find "$root/etc/systemd/system" -name 'telvora-*' 2>/dev/null)" ]; then
        fail "postinst enabled a unit where systemd does not run"
    fi
    prefix=""
    as_service=(chroot --userspec=telvora:telvora "$root")
    service_user=telvora
    host_path() { printf '%s%s\n' "$root" "$1"; }
else
    log "no chroot (TELVORA_PACKAGE_CHROOT=1 makes one with debootstrap):" \
        "unpacking into a scratch prefix on this machine, running the broker as nobody"
    prefix="$run/prefix"
    mkdir -p "$prefix"
    dpkg-deb -x "$deb" "$prefix"
    chmod 755 "$prefix"
    service_user=nobody
    as_service=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups --)
    in_root=()
    host_path() { printf '%s%s\n' "$prefix" "$1"; }
fi
units=$(host_path /usr/lib/systemd/system)

# --- 4. the units' programs ---------------------------------------------------
# A key's values in a unit, one a line, as systemd reads them (no quoting
# is used in these units).
unit_values() { sed -n "s/^$2=//p" "$units/$1"; }
broker_exec=$(unit_values telvora-broker.service ExecStart)
display_exec=$(unit_values telvora-display.service ExecStart)
[ "$(unit_values telvora-broker.service User)" = telvora ] || fail "the broker's unit has no User=telvora"
[ -n "$broker_exec" ] && [ -n "$display_exec" ] || fail "a unit has no ExecStart"

# The service's environment: what systemd gives a service with User= and
# the unit's Environment=; below the prefix in a scratch installation.
home=$("${in_root[@]}" getent passwd "$service_user" | cut -d: -f6)
# the owner by number: the root's names are not this machine's
service_owner="$("${in_root[@]}" id -u "$service_user"):$("${in_root[@]}" id -g "$service_user")"
service_env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    "HOME=$home" "USER=$service_user" "LOGNAME=$service_user" SHELL=/usr/sbin/nologin)
display=""
while read -r assignment; do
    name=${assignment%%=*}
    value=${assignment#*=}
    case "$name" in
    DISPLAY) display=$value ;;
    *) [[ "$value" == /* ]] && value="$prefix$value" ;;
    esac
    service_env+=("$name=$value")
done < <(unit_values telvora-broker.service Environment | tr ' ' '\n')
[ -n "$display" ] || fail "the broker's unit sets no DISPLAY"

# The folders systemd makes for StateDirectory= and its kind, the user's alone.
for folder in /var/lib/telvora /var/log/telvora /run/telvora /var/cache/telvora; do
    path=$(host_path "$folder")
    mkdir -p "$path"
    chown "$service_owner" "$path"
    chmod 700 "$path"
done

read -r session_port broker_port monitoring_port <<<"$(free_ports)"
settings=$(host_path /etc/telvora/settings.ini)
# the package's file, with the ports of this run (its last section is [telvora])
cat >>"$settings" <<EOF
firstTelvoraServerPort=$session_port
maxSessions=2
monitoringPort=$monitoring_port
EOF

# An older site's session directory, of schema 2.0 with one session: the
# broker's first start migrates it (sqlite3 is this machine's).
state_db=$(host_path /var/lib/telvora/broker.db)
sqlite3 "$state_db" \
    "CREATE TABLE version (id INTEGER PRIMARY KEY, major_version INTEGER);
     INSERT INTO version VALUES (1, 2);
     CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , start_dt INTEGER ,
         hostname TEXT , port INTEGER , width INTEGER , height INTEGER , app_type TEXT);
     INSERT INTO sessions VALUES (7, '{11111111-2222-3333-4444-555555555555}', 1000, 'ws', 3456,
         640, 480, 'telvora-server-desktop');" || fail "no session directory of schema 2.0"
chown "$service_owner" "$state_db"
chmod 600 "$state_db"

# Whether display number $1 is free: no X server holds it, neither by a
# socket file (here and in the root) nor by an abstract socket, which an X
# client tries first and which this machine's network namespace shares with
# the root and the service.
display_free() {
    local n=$1
    [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] &&
        [ ! -e "$(host_path "/tmp/.X$n-lock")" ] && [ ! -e "$(host_path "/tmp/.X11-unix/X$n")" ] &&
        ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix
}
free_display() {
    local n
    for n in $(seq "$1" $(($1 + 300))); do
        display_free "$n" && { echo "$n"; return 0; }
    done
    return 1
}
# Starts an X server (arguments: the command) and waits for its socket.
start_display() {
    local number=$1 name=$2
    shift 2
    "$@" >"$run/$name.log" 2>&1 &
    pids+=($!)
    local pid=$! deadline=$((SECONDS + 30))
    # the root's /tmp, or this machine's for a scratch prefix
    local socket="${root:-}/tmp/.X11-unix/X$number"
    until [ -S "$socket" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the $name ended" "$run/$name.log"
        [ $SECONDS -lt $deadline ] || fail "the $name made no socket in 30 s" "$run/$name.log"
        sleep 0.2
    done
}

# the display, as its unit starts it, on another number when this machine
# has a server on the unit's
read -r -a display_argv <<<"$display_exec"
if ! display_free "${display#:}"; then
    number=$(free_display 2600) || fail "no free display number"
    for i in "${!display_argv[@]}"; do
        [ "${display_argv[$i]}" = "$display" ] && display_argv[$i]=":$number"
    done
    log "the display on :$number in place of the unit's $display, which this machine uses"
    service_env=("${service_env[@]/#DISPLAY=*/DISPLAY=:$number}")
    display=":$number"
fi
log "display: ${display_argv[*]}"
start_display "${display#:}" display "${as_service[@]}" "${display_argv[@]}"

# the broker, as its unit starts it; on a free port, as a site's drop-in
# would give it (the default 2562 may be taken on this machine)
read -r -a broker_argv <<<"$broker_exec"
[ "$chroot_mode" = 0 ] && broker_argv[0]="$prefix${broker_argv[0]}"
broker_argv+=(--port "$broker_port")
log "broker: ${broker_argv[*]} as $service_user with ${service_env[*]}"
broker_log="$run/broker.log"
# the test's one addition to the unit's environment: the demo session server
# writes a picture of its window on request (TELVORA_DEMO_SNAPSHOT)
served="$prefix/run/telvora/served.png"
"${as_service[@]}" env -i "${service_env[@]}" TELVORA_DEMO_SNAPSHOT="$served" \
    "${broker_argv[@]}" >"$broker_log" 2>&1 &
pids+=($!)
broker_pid=$!
wait_for_line "$broker_log" 60 'Broker listening on port [0-9]+' "$broker_pid" \
    || fail "the broker did not listen within 60 s" "$broker_log"
grep -q "Broker listening on port $broker_port\$" "$broker_log" \
    || fail "the broker does not listen on port $broker_port" "$broker_log"
# the session slots of /etc/telvora/settings.ini
grep -q "Session slots: 2 on the ports $session_port to $((session_port + 1))\$" "$broker_log" \
    || fail "the broker did not take its session slots from /etc/telvora/settings.ini" "$broker_log"
fingerprint=$(grep -oE 'SHA-256 fingerprint ([0-9A-F]{2}:){31}[0-9A-F]{2}' "$broker_log" \
    | grep -oE '([0-9A-F]{2}:){31}[0-9A-F]{2}' | head -n 1 || true)
[ -n "$fingerprint" ] || fail "the broker logged no certificate fingerprint" "$broker_log"
schema=$(sqlite3 "$state_db" "SELECT major_version || '.' || minor_version FROM version") \
    || fail "the session directory cannot be read" "$broker_log"
[ "$schema" = 2.5 ] || fail "the session directory has schema $schema after the start, not 2.5" \
    "$broker_log"
log "the session directory of schema 2.0 in /var/lib/telvora migrated to $schema"
log "broker listening on $broker_port, session slots from /etc/telvora/settings.ini, certificate $fingerprint"

# the user's display and the installed client
client_home=$(host_path /tmp/client)
mkdir -p "$client_home"/{settings,data,log,run}
chmod 700 "$client_home/run"
cat >"$client_home/settings/settings.ini" <<'EOF'
[application]
pos=@Point(0 0)
size=@Size(640 480)
EOF
number=$(free_display 2900) || fail "no free display number for the user"
start_display "$number" user-display \
    "${in_root[@]}" Xvfb ":$number" -nolisten tcp -nolisten local -screen 0 640x480x24
user_display=":$number"
client_dir=${client_home#"$root"}
client_log="$client_home/log/telvora-client.log"
log "client on the user's display $user_display"
"${in_root[@]}" env -i PATH=/usr/bin:/bin HOME="$client_dir" DISPLAY="$user_display" \
    HUX_SETTINGS_DIR="$client_dir/settings" HUX_DATA_DIR="$client_dir/data" \
    HUX_LOG_DIR="$client_dir/log" XDG_RUNTIME_DIR="$client_dir/run" \
    "$prefix/usr/bin/telvora-client" --hostname 127.0.0.1 --port "$broker_port" \
    --pin-fingerprint "$fingerprint" --decoder image --size 640x480 --screen-size 640x480 \
    --no-dialog --no-update-check >"$run/client.out" 2>&1 &
pids+=($!)
client_pid=$!
wait_for_line "$client_log" 120 'First frame drawn' "$client_pid" \
    || fail "the client drew no picture within 120 s" "$client_log" "$run/client.out" "$broker_log" \
        "$(host_path /var/log/telvora)"/sessions/*.log
log "the client drew the session's first frame"
# What the user sees: the session's window ("Session ID - <short id>"),
# as the end-to-end tests find it, shows the served window: its picture
# against the one the session server takes of its own window, at least
# 35 dB PSNR of the luma (tries for 30 s while the first pictures come).
served_host=$(host_path /run/telvora/served.png)
deadline=$((SECONDS + 30))
psnr=""
while :; do
    window=$("${in_root[@]}" xwininfo -root -tree -display "$user_display" 2>/dev/null \
        | sed -n 's/^ *\(0x[0-9a-f]*\) "Session ID - [0-9]\{8\} .*/\1/p' | head -n 1 || true)
    if [ -n "$window" ]; then
        rm -f "$served_host"
        touch "$served_host.request"
        for _ in $(seq 50); do
            [ -e "$served_host.request" ] || break
            sleep 0.2
        done
        if [ -f "$served_host" ] &&
            "${in_root[@]}" xwd -id "$window" -silent -display "$user_display" >"$run/client.xwd"; then
            ffmpeg -loglevel error -y -i "$run/client.xwd" "$work/client.png" || true
            cp "$served_host" "$work/served.png" || true
            size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$served_host")
            psnr=$(ffmpeg -hide_banner -i "$work/client.png" -i "$served_host" -filter_complex \
                "[0:v]crop=${size/x/:}:0:0,format=yuv444p[a];[1:v]format=yuv444p[b];[a][b]psnr" \
                -f null - 2>&1 | sed -n 's/.*PSNR y:\([0-9.]*\|inf\).*/\1/p' | head -n 1)
            [ "$psnr" = inf ] && psnr=1000
            [ -n "$psnr" ] && python3 -c "import sys; sys.exit(0 if float('$psnr') >= 35 else 1)" && break
        fi
    fi
    if [ $SECONDS -ge $deadline ]; then
        "${in_root[@]}" xwininfo -root -tree -display "$user_display" >"$run/windows.txt" 2>&1 || true
        fail "the session window does not show the served window (PSNR ${psnr:-none} dB;" \
            "pictures in $work)" "$client_log" "$run/windows.txt"
    fi
    sleep 0.5
done
log "the session window shows the served window (PSNR $psnr dB; $work/client.png, $work/served.png)"

# --- 5. health and metrics ----------------------------------------------------
# an installed broker with the endpoint names it in its usage
if "${in_root[@]}" "$prefix/usr/bin/telvora-broker" --help 2>/dev/null | grep -q '/healthz'; then
    base_url="http://127.0.0.1:$monitoring_port"
    health=$(curl -fsS --max-time 10 "$base_url/healthz") || fail "/healthz does not answer 200" "$broker_log"
    [ "$health" = ok ] || fail "/healthz says \"$health\", not ok" "$broker_log"
    metrics=$(curl -fsS --max-time 10 "$base_url/metrics") || fail "/metrics does not answer 200" "$broker_log"
    # the session this test runs, counted
    for line in "telvora_broker_sessions_running 1" "telvora_broker_session_starts_total 1" \
        "telvora_broker_directory_up 1"; do
        grep -qx "$line" <<<"$metrics" || fail "/metrics holds no line \"$line\"" "$broker_log"
    done
    log "/healthz: $health; /metrics: $(grep -cv '^#' <<<"$metrics") lines, one session running"
else
    log "SKIPPED: the installed broker has no /healthz endpoint (no health and metrics step)"
fi

# --- 6. the broker stops -------------------------------------------------------
server_pids=$(pgrep -f "$prefix/usr/bin/telvora-server-desktop" | while read -r pid; do
    [ "$(readlink "/proc/$pid/root")" = "${root:-/}" ] && echo "$pid"
done || true)
[ -n "$server_pids" ] || fail "no session server runs" "$broker_log"
kill -TERM "$broker_pid"
deadline=$((SECONDS + 30))
while kill -0 "$broker_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the broker did not end within 30 s of SIGTERM" "$broker_log"
    sleep 0.2
done
broker_status=0
wait "$broker_pid" || broker_status=$?
[ "$broker_status" = 0 ] || fail "the broker ended with $broker_status after SIGTERM" "$broker_log"
for pid in $server_pids; do
    ! kill -0 "$pid" 2>/dev/null || fail "session server $pid outlived the broker"
done
log "SIGTERM: the broker ended with 0, its session server with it"
stop_everything
pids=()

# --- 7. purge and a second installation (chroot) ----------------------------
if [ "$chroot_mode" = 1 ]; then
    "${in_root[@]}" dpkg -i "/tmp/$(basename "$deb")" >"$run/reinstall.log" 2>&1 \
        || fail "a second dpkg -i over the first failed" "$run/reinstall.log"
    "${in_root[@]}" dpkg --purge telvora >"$run/purge.log" 2>&1 || fail "dpkg --purge failed" "$run/purge.log"
    for folder in /var/lib/telvora /var/log/telvora /var/cache/telvora /etc/telvora /usr/bin/telvora-broker; do
        [ ! -e "$root$folder" ] || fail "$folder is left after the purge" "$run/purge.log"
    done
    log "reinstalled over itself, then purged: state, logs and /etc/telvora are gone"
fi
log "PASS ($([ "$chroot_mode" = 1 ] && echo "fresh bookworm root" || echo "scratch prefix, no chroot"))"
