#!/bin/sh
# Runs scripts/include-graph (first argument) on includeGraphCycle/ (second),
# whose folders lower/ and upper/ include each other, one by file name and one
# by relative path, and both include base/, lower/ in angle brackets. Passes
# when the script lists each folder's arrows, names that cycle with the include
# behind each of its arrows, and exits with 1.
output=$(python3 "$1" "$2")
status=$?
printf '%s\n' "$output"
expected="include graph of $2, by folder:
base
lower * -> base, upper
upper * -> base, lower
cycle among lower, upper (marked *): lower -> upper -> lower
    lower/lower.cpp:3 includes upper/upper.h
    upper/upper.h:4 includes lower/lower.h"
if [ "$status" -ne 1 ]; then
    echo "include-graph exited with $status, not 1"
    exit 1
fi
if [ "$output" != "$expected" ]; then
    echo "include-graph did not print:"
    printf '%s\n' "$expected"
    exit 1
fi
