#!/bin/sh
# Stops the server of the Wine prefix that WINEPREFIX names, waits for its
# end, and removes the folder that Debian's Wine made for it in TMPDIR
# (the prefix's file "wineserver" names it), which Wine itself leaves.
#   stop-wine.sh wineserver
"$1" -k 2>/dev/null
"$1" -w || exit 1
name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || exit 0
case $name in
wine-*/* | *..*) ;;
wine-*) rm -rf "${TMPDIR:-/tmp}/$name" ;;
esac
