#!/usr/bin/env bats
# The release checks, each verdict of theirs shown one wrong copy of the
# real packages, of the tree or of what the checks need. Run by script/test
# once the packages are made and pass both checks.

setup() {
	cd "$BATS_TEST_DIRNAME/.." || return
	version=$(dpkg-parsechangelog -S Version)
	deb=sumprod_${version}_amd64.deb tarball=sumprod-$version-Linux.tar.gz zip=sumprod-$version-win64.zip
	packages=$BATS_TEST_TMPDIR/packages
	cp -r build/packages "$packages"
	unpacked=$BATS_TEST_TMPDIR/unpacked
	mkdir "$unpacked"
	# What the checks leave, a failing one's kept work folder among them, goes with the case's own.
	export TMPDIR=$BATS_TEST_TMPDIR
	export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 DEBFULLNAME="sumprod maintainers" \
		DEBEMAIL=maintainers@sumprod.example.org GIT_AUTHOR_NAME=sumprod GIT_COMMITTER_NAME=sumprod \
		GIT_AUTHOR_EMAIL=sumprod@localhost GIT_COMMITTER_EMAIL=sumprod@localhost
}

# The wrong copy with its checksums made anew, so that only its fault is left.
checked() {
	(cd "$packages" && for package in "$deb" "$tarball" "$zip"; do
		sha256sum "$package" >"$package.sha256"
	done)
	run packaging/check-release.sh "$packages"
	echo "$output"
}

# A copy of the tree, with the build's files that check-release reads.
tree_copy() {
	tree=$BATS_TEST_TMPDIR/tree
	mkdir -p "$tree/build/cpack/package/debian"
	tar -c --exclude=./build --exclude=./.git . | tar -x -C "$tree"
	ln -s "$PWD/build/test" "$tree/build/test"
	cp build/cpack/package/debian/{*.dsc,*.tar.*,build.log} "$tree/build/cpack/package/debian"
}

rezip() {
	rm "$packages/$zip"
	(cd "$unpacked" && cmake -E tar cf "$packages/$zip" --format=zip LICENSE.txt README.txt sumprod.exe)
}

@test "check-release: rejects a .deb without its manual page" {
	dpkg-deb -R "$packages/$deb" "$unpacked"
	rm "$unpacked/usr/share/man/man1/sumprod.1.gz"
	dpkg-deb --root-owner-group -b "$unpacked" "$packages/$deb"
	checked
	[[ $status -eq 1 && $output == *"< $deb -rw-r--r-- root/root ./usr/share/man/man1/sumprod.1.gz"* &&
		$output == *"do not hold the files above"* ]]
}

@test "check-release: rejects a tarball with a folder that others cannot enter" {
	tar -xzf "$packages/$tarball" -C "$unpacked"
	chmod 750 "$unpacked/sumprod-$version-Linux/share"
	tar -czf "$packages/$tarball" --sort=name -C "$unpacked" --owner=0 --group=0 --numeric-owner "sumprod-$version-Linux"
	checked
	[[ $status -eq 1 && $output == *"> $tarball drwxr-x--- 0/0 (every folder)"* ]]
}

@test "check-release: rejects a .deb whose copyright is not LICENSE's" {
	dpkg-deb -R "$packages/$deb" "$unpacked"
	sed -i 's/MERCHANTABILITY/FITNESS/' "$unpacked/usr/share/doc/sumprod/copyright"
	dpkg-deb --root-owner-group -b "$unpacked" "$packages/$deb"
	checked
	[[ $status -eq 1 && $output == *"copyright does not hold LICENSE's holder and text"* ]]
}

@test "check-release: rejects a .deb whose build ran no tests" {
	tree_copy
	sed -i '/^100% tests passed/d' "$tree/build/cpack/package/debian/build.log"
	run "$tree/packaging/check-release.sh" "$packages"
	echo "$output"
	[[ $status -eq 1 && $output == *"the build of $deb ran no tests, or not all passed"* ]]
}

@test "check-release: rejects a README.md that names another GNU C library than the programs need" {
	tree_copy
	sed -i 's/GNU C library [0-9.]* or later/GNU C library 2.17 or later/' "$tree/README.md"
	run "$tree/packaging/check-release.sh" "$packages"
	echo "$output"
	[[ $status -eq 1 && $output == *"tarball/bin/sumprod needs 'libc6 (>= "*")', not the GNU C library 2.17"* &&
		$output == *"$deb depends on 'libc6 (>= "*"not on the GNU C library 2.17 alone"* ]]
}

@test "check-release: rejects a packaging/README.md whose table names another file" {
	tree_copy
	# shellcheck disable=SC2016 # Markdown's backticks
	sed -i 's|`share/doc/sumprod/LICENSE`|`share/doc/sumprod/COPYING`|' "$tree/packaging/README.md"
	run "$tree/packaging/check-release.sh" "$packages"
	echo "$output"
	[[ $status -eq 1 && $output == *"table gives $tarball the files 'bin/sumprod share/doc/sumprod/COPYING"* ]]
}

@test "check-release: rejects a file besides debian/changelog that names the version" {
	tree_copy
	cd "$tree"
	git init -q && git add -A && git commit -q -m 'as tested'
	echo "sumprod $version" >>packaging/README-windows.txt.in
	run packaging/check-release.sh "$packages"
	echo "$output"
	[[ $status -eq 1 && $output == *"README-windows.txt.in:"*"which only debian/changelog may name"* ]]
}

@test "check-release: rejects a tarball whose program writes one dialogue and exits 1" {
	# Right for "3 4" but for its status, and for "12abc" but for its output.
	tar -xzf "$packages/$tarball" -C "$unpacked"
	printf '#!/bin/sh\nprintf "Enter Number1 : Enter Number2 : sum = 7\\nMulti of SUM = 12\\n"\nexit 1\n' \
		>"$unpacked/sumprod-$version-Linux/bin/sumprod"
	tar -czf "$packages/$tarball" --sort=name -C "$unpacked" --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
		"sumprod-$version-Linux"
	checked
	[[ $status -eq 1 && $output == *"tarball/bin/sumprod given '3 4\n' wrote "*"= 12\$"*"exit status 1\$'"* &&
		$output == *"tarball/bin/sumprod given '12abc\n' wrote 'Enter Number1 : Enter Number2 : sum = 7\$"* ]]
}

@test "check-release: rejects a tarball whose entries come in the file system's order" {
	tar -xzf "$packages/$tarball" -C "$unpacked"
	(cd "$unpacked" && find "sumprod-$version-Linux" | LC_ALL=C sort -r |
		tar -czf "$packages/$tarball" --no-recursion --owner=0 --group=0 --numeric-owner \
			--mode=u=rwX,go=rX --mtime="@${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -S Timestamp)}" -T -)
	checked
	[[ $status -eq 1 && $output == *"$tarball's entries are not sorted by name: sumprod-$version-Linux/share/man/man1/sumprod.1 "* ]]
}

@test "check-release: rejects a tarball with a time other than the packages' own" {
	tar -xzf "$packages/$tarball" -C "$unpacked"
	tar -czf "$packages/$tarball" --sort=name -C "$unpacked" --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
		--mtime=@946684800 "sumprod-$version-Linux"
	checked
	[[ $status -eq 1 && $output == *"$tarball holds times other than "*" UTC ("*"): 2000-01-01 00:00:00"* && $output != *"not sorted"* ]]
}

@test "check-release: rejects a tarball whose program is built without hardening" {
	tar -xzf "$packages/$tarball" -C "$unpacked"
	c++ -std=c++20 -O2 -U_FORTIFY_SOURCE -fno-stack-protector -fcf-protection=none -Wl,-z,lazy src/main.cpp \
		-o "$unpacked/sumprod-$version-Linux/bin/sumprod"
	tar -czf "$packages/$tarball" --sort=name -C "$unpacked" --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
		"sumprod-$version-Linux"
	checked
	[[ $status -eq 1 && $output == *"tarball/bin/sumprod is not hardened"* &&
		$output == *"tarball/bin/sumprod is built without control-flow protection"* ]]
}

@test "check-release: rejects a zip whose exe is not the one tested" {
	unzip -q "$packages/$zip" -d "$unpacked"
	printf '\0' >>"$unpacked/sumprod.exe"
	rezip
	checked
	[[ $status -eq 1 && $output == *"sumprod.exe is not the one the Wine tests ran"* ]]
}

@test "check-release: rejects a zip whose README.txt has LF line ends" {
	unzip -q "$packages/$zip" -d "$unpacked"
	sed -i 's/\r$//' "$unpacked/README.txt"
	rezip
	checked
	[[ $status -eq 1 && $output == *"README.txt has lines that do not end in CR LF"* ]]
	[[ $output != *LICENSE.txt* ]]
}

@test "check-release: rejects a zip whose README.txt lists another file" {
	unzip -q "$packages/$zip" -d "$unpacked"
	sed -i 's/^    LICENSE\.txt /    COPYING.txt /; s/^Version .*/Version 0.0.1.\r/' "$unpacked/README.txt"
	rezip
	checked
	[[ $status -eq 1 && $output == *"README.txt lists the files 'COPYING.txt README.txt sumprod.exe', not the zip's"* &&
		$output == *"README.txt does not give the version, $version"* ]]
}

@test "check-release: names a tool that is missing, not the packages" {
	mkdir "$BATS_TEST_TMPDIR/bin"
	ln -s /usr/bin/* "$BATS_TEST_TMPDIR/bin" && rm "$BATS_TEST_TMPDIR/bin/hardening-check"
	PATH=$BATS_TEST_TMPDIR/bin run packaging/check-release.sh "$packages"
	echo "$output"
	[[ $status -eq 1 && $output == "check-release: hardening-check (Debian package devscripts) is missing" ]]
}

@test "check-release: says that packages of an open entry are not for publishing" {
	tree_copy
	sed -i '1s/) [a-z-]*;/) UNRELEASED;/' "$tree/debian/changelog"
	run "$tree/packaging/check-release.sh" "$packages"
	echo "$output"
	[[ $status -eq 0 && $output == *"but $version is not released (its entry is UNRELEASED): they are for testing, not for publishing" ]]
}

@test "cpack: a step that fails leaves no package of its kind, new or earlier" {
	tree=$BATS_TEST_TMPDIR/tree
	mkdir -p "$tree/build/packages" "$BATS_TEST_TMPDIR/bin"
	tar -c --exclude=./build --exclude=./.git . | tar -x -C "$tree"
	cd "$tree"
	for preset in release windows; do
		cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" >/dev/null
	done
	# The steps that make the tarball and the zip reproducible, and the .deb's build.
	for kind in "package TGZ gzip $tarball" "package-windows ZIP strip-nondeterminism $zip" \
		"package External dpkg-buildpackage $deb"; do
		read -r preset generator tool package <<<"$kind"
		# An earlier package of this version, which a failed step must not leave looking good.
		cp "$packages/$package" "$packages/$package.sha256" build/packages
		printf '#!/bin/sh\necho "%s: fails here" >&2\nexit 1\n' "$tool" >"$BATS_TEST_TMPDIR/bin/$tool"
		chmod +x "$BATS_TEST_TMPDIR/bin/$tool"
		PATH=$BATS_TEST_TMPDIR/bin:$PATH run cpack --preset "$preset" -G "$generator"
		echo "$output"
		[[ $status -ne 0 && $output == *"$tool: fails here"* ]]
		[[ ! -e build/packages/$package && ! -e build/packages/$package.sha256 ]]
		rm "$BATS_TEST_TMPDIR/bin/$tool"
	done
}

@test "check-release: rejects a checksum that does not match" {
	printf '%064d  %s\n' 0 "$zip" >"$packages/$zip.sha256"
	run packaging/check-release.sh "$packages"
	echo "$output"
	[[ $status -eq 1 && $output == *"$zip.sha256 is not the line that sha256sum $zip writes"* ]]
}

@test "check-release: rejects a release whose packaged files changed after it" {
	tree=$BATS_TEST_TMPDIR/tree
	mkdir "$tree"
	tar -c --exclude=./build . | tar -x -C "$tree"
	cd "$tree"
	git add -A && git commit -q --allow-empty -m 'as tested'
	[[ $(dpkg-parsechangelog -S Distribution) != UNRELEASED ]] ||
		{ dch -r "" && git commit -q -am "Release $version"; }
	run packaging/check-release.sh
	[[ $output != *"changed since"* ]]
	echo >>src/main.cpp
	run packaging/check-release.sh
	echo "$output"
	[[ $status -eq 1 && $output == *"$version was released in commit "*"changed since: src/main.cpp (open a new entry: dch -i)"* ]]
}

@test "check-reproducible: rejects a Debian package that records its build's time" {
	tree=$BATS_TEST_TMPDIR/tree
	mkdir "$tree"
	tar -c --exclude=./build --exclude=./.git . | tar -x -C "$tree"
	printf 'execute_after_dh_install:\n\tdate +%%s%%N >debian/sumprod/usr/share/doc/sumprod/built\n' \
		>>"$tree/debian/rules"
	run "$tree/packaging/check-reproducible.sh"
	echo "$output"
	[[ $status -eq 1 && $output =~ "debrepro finds the Debian package not reproducible: see "([^ ]+) ]]
	grep -q 'usr/share/doc/sumprod/built' "${BASH_REMATCH[1]}"
}

@test "check-reproducible: rejects a tarball that records its build's time" {
	tree=$BATS_TEST_TMPDIR/tree
	mkdir "$tree"
	tar -c --exclude=./build --exclude=./.git . | tar -x -C "$tree"
	# shellcheck disable=SC2016 # CMake's $ENV, not the shell's
	sed -i 's/ "--mtime=@$ENV{SOURCE_DATE_EPOCH}"//' "$tree/packaging/cpack-reproducible.cmake"
	run "$tree/packaging/check-reproducible.sh"
	echo "$output"
	[[ $status -eq 1 && $output == *"reprotest finds the tarball or the zip not reproducible: see "* ]]
}

@test "check-reproducible: names a tool that is missing, not the package" {
	mkdir "$BATS_TEST_TMPDIR/bin"
	ln -s /usr/bin/* "$BATS_TEST_TMPDIR/bin" && rm "$BATS_TEST_TMPDIR/bin/faketime"
	PATH=$BATS_TEST_TMPDIR/bin run packaging/check-reproducible.sh
	echo "$output"
	[[ $status -eq 1 && $output == "check-reproducible: faketime (Debian package faketime) is missing" ]]
}

@test "check-reproducible: says that a build failed, not that the package is not reproducible" {
	tree=$BATS_TEST_TMPDIR/tree
	mkdir "$tree"
	tar -c --exclude=./build --exclude=./.git . | tar -x -C "$tree"
	printf 'override_dh_auto_build:\n\techo the build fails here; false\n' >>"$tree/debian/rules"
	run "$tree/packaging/check-reproducible.sh"
	echo "$output"
	[[ $status -eq 1 && $output == *"debrepro failed before it could compare the builds, first with: "*"override_dh_auto_build"* &&
		$output != *"not reproducible"* ]]
}
