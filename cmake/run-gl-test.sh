#!/bin/sh
# Runs one test program that needs OpenGL under its own virtual X server
# (Mesa's software rasteriser gives a desktop compatibility context).
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" "$@"
