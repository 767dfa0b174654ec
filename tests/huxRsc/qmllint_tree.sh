#!/bin/sh
# Checks the syntax of every QML document and script below a folder with
# qmllint. Usage: qmllint_tree.sh <qmllint> <folder>
set -eu
qmllint="$1"
folder="$2"
count=$(find "$folder" -name '*.qml' -o -name '*.js' | wc -l)
if [ "$count" -eq 0 ]; then
    echo "qmllint_tree.sh: no QML files below $folder" >&2
    exit 1
fi
find "$folder" \( -name '*.qml' -o -name '*.js' \) -print0 | xargs -0 "$qmllint"
echo "$count QML files checked"
