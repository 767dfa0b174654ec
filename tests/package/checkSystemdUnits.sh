#!/bin/sh
# The systemd units as installed, checked by systemd itself:
# systemd-analyze verify must have nothing to say about them (an unknown key
# or a missing unit is only a message, the exit code stays 0), and
# systemd-analyze security must find them exposed no more than the bound.
# The broker's program is the build's, where the package has it in /usr/bin.
#   checkSystemdUnits.sh <folder of the configured units> <telvora-broker>
set -eu
units=$1
broker=$2
if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP: systemd-analyze is not installed (package systemd, scripts/install-deps)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for unit in telvora-broker.service telvora-display.service; do
    sed -e "s|^ExecStart=/[^ ]*/telvora-broker|ExecStart=$broker|" "$units/$unit" >"$work/$unit"
done
grep -q "^ExecStart=$broker\$" "$work/telvora-broker.service" || {
    echo "FAIL: the broker's unit starts no /.../telvora-broker" >&2
    exit 1
}

cd "$work"
status=0
systemd-analyze verify telvora-broker.service telvora-display.service >verify.log 2>&1 || status=$?
cat verify.log
if [ "$status" != 0 ] || [ -s verify.log ]; then
    echo "FAIL: systemd-analyze verify (exit code $status) has something to say" >&2
    exit 1
fi
echo "systemd-analyze verify: no message"

# The broker's session servers reach the display where its unit has it.
display=$(sed -n 's/^ExecStart=[^ ]*Xvfb \(:[0-9][0-9]*\) .*/\1/p' telvora-display.service)
grep -qx "Environment=DISPLAY=$display" telvora-broker.service || {
    echo "FAIL: the display runs Xvfb on '$display', the broker's DISPLAY is not that" >&2
    exit 1
}

# exposure on systemd's scale of 0 to 10, given here in tenths: at most 2.5
for unit in telvora-broker.service telvora-display.service; do
    if ! systemd-analyze security --offline=yes --threshold=25 "$unit" >security.log 2>&1; then
        cat security.log
        echo "FAIL: $unit is more exposed than 2.5" >&2
        exit 1
    fi
    tail -n 1 security.log
done
