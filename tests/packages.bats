#!/usr/bin/env bats
# The release checks, each shown one wrong copy of the real packages. Run
# by script/test once the packages are made and pass both checks.

setup() {
	cd "$BATS_TEST_DIRNAME/.." || return
	version=$(dpkg-parsechangelog -S Version)
	deb=sumprod_${version}_amd64.deb tarball=sumprod-$version-Linux.tar.gz zip=sumprod-$version-win64.zip
	packages=$BATS_TEST_TMPDIR/packages
	cp -r build/packages "$packages"
	unpacked=$BATS_TEST_TMPDIR/unpacked
	mkdir "$unpacked"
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

rezip() {
	rm "$packages/$zip"
	(cd "$unpacked" && cmake -E tar cf "$packages/$zip" --format=zip sumprod.exe LICENSE.txt README.txt)
}

@test "check-release: rejects a .deb without its manual page" {
	dpkg-deb -R "$packages/$deb" "$unpacked"
	rm "$unpacked/usr/share/man/man1/sumprod.1.gz"
	dpkg-deb --root-owner-group -b "$unpacked" "$packages/$deb"
	checked
	[[ $status -eq 1 && $output == *"< $deb -rw-r--r-- root/root ./usr/share/man/man1/sumprod.1.gz"* &&
		$output == *"do not hold the files above"* ]]
}

@test "check-release: rejects a .deb whose copyright is not LICENSE's" {
	dpkg-deb -R "$packages/$deb" "$unpacked"
	sed -i 's/MERCHANTABILITY/FITNESS/' "$unpacked/usr/share/doc/sumprod/copyright"
	dpkg-deb --root-owner-group -b "$unpacked" "$packages/$deb"
	checked
	[[ $status -eq 1 && $output == *"copyright does not hold LICENSE's holder and text"* ]]
}

@test "check-release: rejects a tarball whose program is built without hardening" {
	tar -xzf "$packages/$tarball" -C "$unpacked"
	c++ -std=c++20 -O2 -U_FORTIFY_SOURCE -fno-stack-protector -Wl,-z,lazy src/main.cpp \
		-o "$unpacked/sumprod-$version-Linux/bin/sumprod"
	tar -czf "$packages/$tarball" -C "$unpacked" --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
		"sumprod-$version-Linux"
	checked
	[[ $status -eq 1 && $output == *"tarball/bin/sumprod is not hardened"* ]]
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
	[[ $status -eq 1 && $output == *"$version was released in commit "*"changed since: src/main.cpp (open"* ]]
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
