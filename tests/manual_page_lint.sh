#!/bin/sh
# Lints a manual page with both of Debian's formatters: mandoc -Tlint must
# print nothing (no error, warning or style message), and man, formatting it
# with groff's warnings on as lintian does, must print no warning.
#
#   manual_page_lint.sh PAGE
#
# Exit status: 0 when both are silent; 77 (skipped) without mandoc or man;
# 1 otherwise.
set -u
[ $# -eq 1 ] || { echo "usage: $0 PAGE" >&2; exit 2; }
page=$1
for tool in mandoc man; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

status=0
report=$(mandoc -Tlint "$page" 2>&1)
if [ -n "$report" ]; then
  echo "mandoc -Tlint:" >&2
  echo "$report" >&2
  status=1
fi
report=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$report" ]; then
  echo "man --warnings:" >&2
  echo "$report" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "mandoc and man format $page without a warning"
exit "$status"
