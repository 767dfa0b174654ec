#!/usr/bin/env python3
"""Builds the two complete touch style sheets from the desktop one.

    make_touch_sheets.py <stylesheets.qss> <touch-additions.qss> <output folder>

"stylesheets-touch.qss" is the desktop sheet followed by the touch rules;
"stylesheets-touch-1280.qss" is the touch sheet with the five values of
screens 1280 pixels wide. Each of those replacements must hit exactly once,
so a changed rule cannot silently leave the narrow sheet behind.
"""
import pathlib
import sys

NARROW_SCREEN = [
    ("QProgressBar { font-size: 20pt; }", "QProgressBar { font-size: 10pt; }"),
    ("huxPushButton QLabel { color: white; font-size: 20pt; }",
     "huxPushButton QLabel { color: white; font-size: 18pt; }"),
    ("min-width: 68px; max-width: 68px; min-height: 68px; max-height: 68px;",
     "min-width: 38px; max-width: 38px; min-height: 38px; max-height: 38px;"),
    ("qproperty-iconSize: 68px 68px;", "qproperty-iconSize: 38px 38px;"),
    ("huxToolBoxHeader { color: white; font-size: 30pt;",
     "huxToolBoxHeader { color: white; font-size: 25pt;"),
]


def main():
    desktop, additions, out = (pathlib.Path(a) for a in sys.argv[1:4])
    touch = desktop.read_text() + additions.read_text()
    narrow = touch
    for old, new in NARROW_SCREEN:
        if narrow.count(old) != 1:
            sys.exit("make_touch_sheets.py: expected once in the touch sheet: " + old)
        narrow = narrow.replace(old, new)
    out.mkdir(parents=True, exist_ok=True)
    (out / "stylesheets-touch.qss").write_text(touch)
    (out / "stylesheets-touch-1280.qss").write_text(narrow)


if __name__ == "__main__":
    main()
