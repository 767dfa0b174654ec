#!/bin/sh
# Runs one test program that needs OpenGL under its own virtual X server
# (Mesa's software rasteriser gives a desktop compatibility context).
#
# The server picks a free display number itself and reports it (-displayfd):
# choosing the number beforehand, as xvfb-run -a does, lets two tests started
# at the same moment pick the same one, and the first to end takes the other's
# display with it.
#
# -noreset: by default the server resets itself each time its last client
# leaves, and a program connecting during that reset is turned away ("could
# not connect to display"). Tests start one client after another, so they
# would hit that window now and then on a busy machine.
set -eu
workdir=$(mktemp -d "${TMPDIR:-/tmp}/hux-xvfb.XXXXXX")
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 +extension GLX \
    3>"$workdir/display" 2>"$workdir/server.log" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || :
    wait "$server" 2>/dev/null || :
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# the number arrives once the server is ready; give up after 30 s
tries=0
while ! grep -q '^[0-9][0-9]*$' "$workdir/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 300 ]; then
        echo "run-gl-test: Xvfb did not start:" >&2
        cat "$workdir/server.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
DISPLAY=":$(cat "$workdir/display")"
export DISPLAY
status=0
"$@" || status=$?
# a test that failed because its display went away says so
if [ "$status" -ne 0 ] && ! kill -0 "$server" 2>/dev/null; then
    echo "run-gl-test: the X server on $DISPLAY ended during the test:" >&2
    cat "$workdir/server.log" >&2
fi
exit "$status"
