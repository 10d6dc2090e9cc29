#!/bin/sh
# Makes the Wine prefix named by WINEPREFIX ready and leaves its server
# running, so that the programs run under it start at once.
#   start-wine.sh wineserver wineboot log
# The server that made a new prefix is stopped once it is done: under it,
# each console program on a terminal waited seconds before it could read.
wineserver=$1 wineboot=$2 log=$3
mkdir -p "$WINEPREFIX" || exit 1
{
	if [ ! -f "$WINEPREFIX/system.reg" ]; then
		"$wineserver" -p60 && "$wineboot" --init && "$wineserver" -k && "$wineserver" -w
	fi &&
		"$wineserver" -p60 && "$wineboot"
} >"$log" 2>&1 || {
	cat "$log"
	exit 1
}
