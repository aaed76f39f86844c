#!/bin/sh
# Installs the build into a temporary prefix and checks the installed files:
# the program, its title file, its manual page, the copyright file and the
# changelog. The installed program, run with standard input not a terminal,
# refuses to start with status 2; started in an empty folder it plays a
# puzzle with the title file it ships (tests/play_from_empty_folder.sh).
#
#   install_check.sh CMAKE BUILD_FOLDER BINDIR DATADIR MANDIR DOCDIR
#
# The four folders are those of the build's install layout, relative to the prefix.
set -eu
cmake=$1
build=$2
bindir=$3
datadir=$4
mandir=$5
docdir=$6
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for file in "$bindir/hiddenverse" "$datadir/HMX.TXT" "$mandir/man6/hiddenverse.6.gz" \
    "$docdir/copyright" "$docdir/changelog.gz"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
status=0
(cd / && "$prefix/$bindir/hiddenverse" </dev/null >/dev/null 2>&1) || status=$?
if [ "$status" -ne 2 ]; then
  echo "the installed program ended with status $status, not 2" >&2
  exit 1
fi
exec bash "$(dirname "$0")/play_from_empty_folder.sh" "$prefix/$bindir/hiddenverse" "$prefix/$datadir/HMX.TXT"
