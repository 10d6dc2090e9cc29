#!/usr/bin/env bats
# check-reproducible.sh as a whole, in a git clone of the sources whose
# build/packages the package and package-windows workflows made. First as
# it is, then wrong for one call site of the script at a time, in the order
# the script reaches them, so that a call that judges a subject against
# itself, or no longer judges it, is seen: each case asks for the reason
# and for the script's own failure at that call. A case whose wrong subject
# is in the packages makes them again from its changed tree. Cases are
# named "check-reproducible.sh: ...", so that mutate.sh runs them with the
# script's own. CTest gives SUMPROD_SOURCE_DIR and SUMPROD_VERSION, and
# runs the suite only where MinGW-w64 is at hand, which the zip needs.

# shellcheck disable=SC2154 # what common.bash sets, and bats' run
load common

# The package workflows in the current folder, afresh (a copied tree's
# build folders name another path). Without the program's tests in the
# Debian package's build: the package is the same bytes either way.
workflows() { # preset...
	local preset log
	for preset; do
		log=$BATS_FILE_TMPDIR/workflow-$preset.log
		DEB_BUILD_OPTIONS=nocheck cmake --workflow --preset "$preset" --fresh >"$log" 2>&1 || {
			cat "$log"
			return 1
		}
	done
}

setup_file() {
	subjects
	export TEMPLATE=$BATS_FILE_TMPDIR/template
	mkdir "$TEMPLATE"
	tar -c --exclude=./build --exclude=./.git -C "$SOURCE" . | tar -x -C "$TEMPLATE"
	cd "$TEMPLATE" || return
	# Every file a day older than the changelog's time, whatever the
	# sources' are, as in a tree released after its last change: the
	# packages must hold none of those times, which the rebuild's lack.
	find . -exec touch -h -d "@$(($(dpkg-parsechangelog -S Timestamp) - 86400))" {} +
	git init -q
	git add -A
	git commit -q -m "the sources"
	workflows package package-windows
}

setup() {
	cp -a "$TEMPLATE" "$BATS_TEST_TMPDIR/tree"
	cd "$BATS_TEST_TMPDIR/tree" || return
}

# A sed script run on a file of the tree, which must change it.
change() { # file script
	sed -i "$2" "$1"
	! git diff --quiet -- "$1" || {
		echo "'$2' left $1 as it was"
		return 1
	}
}

@test "check-reproducible.sh: accepts the packages as the workflows make them" {
	run packaging/check-reproducible.sh
	accepted
}
@test "check-reproducible.sh: accepts packages configured with a packager's own settings" {
	# Each setting changes the program, so that a rebuild without it differs.
	cmake --preset release --fresh -D CMAKE_BUILD_TYPE=MinSizeRel -D CMAKE_CXX_COMPILER=clang++ \
		-D CMAKE_CXX_FLAGS=-fno-asynchronous-unwind-tables -D CMAKE_EXE_LINKER_FLAGS=-Wl,--hash-style=sysv
	cmake --build --preset release
	DEB_BUILD_OPTIONS=nocheck cpack --preset package
	cmake --preset windows --fresh -D CMAKE_BUILD_TYPE=MinSizeRel -D CMAKE_CXX_FLAGS=-fno-ident \
		-D CMAKE_EXE_LINKER_FLAGS=-Wl,--major-subsystem-version=6
	cmake --build --preset windows
	cpack --preset package-windows
	run packaging/check-reproducible.sh
	accepted
}
@test "check-reproducible.sh: accepts a tree with a file the commit leaves out" {
	# Which would make reprotest's builds differ, were they of the tree.
	echo 'include(packaging/local.cmake OPTIONAL)' >>CMakeLists.txt
	git commit -q -a -m "reads a file of its builder's"
	workflows package package-windows
	cp "$FIXTURES/records-kernel.cmake" packaging/local.cmake
	run packaging/check-reproducible.sh
	accepted
}
@test "check-reproducible.sh: rejects sources that no source package can be made of" {
	# Before any build: the package workflow could not build them either.
	echo '3.0 (quilt)' >debian/source/format
	run packaging/check-reproducible.sh
	rejected_for "can't build with source format '3.0 (quilt)'" \
		"check-reproducible: no source package could be made of a git archive"
}
@test "check-reproducible.sh: rejects a build that needs a file the commit leaves out" {
	echo 'include(packaging/local.cmake)' >>CMakeLists.txt
	touch packaging/local.cmake
	run packaging/check-reproducible.sh
	rejected_for "packaging/local.cmake" "check-reproducible: the Linux packages could not be built in the copy"
}
@test "check-reproducible.sh: rejects a Windows build that needs a file the commit leaves out" {
	printf 'if(WIN32)\n  include(packaging/windows-local.cmake)\nendif()\n' >>CMakeLists.txt
	touch packaging/windows-local.cmake
	run packaging/check-reproducible.sh
	rejected_for "packaging/windows-local.cmake" "check-reproducible: the zip could not be built in the copy"
}
@test "check-reproducible.sh: rejects packages that the sources changed since no longer give" {
	change man/sumprod.1 's/^\.Nd .*/.Nd add and multiply two whole numbers/'
	run packaging/check-reproducible.sh
	rejected_for "sumprod-$VERSION-Linux.tar.gz differs when built again" \
		"check-reproducible: the packages are not reproducible"
}
@test "check-reproducible.sh: rejects a Debian package that dpkg-buildpackage alone does not make" {
	# The package workflow keeps the program's symbols; Debian's build strips them.
	# shellcheck disable=SC2016 # CMake's variables, not the shell's
	change packaging/cpack-dpkg.cmake \
		's/^execute_process(COMMAND ${dpkg_buildpackage}/set(ENV{DEB_BUILD_OPTIONS} "$ENV{DEB_BUILD_OPTIONS} nostrip")\n&/'
	workflows package
	run packaging/check-reproducible.sh
	rejected_for "build/packages/sumprod_${VERSION}_amd64.deb is not the package that dpkg-buildpackage makes" \
		"check-reproducible: debrepro finds the Debian package not reproducible"
}
@test "check-reproducible.sh: rejects packages that record the kernel they were built on" {
	# A variation of reprotest's alone: the rebuild and debrepro run on this kernel.
	cat "$FIXTURES/records-kernel.cmake" >>CMakeLists.txt
	workflows package package-windows
	run packaging/check-reproducible.sh
	# reprotest's own report of the difference, then its verdict.
	rejected_for "sumprod-$VERSION-Linux/share/doc/sumprod/built-on" "reprotest finds the builds of" \
		"check-reproducible: reprotest does not find the tarball and the zip the same"
}
@test "check-reproducible.sh: rejects a tarball stamped with another time than the changelog's" {
	# shellcheck disable=SC2016 # CMake's variable, not the shell's
	change packaging/cpack-reproducible.cmake 's/--mtime=@$ENV{SOURCE_DATE_EPOCH}/--mtime=@946684800/'
	workflows package
	run packaging/check-reproducible.sh
	rejected_for "carry the times 946684800, not $(dpkg-parsechangelog -S Timestamp)" \
		"check-reproducible: the tarball does not carry the changelog's time"
}
# Last, since it takes longest. Each row: what the tarball records of its
# build (a command run in the sources, whose output it holds), and the
# conditions the row's build and check run in (a command, or :), all of
# which the rebuild changes. Only where the check runs as root is the
# rebuild another user's.
@test "check-reproducible.sh: rejects packages that record what the rebuild varies" {
	local what command conditions
	while IFS='|' read -r what command conditions; do
		[[ $what != user || $EUID -eq 0 ]] || continue
		rm -rf "$BATS_TEST_TMPDIR/tree"
		cp -a "$TEMPLATE" "$BATS_TEST_TMPDIR/tree"
		cd "$BATS_TEST_TMPDIR/tree" || return
		cat >>CMakeLists.txt <<-EOF
			if(NOT WIN32)
			  execute_process(COMMAND sh -c [[$command]] WORKING_DIRECTORY \${PROJECT_SOURCE_DIR}
			    OUTPUT_VARIABLE recorded COMMAND_ERROR_IS_FATAL ANY)
			  file(WRITE \${PROJECT_BINARY_DIR}/recorded "\${recorded}")
			  install(FILES \${PROJECT_BINARY_DIR}/recorded DESTINATION \${CMAKE_INSTALL_DOCDIR} COMPONENT license)
			endif()
		EOF
		# Committed, and the sources' times the commit's, as an archive of it
		# unpacked as it is gives them.
		git commit -q -a -m "records the $what"
		git ls-files -z | xargs -0 touch -d "@$(git log -1 --format=%ct)"
		(
			eval "$conditions"
			workflows package || exit 1
			run packaging/check-reproducible.sh
			rejected_for "sumprod-$VERSION-Linux.tar.gz differs when built again" \
				"check-reproducible: the packages are not reproducible"
		) || {
			echo "(the row of the $what)"
			return 1
		}
	done <<-'ROWS'
		umask|umask|umask 022
		clock|date -u +%F|:
		time zone|date +%z|export TZ=UTC
		locale|locale charmap|export LC_ALL=C
		user|id -un|:
		file times|stat -c %Y LICENSE|:
		time packaged|:|export SOURCE_DATE_EPOCH=946684800
	ROWS
}
