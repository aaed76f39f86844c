#!/bin/sh
# Installs the build into a temporary prefix and checks the installed files:
# the program, its title file and its manual page; the installed program,
# run with standard input not a terminal, refuses to start with status 2.
#
#   install_check.sh CMAKE BUILD_FOLDER
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for file in bin/hiddenverse share/hiddenverse/HMX.TXT share/man/man6/hiddenverse.6; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
status=0
(cd / && "$prefix/bin/hiddenverse" </dev/null >/dev/null 2>&1) || status=$?
if [ "$status" -ne 2 ]; then
  echo "the installed program ended with status $status, not 2" >&2
  exit 1
fi
