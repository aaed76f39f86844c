#!/bin/sh
# Installs the build into a user's prefix, as cmake --install --prefix
# ~/.local would, and checks what it installed: the program, its title file
# and the sample verse file beside it, its manual page, the copyright file
# and the changelog. The installed
# program, run with standard input not a terminal, refuses to start with
# status 2; started in an empty folder it plays a puzzle with the title file
# it ships (tests/play_from_empty_folder.sh). With the program's folder on
# PATH, man finds the manual page. Then the uninstall target removes every
# file and folder the installation wrote, and keeps the folder and the file
# that were there before it. The same for an installation staged under
# DESTDIR with the prefix /usr, where the program goes in games.
#
#   install_check.sh CMAKE BUILD_FOLDER BINDIR DATADIR MANDIR DOCDIR
#
# The four folders are those of the build's install layout under a prefix
# other than /usr and /usr/local, relative to the prefix. What an earlier
# installation from the build folder noted for the uninstall target is kept.
set -eu
cmake=$1
build=$2
bindir=$3
datadir=$4
mandir=$5
docdir=$6
scratch=$(mktemp -d)
mkdir "$scratch/kept"
for noted in install_manifest.txt install_folders.txt; do
  [ ! -e "$build/$noted" ] || mv "$build/$noted" "$scratch/kept/"
done
restore() {
  rm -f "$build/install_manifest.txt" "$build/install_folders.txt"
  for noted in "$scratch"/kept/*; do
    [ ! -e "$noted" ] || mv "$noted" "$build/"
  done
  rm -rf "$scratch"
}
trap restore EXIT
fail() {
  echo "FAIL: $1" >&2
  exit 1
}

# A home whose prefix holds one folder and one file of another program.
home=$scratch/home
prefix=$home/.local
mkdir -p "$prefix/share"
echo "another program's" >"$prefix/share/other"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for file in "$bindir/hiddenverse" "$datadir/HMX.TXT" "$datadir/reina-valera-1909.txt" "$mandir/man6/hiddenverse.6.gz" \
    "$docdir/copyright" "$docdir/changelog.gz"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
status=0
(cd / && "$prefix/$bindir/hiddenverse" </dev/null >/dev/null 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "the installed program ended with status $status, not 2"
bash "$(dirname "$0")/play_from_empty_folder.sh" "$prefix/$bindir/hiddenverse" "$prefix/$datadir/HMX.TXT"

if command -v man >/dev/null; then
  found=$(env -u MANPATH PATH="$prefix/$bindir:$PATH" man -w hiddenverse) ||
    fail "man does not find the manual page with $prefix/$bindir on PATH"
  [ "$found" = "$prefix/$mandir/man6/hiddenverse.6.gz" ] || fail "man finds another page: $found"
  echo "man finds the installed manual page"
else
  echo "man is not installed: the manual page's place is not checked"
fi

"$cmake" --build "$build" --target uninstall >/dev/null
left=$(cd "$home" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./.local ./.local/share ./.local/share/other " ] ||
  fail "the uninstall target left: $left"
echo "the uninstall target removed what the installation wrote, and only that"

# A staged installation under /usr, as a package's build makes it: the
# program in games, and the uninstall target removes the staged files.
DESTDIR=$scratch/stage "$cmake" --install "$build" --prefix /usr >/dev/null
[ -f "$scratch/stage/usr/games/hiddenverse" ] || fail "the staged program is not in usr/games"
"$cmake" --build "$build" --target uninstall >/dev/null
[ ! -e "$scratch/stage" ] || fail "the uninstall target left the staged files: $(cd "$scratch/stage" && find . | tr '\n' ' ')"
echo "the uninstall target removed a staged installation under /usr"
