#!/bin/sh
# Runs scripts/demo (first argument) on the build tree given as second
# argument, on this display, beside another window titled like a session
# window ("Session ID - 11111111"), opened first. The demo must name and drive
# its own client's window: it passes when the demo ends with 0 (its clicks
# reached its own session) and names a session other than that window's.
#
# The demo runs as under the Xvfb server it starts itself: no build, the
# session driven by the script and then shut down.
set -u
demo=$1
build=$2
decoy_session=11111111
work=$(mktemp -d "${TMPDIR:-/tmp}/hux-demo-window.XXXXXX")
decoy=
cleanup() {
    [ -n "$decoy" ] && kill "$decoy" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

xlogo -title "Session ID - $decoy_session" &
decoy=$!
if ! timeout 10 xdotool search --sync --onlyvisible --name "^Session ID - $decoy_session\$" \
    >/dev/null; then
    echo "the other window did not appear"
    exit 1
fi

# the built programs, but the demo's screenshot in the test's own folder
ln -s "$build/bin" "$work/bin"
ln -s "$build/lib" "$work/lib"
status=0
output=$(TELVORA_DEMO_UNDER_XVFB=1 BUILD_DIR="$work" QT_QPA_PLATFORM=xcb "$demo" 2>&1) || status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
    echo "the demo exited with $status"
    exit 1
fi
session=$(printf '%s\n' "$output" | sed -n 's/^demo: session \([0-9]*\) is on screen.*/\1/p')
case "$session" in
"$decoy_session")
    echo "the demo named the other window's session"
    exit 1
    ;;
[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]) ;;
*)
    echo "the demo named no session"
    exit 1
    ;;
esac
