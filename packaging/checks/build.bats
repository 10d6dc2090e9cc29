#!/usr/bin/env bats
# What the build system guarantees packagers, without packages: the files an
# install puts in place, a release build without the test libraries, every
# optimised build type hardened, a packager's own flags left alone, a
# manifest edit reaching the exe, and the time the packages are stamped
# with. Each case builds in a folder of its own. CTest runs this file with:
#   SUMPROD_SOURCE_DIR   the sources
#   SUMPROD_BUILD_DIR    the test build, and SUMPROD_CONFIG its configuration

# Its own setup, in place of common.bash's.
load common

setup() {
	# shellcheck disable=SC1091 # read by shellcheck on its own
	. "$SUMPROD_SOURCE_DIR/packaging/checks/verdicts.sh"
	cd "$BATS_TEST_TMPDIR" || return
	export SOURCE=$SUMPROD_SOURCE_DIR VERSION
	VERSION=$(dpkg-parsechangelog -l "$SOURCE/debian/changelog" -S Version)
}

# A copy of the sources, to build in or change.
copy_sources() { # folder
	mkdir -p "$1"
	tar -c --exclude=./build --exclude=./.git -C "$SOURCE" . | tar -x -C "$1"
}
# The compile command of src/main.cpp in a configured build.
compile_command() { # build-folder
	python3 -c 'import json, sys
print(next(e["command"] for e in json.load(open(sys.argv[1])) if e["file"].endswith("src/main.cpp")))' \
		"$1/compile_commands.json"
}
configure_plain() { # folder cmake-arguments...
	local folder=$1
	shift
	cmake -S "$SOURCE" -B "$folder" -G "Unix Makefiles" -D BUILD_TESTING=OFF \
		-D CMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >/dev/null
}

@test "install: puts the program, the manual page and the licence under the prefix" {
	cmake --install "$SUMPROD_BUILD_DIR" --config "$SUMPROD_CONFIG" --prefix prefix >/dev/null
	run files_are prefix bin/sumprod share/man/man1/sumprod.1 share/doc/sumprod/LICENSE
	[[ $status -eq 0 ]] || {
		echo "$output"
		return 1
	}
}

@test "release preset: builds where no test library can be found" {
	copy_sources tree
	cd tree
	cmake --preset release -D CMAKE_DISABLE_FIND_PACKAGE_GTest=ON >log 2>&1 &&
		cmake --build --preset release >>log 2>&1 || {
		cat log
		return 1
	}
}

@test "build types: every optimised one is hardened" {
	local type
	for type in Release RelWithDebInfo MinSizeRel; do
		configure_plain "$type" -D CMAKE_BUILD_TYPE=$type
		run hardening_flags "$(compile_command "$type")"
		[[ $status -eq 0 ]] || {
			echo "$type: $output"
			return 1
		}
	done
}

@test "packager's flags: the build adds none of its own, and they come back without them" {
	configure_plain flags -D CMAKE_BUILD_TYPE=Release
	configure_plain flags -D CMAKE_CXX_FLAGS="-O2 -D_FORTIFY_SOURCE=3 -fstack-protector-all -fcf-protection=branch" \
		-D CMAKE_EXE_LINKER_FLAGS="-Wl,-z,norelro -Wl,-z,lazy"
	local compile added default
	compile="$(compile_command flags) $(cat flags/CMakeFiles/sumprod.dir/link.txt)"
	for added in _FORTIFY_SOURCE=2 -U_FORTIFY_SOURCE -fstack-protector-strong '-fcf-protection ' -z,relro -z,now; do
		[[ $compile != *"$added"* ]] || {
			echo "the build adds $added to a packager's own flags: $compile"
			return 1
		}
	done
	configure_plain flags -D CMAKE_CXX_FLAGS= -D CMAKE_EXE_LINKER_FLAGS=
	compile="$(compile_command flags) $(cat flags/CMakeFiles/sumprod.dir/link.txt)"
	for default in _FORTIFY_SOURCE=2 -fstack-protector-strong '-fcf-protection ' -z,relro -z,now; do
		[[ $compile == *"$default"* ]] || {
			echo "without a packager's flags, the build lacks $default: $compile"
			return 1
		}
	done
}

@test "windows preset: an edit of the manifest reaches the exe at the next build" {
	copy_sources tree
	cd tree
	{ cmake --preset windows && cmake --build --preset windows; } >log 2>&1 || {
		cat log
		return 1
	}
	sed -i 's|</description>|</description><!-- edited -->|' packaging/sumprod.manifest.in
	cmake --build --preset windows >>log 2>&1
	grep -q -- '<!-- edited -->' "$(find build/windows -maxdepth 2 -name sumprod.exe -print -quit)"
}

@test "package workflow: the tarball and the .deb with their checksums alone, and nothing outside the tree" {
	copy_sources parent/tree
	cd parent/tree
	DEB_BUILD_OPTIONS=nocheck cmake --workflow --preset package >workflow.log 2>&1 || {
		cat workflow.log
		return 1
	}
	run files_are build/packages "sumprod-$VERSION-Linux.tar.gz" "sumprod-$VERSION-Linux.tar.gz.sha256" \
		"sumprod_${VERSION}_amd64.deb" "sumprod_${VERSION}_amd64.deb.sha256"
	[[ $status -eq 0 ]] || {
		echo "$output"
		return 1
	}
	run checksums_match build/packages
	[[ $status -eq 0 ]] || {
		echo "$output"
		return 1
	}
	[[ $(ls -A ..) == tree ]] || {
		echo "beside the tree: $(ls -A ..)"
		return 1
	}
}

@test "packaging: removes another version's packages from the output folder, and keeps this one's" {
	configure_plain plain -D CMAKE_BUILD_TYPE=Release
	cmake --build plain >/dev/null
	mkdir out
	touch "out/sumprod_${VERSION}0_amd64.deb" "out/sumprod-${VERSION}0-Linux.tar.gz.sha256" \
		out/sumprod-0.9-win64.zip "out/sumprod-$VERSION-win64.zip" "out/sumprod-$VERSION-win64.zip.sha256" out/notes.txt
	(cd plain && cpack -G TGZ -B "$PWD/cpack" -D CPACK_OUTPUT_FILE_PREFIX="$BATS_TEST_TMPDIR/out") >cpack.log 2>&1 || {
		cat cpack.log
		return 1
	}
	run files_are out "sumprod-$VERSION-Linux.tar.gz" "sumprod-$VERSION-Linux.tar.gz.sha256" \
		"sumprod-$VERSION-win64.zip" "sumprod-$VERSION-win64.zip.sha256" notes.txt
	[[ $status -eq 0 ]] || {
		echo "$output"
		return 1
	}
}

@test "package workflow: a package build that fails fails it, with the end of its log" {
	copy_sources tree
	cd tree
	sed -i 's/^\tdh \$@ --buildsystem=cmake$/\tfalse/' debian/rules
	run env DEB_BUILD_OPTIONS=nocheck cmake --workflow --preset package
	[[ $status -ne 0 && $output == *"dpkg-buildpackage failed; the end of"*"debian/rules"* ]] || {
		echo "status $status: $output"
		return 1
	}
	[[ ! -e build/packages/sumprod_${VERSION}_amd64.deb ]]
}

# SOURCE_DATE_EPOCH: when configuring, when packaging, or at neither. Each
# case configures the folder "dated"; these build and package it, with the
# environment that env's arguments make.
package() { # env-arguments...
	cmake --build dated >/dev/null
	env "$@" bash -c 'cd dated && cpack -G TGZ -B packages' >dated.log 2>&1
}
packaged_at() { # seconds env-arguments...
	local seconds=$1
	shift
	package "$@" || {
		cat dated.log
		return 1
	}
	stamped "$seconds" dated/packages/sumprod-*-Linux.tar.gz
}
packaging_stopped() { # reason env-arguments...
	local reason=$1
	shift
	if package "$@"; then
		cat dated.log
		return 1
	fi
	grep -qF "$reason" dated.log
	[[ -z $(find dated/packages -name '*.tar.gz' 2>/dev/null) ]]
}
@test "source date: set for the packaging, the packages carry it" {
	configure_plain dated -D CMAKE_BUILD_TYPE=Release
	packaged_at 1700000000 SOURCE_DATE_EPOCH=1700000000
}
@test "source date: set when configuring only, the packages carry it" {
	SOURCE_DATE_EPOCH=1700000000 configure_plain dated -D CMAKE_BUILD_TYPE=Release
	packaged_at 1700000000 -u SOURCE_DATE_EPOCH
}
@test "source date: a changelog dated anew after configuring dates the packages of the next build" {
	copy_sources tree
	env -u SOURCE_DATE_EPOCH cmake -S tree -B dated -G "Unix Makefiles" -D BUILD_TESTING=OFF \
		-D CMAKE_BUILD_TYPE=Release >/dev/null
	sed -i '0,/^ -- .*>  /s/^\( -- .*>  \).*/\1Wed, 01 Jan 2025 00:00:00 +0000/' tree/debian/changelog
	packaged_at "$(date -d '2025-01-01 00:00:00 UTC' +%s)" -u SOURCE_DATE_EPOCH
}
# A changelog of 2020 (1577836800), older files, and rows of
# SOURCE_DATE_EPOCH when configuring and when packaging (or unset), before
# and after the changelog's time, with the time every file of the package
# must carry.
@test "source date: the Debian package's files carry its time, however old the sources' files" {
	local at_configure at_packaging expected
	copy_sources tree
	sed -i '0,/^ -- .*>  /s/^\( -- .*>  \).*/\1Wed, 01 Jan 2020 00:00:00 +0000/' tree/debian/changelog
	find tree -exec touch -h -d @1500000000 {} +
	while IFS='|' read -r at_configure at_packaging expected; do
		rm -rf dated
		env -u SOURCE_DATE_EPOCH ${at_configure:+"SOURCE_DATE_EPOCH=$at_configure"} \
			cmake -S tree -B dated -G "Unix Makefiles" -D BUILD_TESTING=OFF -D CMAKE_BUILD_TYPE=Release >/dev/null
		cmake --build dated >/dev/null
		env -u SOURCE_DATE_EPOCH ${at_packaging:+"SOURCE_DATE_EPOCH=$at_packaging"} DEB_BUILD_OPTIONS=nocheck \
			bash -c 'cd dated && cpack -G External -B packages' >dated.log 2>&1 || {
			cat dated.log
			return 1
		}
		dpkg-deb --fsys-tarfile "dated/packages/sumprod_${VERSION}_amd64.deb" >data.tar
		stamped "$expected" data.tar || {
			echo "(the row $at_configure|$at_packaging)"
			return 1
		}
	done <<-'ROWS'
		|1700000000|1700000000
		||1577836800
		1550000000||1577836800
	ROWS
}
@test "source date: with neither it nor the changelog's, packaging stops" {
	env -u SOURCE_DATE_EPOCH cmake -S "$SOURCE" -B dated -G "Unix Makefiles" -D BUILD_TESTING=OFF \
		-D CMAKE_BUILD_TYPE=Release -D DPKG_PARSECHANGELOG=/nonexistent/dpkg-parsechangelog >/dev/null
	packaging_stopped "No time for the packages' entries" -u SOURCE_DATE_EPOCH
}
@test "source date: not a number when configuring stops the configure" {
	SOURCE_DATE_EPOCH=yesterday run configure_plain dated -D CMAKE_BUILD_TYPE=Release
	[[ $status -ne 0 && $output == *"SOURCE_DATE_EPOCH is not a number of seconds: yesterday"* ]]
}
@test "source date: not a number when packaging stops the packaging" {
	configure_plain dated -D CMAKE_BUILD_TYPE=Release
	packaging_stopped "SOURCE_DATE_EPOCH is not a number of seconds: yesterday" SOURCE_DATE_EPOCH=yesterday
}

@test "README: the quick start's first command, as written, builds and runs the program" {
	copy_sources tree
	cd tree
	# shellcheck disable=SC2016 # the $ is sed's
	command=$(sed -n '/^## Quick start/,/^## /p' README.md | sed -n '/^```sh$/,/^```$/p' | sed -n '2p')
	[[ $command == *"build/release/sumprod"* ]] || {
		echo "no command in the quick start: $command"
		return 1
	}
	run bash -c "$command" <<<"3 4"
	[[ $status -eq 0 && $output == *"Enter Number1 : Enter Number2 : sum = 7"*"Multi of SUM = 12"* ]]
}

# packaging/README.md's command blocks, each run as written (but for the
# placeholders it names in angle brackets) in a copy of the sources.
readme_block() { # number (from 1)
	awk -v wanted="$1" '/^```sh$/ { block++; inside = block == wanted; next } /^```$/ { inside = 0 } inside' \
		"$SOURCE/packaging/README.md"
}
# A repository of the sources, with their changelog's top entry open.
open_repository() { # folder
	copy_sources "$1"
	sed -i '1s/) [a-z][a-z-]*;/) UNRELEASED;/' "$1/debian/changelog"
	git -C "$1" init -q
	git -C "$1" add -A
	git -C "$1" commit -q -m "the sources"
}

@test "packaging README: the Debian package's commands build it and its source package, which lintian passes" {
	copy_sources parent/sumprod
	cd parent/sumprod
	run bash -e -c "$(readme_block 1)"
	[[ $status -eq 0 && -f ../sumprod_${VERSION}_amd64.deb && -f ../sumprod_$VERSION.dsc ]] || {
		echo "status $status: $output"
		return 1
	}
	# lintian's own lines: none but that it runs as root.
	if grep -E '^[EWIPX]: ' <<<"$output"; then
		return 1
	fi
}

@test "packaging README: the release steps release the open entry as its maintainer, and the next opens one" {
	open_repository tree
	cd tree
	run bash -e -c "$(readme_block 2)"
	[[ $status -eq 0 ]] || {
		echo "$output"
		return 1
	}
	[[ $(dpkg-parsechangelog -S Distribution) == stable &&
		$(dpkg-parsechangelog -S Maintainer) == "$(sed -n 's/^Maintainer: //p' debian/control)" &&
		$(dpkg-parsechangelog -S Version) == "$VERSION" ]] || {
		dpkg-parsechangelog
		return 1
	}
	# A release lintian takes as the maintainer's, not another's upload.
	(cd .. && dpkg-source --build tree >/dev/null 2>&1)
	run lintian_clean "../sumprod_$VERSION.dsc"
	[[ $status -eq 0 ]] || {
		echo "$output"
		return 1
	}
	run bash -e -c "$(readme_block 2 | grep '^export'; readme_block 3)"
	[[ $status -eq 0 && $(dpkg-parsechangelog -S Distribution) == UNRELEASED &&
		$(dpkg-parsechangelog -S Version) != "$VERSION" &&
		$(dpkg-parsechangelog -o 1 -c 1 -S Distribution) == stable ]] || {
		echo "status $status: $output"
		dpkg-parsechangelog
		return 1
	}
}

@test "packaging README: checking a download checks out the commit that released the version" {
	open_repository repository
	(
		cd repository
		eval "$(readme_block 2 | grep '^export')"
		dch -r "" 2>/dev/null
		git commit -q -a -m "the release"
		echo '// later' >>src/main.cpp
		git commit -q -a -m "a later change"
	)
	release=$(git -C repository rev-parse HEAD~1)
	# The clone and the checkout; the workflows after them are the ones
	# script/test runs on every change.
	commands=$(readme_block 4 | grep -v '^cmake --workflow\|^cat build/packages')
	commands=${commands//<repository>/$PWD/repository}
	run bash -e -c "${commands//<version>/$VERSION}"
	[[ $status -eq 0 && $(git -C sumprod rev-parse HEAD) == "$release" ]] || {
		echo "status $status: $output"
		git -C sumprod log --oneline -3
		return 1
	}
}
