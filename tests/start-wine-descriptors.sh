#!/bin/sh
# Whether what start-wine.sh leaves running holds a descriptor its caller
# gave it beyond the standard three: a caller that waits for the end of
# such a pipe, as bats does for its descriptor 3, would wait for as long as
# Wine's services run. It makes a prefix of its own in folder.
#   start-wine-descriptors.sh start-wine.sh wineserver wineboot folder
start_wine=$1 wineserver=$2 wineboot=$3 folder=$4
rm -rf "$folder" && mkdir -p "$folder" || exit 1
export WINEPREFIX="$folder/prefix"
given=$folder/given
: >"$given" || exit 1
sh "$start_wine" "$wineserver" "$wineboot" "$folder/start.log" \
	3>"$given" 4>"$given" 5>"$given" 6>"$given" 7>"$given" 8>"$given" 9>"$given" || exit 1
holders=$(for descriptor in /proc/[0-9]*/fd/*; do
	[ "$(readlink "$descriptor" 2>/dev/null)" = "$given" ] || continue
	process=${descriptor%/fd/*}
	tr '\0' ' ' <"$process/cmdline" 2>/dev/null && echo "(${process#/proc/})"
done | sort -u)
sh "${start_wine%/*}/stop-wine.sh" "$wineserver" || exit 1
[ -z "$holders" ] && exit 0
echo "these processes, left running by start-wine.sh, hold its caller's descriptors open:"
printf "%s\n" "$holders"
exit 1
