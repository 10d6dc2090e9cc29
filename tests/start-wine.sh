#!/bin/sh
# Makes the Wine prefix named by WINEPREFIX ready and leaves its server
# running, so that the programs run under it start at once.
#   start-wine.sh wineserver wineboot log
# The server that made a new prefix is stopped once it is done: under it,
# each console program on a terminal waited seconds before it could read.
wineserver=$1 wineboot=$2 log=$3
# Turned off here, and for good in a new prefix's registry, so that no run
# needs to say so: Mono and Gecko, which Wine would offer to download, and
# its menu builder, run when a prefix is made and at the start of each of
# its sessions, which would write menus, desktop entries and file types
# into the user's HOME.
overrides="mscoree mshtml winemenubuilder.exe"
WINEDLLOVERRIDES="$(echo "$overrides" | tr ' ' ,)="
export WINEDLLOVERRIDES
# The server and services outlive this script, and would otherwise keep
# the descriptors its caller gave it: a caller waiting for the end of one
# (bats, for its descriptor 3) would wait for as long as they run. Those
# from 3 to 9 are closed, the ones a shell can name.
exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-
: >"$log" || exit 1
run() { # what command...
	what=$1
	shift
	"$@" >>"$log" 2>&1 && return
	status=$?
	cat "$log"
	echo "start-wine.sh: $what failed: '$*' exited $status (WINEPREFIX=$WINEPREFIX)" >&2
	exit 1
}
run "making the prefix folder" mkdir -p "$WINEPREFIX"
# A server left running for this prefix (by a run that was interrupted)
# would make the start below fail without a word; it is stopped first.
"$wineserver" -k >/dev/null 2>&1
run "waiting for an earlier server to end" "$wineserver" -w
if [ ! -f "$WINEPREFIX/system.reg" ]; then
	run "starting the server for a new prefix" "$wineserver" -p60
	run "creating the prefix" "$wineboot" --init
	for dll in $overrides; do
		run "turning off $dll" wine reg add 'HKCU\Software\Wine\DllOverrides' /v "$dll" /d "" /f
	done
	run "stopping the server that created the prefix" "$wineserver" -k
	run "waiting for that server to end" "$wineserver" -w
fi
run "starting the server" "$wineserver" -p60
run "starting Wine's services" "$wineboot"
