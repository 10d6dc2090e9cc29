# shellcheck shell=bash
# The release checks' verdicts and guarantees, sourced by check-release.sh,
# check-reproducible.sh and their tests (verdicts.bats). Each function judges
# what it is given and nothing else: it returns 0, or says why not and
# returns 1. What it compares against comes from its arguments, never from
# the subject itself. A tool a verdict needs that is missing is never a
# rejection of the subject: the verdict says so and returns 2.
#
# The Debian package is made by dpkg-buildpackage and debhelper, which set
# its control fields, checksums, modes, times and compressed files by
# construction; lintian judges both it and the source package, the
# program's stripping and its hardening but for the stack protector, which
# hardening-check judges. The verdicts here are for what no tool judges.

# Every tool named (command:Debian package) that is not installed, one a line.
missing_tools() { # command:package...
	local tool
	for tool in "$@"; do
		command -v "${tool%%:*}" >/dev/null || echo "${tool%%:*}: apt-get install ${tool#*:}"
	done
}

# Runs a tool the verdict needs, or says that it cannot judge.
needs() { # command
	command -v "$1" >/dev/null && return 0
	echo "cannot judge: $1 is not installed"
	return 2
}

# Exactly the given files under a folder, and nothing else there: no other
# file, folder or link.
files_are() { # folder file...
	local folder=$1
	shift
	diff <(printf '%s\n' "$@" | LC_ALL=C sort) \
		<(cd "$folder" && find . -mindepth 1 \( -type f -o ! -type d -o -empty \) | sed 's|^\./||' | LC_ALL=C sort) && return 0
	echo "$folder does not hold exactly the files expected (above: < expected, > found)"
	return 1
}

# Every .sha256 file in a folder matches its package.
checksums_match() { # folder
	(cd "$1" && sha256sum --quiet --strict -c ./*.sha256) && return 0
	echo "a checksum in $1 does not match its package"
	return 1
}

# The stack protector, which lintian has no tag for.
stack_protected() { # binary
	local report
	needs hardening-check || return
	report=$(hardening-check "$1" 2>&1) || true
	grep -qF 'Stack protected: yes' <<<"$report" && return 0
	echo "$report"
	echo "$1 is not hardened: no 'Stack protected: yes'"
	return 1
}

# Every tag lintian reports fails, at every level, info and pedantic
# included, but for those listed here with the reason they stand: none.
allowed_tags='^$'
lintian_clean() { # package
	local report status=0
	needs lintian || return
	report=$(lintian --pedantic --display-info --display-experimental --color never "$1" 2>&1) || status=$?
	report=$(grep -v 'running with root privileges' <<<"$report" | grep -Ev "$allowed_tags") || true
	[[ -z $report && $status -eq 0 ]] && return 0
	echo "$report"
	echo "lintian reports for $1 (status $status): $(head -n 1 <<<"$report")"
	return 1
}

# Every line, blank ones and the last included, ends in CR LF.
crlf_text() { # file
	local lines crlf_lines last_byte
	lines=$(wc -l <"$1")
	crlf_lines=$(grep -c $'\r$' "$1") || true
	last_byte=$(tail -c 1 "$1" | od -An -tx1)
	[[ $crlf_lines -eq $lines && $last_byte == ' 0a' ]] && return 0
	echo "$1 has lines that do not end in CR LF ($crlf_lines of $lines lines do, last byte$last_byte)"
	return 1
}

# A few dialogue cases and the prompt driver against a given program, run
# by the test build's dialogue_tests.
dialogues() { # dialogue_tests [--windows] -- command...
	local tests=$1 report
	shift
	report=$("$tests" --gtest_brief=1 \
		--gtest_filter='Cases/*.*/two_lines:Cases/*.*/sum_wraps_past_the_maximum:Cases/*.*/letters_after_first_entry:PromptDriver.*' \
		"$@" 2>&1)
	local status=$?
	echo "$report"
	if ((status != 0)); then
		echo "the dialogue failed"
		return 1
	fi
	# A filter that matches nothing passes too.
	grep -q '^\[  PASSED  \] 4 tests' <<<"$report" && return 0
	echo "not every dialogue case ran"
	return 1
}

# A compile command of an optimised build with every hardening flag.
hardening_flags() { # command
	local flag
	for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection -fPIE; do
		[[ " $1 " == *" $flag "* ]] || {
			echo "no $flag in: $1"
			return 1
		}
	done
	[[ " $1 " =~ \ -O[1-3s]\  ]] && return 0
	echo "not optimised, so not fortified: $1"
	return 1
}

# debian/copyright's holder and Expat licence text are LICENSE's, as
# Debian's copyright format writes them: each line indented by a blank, an
# empty line as " .".
licence_agrees() { # copyright licence
	local expected found
	expected=$(sed -n 's/^Copyright (c) //p' "$2")
	found=$(sed -n 's/^Copyright: //p' "$1")
	[[ -n $expected && $found == "$expected" ]] || {
		echo "$1 names the holder '$found', but $2 '$expected'"
		return 1
	}
	expected=$(sed '1,/^Copyright (c) /d' "$2" | sed '1{/^$/d}' | sed 's/^$/./; s/^/ /')
	# The text of the last paragraph, a licence's alone.
	found=$(awk 'BEGIN { RS = "" } END { print }' "$1" | sed -n '1{/^License: /d;q};p')
	[[ -n $expected && $found == "$expected" ]] && return 0
	diff <(echo "$expected") <(echo "$found")
	echo "the licence text in $1 is not $2's (above: < $2, > $1)"
	return 1
}

# The flags a Debian package build gave CMake, from its cache: every
# hardening flag that dpkg-buildflags gives with hardening=+all, which are
# those it gives then and not with hardening=-all.
hardened_build() { # CMakeCache.txt
	local kind cache_entry flag missing=()
	needs dpkg-buildflags || return
	for kind in CPPFLAGS:CMAKE_CXX_FLAGS CXXFLAGS:CMAKE_CXX_FLAGS LDFLAGS:CMAKE_EXE_LINKER_FLAGS; do
		cache_entry=$(sed -n "s/^${kind#*:}:[A-Z]*=//p" "$1")
		for flag in $(comm -23 \
			<(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "${kind%%:*}" | tr ' ' '\n' | sort -u) \
			<(DEB_BUILD_MAINT_OPTIONS=hardening=-all dpkg-buildflags --get "${kind%%:*}" | tr ' ' '\n' | sort -u)); do
			[[ " $cache_entry " == *" $flag "* ]] || missing+=("$flag")
		done
	done
	((${#missing[@]} == 0)) && return 0
	echo "the package was built without ${missing[*]}, which dpkg-buildflags gives with hardening=+all: debian/rules must export DEB_BUILD_MAINT_OPTIONS = hardening=+all"
	return 1
}

# The same bytes.
same_file() { # file expected what
	cmp -s "$1" "$2" && return 0
	echo "$3 is not $2"
	return 1
}

# Guarantees: each judges one subject whole against what is expected of it.

# The folder holds this version's packages and their checksums alone, and
# the checksums match.
packages_folder() { # folder version
	files_are "$1" "sumprod-$2-Linux.tar.gz" "sumprod-$2-Linux.tar.gz.sha256" \
		"sumprod_$2_amd64.deb" "sumprod_$2_amd64.deb.sha256" \
		"sumprod-$2-win64.zip" "sumprod-$2-win64.zip.sha256" || return 1
	checksums_match "$1"
}

tarball_right() { # tarball version dialogue_tests
	local unpacked top=sumprod-$2-Linux
	unpacked=$(mktemp -d)
	tar -xzf "$1" -C "$unpacked" || return 1
	files_are "$unpacked" "$top/bin/sumprod" "$top/share/man/man1/sumprod.1" \
		"$top/share/doc/sumprod/LICENSE" || return 1
	dialogues "$3" -- "$unpacked/$top/bin/sumprod" && return 0
	echo "the tarball's program failed the dialogue"
	return 1
}

# The Debian package: its files, a stack protector, lintian's verdict, and
# the dialogue.
deb_right() { # package dialogue_tests
	local unpacked
	unpacked=$(mktemp -d)
	dpkg-deb -x "$1" "$unpacked" || return 1
	files_are "$unpacked" usr/bin/sumprod usr/share/man/man1/sumprod.1.gz \
		usr/share/doc/sumprod/copyright usr/share/doc/sumprod/changelog.gz || return 1
	stack_protected "$unpacked/usr/bin/sumprod" || return
	lintian_clean "$1" || return
	dialogues "$2" -- "$unpacked/usr/bin/sumprod" && return 0
	echo "the Debian package's program failed the dialogue"
	return 1
}

# The zip: its files, texts for Windows, the very exe the tests ran, its
# format and manifest, and the dialogue under Wine.
zip_right() { # zip tested-exe version dialogue_tests source-folder
	local unpacked text
	unpacked=$(mktemp -d)
	(cd "$unpacked" && cmake -E tar xf "$1") || return 1
	files_are "$unpacked" sumprod.exe LICENSE.txt README.txt || return 1
	for text in LICENSE.txt README.txt; do
		crlf_text "$unpacked/$text" || return 1
	done
	grep -q "^sumprod $3 for Windows" "$unpacked/README.txt" || {
		echo "README.txt does not name version $3"
		return 1
	}
	same_file "$unpacked/sumprod.exe" "$2" "the zip's sumprod.exe" || return 1
	cmake -D OBJDUMP=x86_64-w64-mingw32-objdump -D WINDRES=x86_64-w64-mingw32-windres \
		-D VERSION="$3" -D EXE="$unpacked/sumprod.exe" -P "$5/packaging/checks/windows_exe.cmake" || return 1
	python3 "$5/packaging/checks/manifest.py" "$unpacked/sumprod.exe" "$3" || return 1
	dialogues "$4" --windows -- wine "$unpacked/sumprod.exe" && return 0
	echo "the zip's program failed the dialogue"
	return 1
}

# Two folders hold the same packages and checksums, byte for byte, six files.
same_packages() { # folder folder
	local first second file different=0
	first=$(cd "$1" && find . -mindepth 1 -maxdepth 1 -printf "%f\n" | LC_ALL=C sort)
	second=$(cd "$2" && find . -mindepth 1 -maxdepth 1 -printf "%f\n" | LC_ALL=C sort)
	[[ $first == "$second" ]] || {
		echo "$2 holds other files: $second (not $first)"
		return 1
	}
	[[ $(wc -l <<<"$first") -eq 6 ]] || {
		echo "expected three packages and their checksums, found: $first"
		return 1
	}
	for file in $first; do
		if ! cmp -s "$1/$file" "$2/$file"; then
			echo "$file differs when built again:"
			diffoscope "$1/$file" "$2/$file" || true
			different=1
		fi
	done
	((different == 0)) && return 0
	return 1
}

# The times of the entries of a tarball as seconds since 1970, one a line,
# sorted and without repeats.
entry_times() { # tarball
	TZ=UTC tar --full-time -tvf "$1" | awk '{ print $4 "T" $5 "Z" }' | sort -u |
		while read -r time; do date -u -d "$time" +%s; done
}

# Every entry of a tarball carries the time.
stamped() { # seconds tarball
	local times
	times=$(entry_times "$2")
	[[ $times == "$1" ]] && return 0
	echo "the entries of $2 carry the times $times, not $1"
	return 1
}

# Whether FUSE is at hand: /dev/fuse must open, not only be there, and
# disorderfs be installed.
fuse_usable() {
	{ : <>/dev/fuse; } 2>/dev/null && command -v disorderfs >/dev/null
}

# Debian's debrepro builds a Debian source tree twice with
# dpkg-buildpackage -b -us -uc, the second time with every variation it
# knows but those skipped, and compares the packages; the first build's
# package must also be the given one, so that the same sources give it in
# another tree. debrepro fails alike for builds that differ and for a build
# that fails, which is no verdict: its report tells them apart.
debrepro_same() { # tree package [variation to skip...]
	local tree=$1 package=$2 kept skip skips=() status=0 report
	needs debrepro || return
	shift 2
	for skip; do
		skips+=(--skip "$skip")
	done
	kept=$(mktemp -d)
	report=$(cd "$tree" && debrepro "${skips[@]}" \
		--build-command "dpkg-buildpackage -b -us -uc && cp ../${package##*/} $kept/\$which_build.deb" . 2>&1) ||
		status=$?
	echo "$report"
	if [[ $report == *"E: package is not reproducible"* ]]; then
		echo "debrepro finds the builds of $tree differ"
		return 1
	elif ((status != 0)); then
		echo "cannot judge: debrepro failed with status $status"
		return 2
	fi
	cmp -s "$kept/first.deb" "$package" && return 0
	diffoscope "$package" "$kept/first.deb" || true
	echo "$package is not the package that dpkg-buildpackage makes of $tree"
	return 1
}

# Debian's reprotest builds a tree twice, the second time with the
# variations given, and compares what the build leaves in build/packages.
# Its status says which: 0 the same, 1 different, anything else an error,
# which is no verdict on the builds.
reprotest_same() { # tree vary build-command file...
	# The files are those the builds leave in build/packages, which
	# reprotest must have compared, no more and no fewer.
	local tree=$1 vary=$2 build=$3 status=0 report compared expected
	needs reprotest || return
	shift 3
	report=$(cd "$tree" && reprotest --vary="$vary" "$build" 'build/packages/*' 2>&1) || status=$?
	echo "$report"
	case $status in
	0) ;;
	1)
		echo "reprotest finds the builds of $tree differ"
		return 1
		;;
	*)
		echo "cannot judge: reprotest failed with status $status"
		return 2
		;;
	esac
	compared=$(sed -n 's|^[0-9a-f]\{64\}  \./build/packages/||p' <<<"$report" | LC_ALL=C sort | paste -sd ' ')
	expected=$(printf '%s\n' "$@" | LC_ALL=C sort | paste -sd ' ')
	[[ $compared == "$expected" ]] && return 0
	echo "cannot judge: reprotest compared build/packages/{$compared}, not {$expected}"
	return 2
}
