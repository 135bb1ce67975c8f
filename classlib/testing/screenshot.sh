#!/usr/bin/env bash
# Shows the showcase form in a Wine virtual desktop of its own (Wine's desktop draws the
# window frames) and takes a PNG screenshot of it. Usage: screenshot.sh SHOWCASE.EXE OUT.PNG
set -euo pipefail
exe=$1 png=$2
wine=${WINE64:-wine64}
name=$(basename "$exe")
# Only this program runs in the virtual desktop; the other tests keep the plain one.
"$wine" reg add "HKCU\\Software\\Wine\\AppDefaults\\$name\\Explorer" /v Desktop /d showcase /f >/dev/null 2>&1
# Wine takes a virtual desktop's size as the display's mode for every program started after
# it: the desktop is as large as the screen, so the later tests keep their screen.
screen=$(xwininfo -root | awk '/^  Width:/{w=$2} /^  Height:/{h=$2} END{print w "x" h}')
"$wine" reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v showcase /d "$screen" /f >/dev/null 2>&1
# Started in C:\, so the folder tree has something to show.
(cd "${WINEPREFIX:?}/drive_c" && exec "$wine" "$exe" 6000) &
pid=$!
sleep 4
xwd -root -silent | convert xwd:- -crop 640x400+0+0 +repage "$png"
wait "$pid"
test -s "$png"
echo "screenshot: $png"
