#!/bin/bash
# valgrind_game.sh - plays one whole puzzle of the real binary under valgrind
# memcheck in a pseudo-terminal and checks that memcheck found no error and
# no memory definitely lost.
#
#   tests/e2e/valgrind_game.sh BINARY
#
# The game runs in a detached tmux session of 80x25 with TERM=xterm-256color,
# from a scratch folder holding the repository's HMX.TXT. The script waits for
# each screen it expects by reading the pane every 100 ms, with generous time
# limits (memcheck makes the game many times slower), and plays: level 1, a
# wrong guess, the space bar, then F1 at the action menu.
# Exit status: 0 when the game ended with status 0 and memcheck reports
# "ERROR SUMMARY: 0 errors" for the game and for its sound player; 77 (skipped) without valgrind or tmux; 1 otherwise.
set -u

REPO=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BINARY" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed: skipped"; exit 77; }
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
BIN=$(realpath "$1") || exit 2
[ -x "$BIN" ] || { echo "not an executable: $BIN" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hv-valgrind.XXXXXX")
SERVER=hv-valgrind-$$
cp "$REPO/HMX.TXT" "$WORK/HMX.TXT"

cleanup() {
    tmux -L "$SERVER" kill-server 2>/dev/null
    [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $1 (files kept in $WORK)" >&2
    tmux -L "$SERVER" capture-pane -p -t hv 2>/dev/null >&2
    [ -f "$WORK/valgrind.log" ] && tail -n 40 "$WORK/valgrind.log" >&2
    KEEP=1
    exit 1
}

screen() { tmux -L "$SERVER" capture-pane -p -t hv 2>/dev/null; }
shows() { screen | grep -q -- "$1"; }
gameEnded() { [ -s "$WORK/status" ]; }

# Polls every 100 ms for up to `seconds` until the command succeeds.
waitFor() {
    local seconds=$1
    shift
    local i
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Whether the text is on the screen or the game has already ended.
showsOrEnded() { shows "$1" || gameEnded; }

# Waits for a text on the screen, or fails saying what was awaited. A memcheck
# that cannot read the binary's debugging information (an older valgrind and
# newer DWARF) gives up at once: that is a skip, not a failure.
expectScreen() {
    waitFor "$2" showsOrEnded "$1" && shows "$1" && return 0
    if grep -q "debuginfo reader" "$WORK/valgrind.log" 2>/dev/null; then
        echo "this valgrind cannot read the debugging information of $BIN: skipped"
        exit 77
    fi
    fail "\"$1\" did not appear within $2 s"
}

keys() { tmux -L "$SERVER" send-keys -t hv "$@"; }

tmux -L "$SERVER" -f /dev/null new-session -d -s hv -x 80 -y 25 -c "$WORK" \
    "env TERM=xterm-256color valgrind --error-exitcode=99 --leak-check=full \
     --errors-for-leak-kinds=definite --log-file='$WORK/valgrind.log' '$BIN'; \
     echo \$? >'$WORK/status'; sleep 600"
tmux -L "$SERVER" set-option -s escape-time 25 >/dev/null

expectScreen "SELECT LEVEL" 180
keys 1 Enter
expectScreen "SELECT ACTION" 60
keys B Enter
waitFor 60 showsOrEnded "ENTER GUESS:\|LINE 1:" && shows "ENTER GUESS:\|LINE 1:" || fail "the guess prompt did not appear within 60 s"
if shows "LINE 1:"; then
    keys -l "NOT THIS LINE"
    keys Enter
    expectScreen "LINE 2:" 60
fi
keys -l "NOT THIS VERSE"
keys Enter
expectScreen "SORRY, WRONG ANSWER" 60
expectScreen "PRESS SPACE BAR TO CONTINUE" 60
keys Space
expectScreen "SELECT ACTION" 60
keys F1
keys Enter
waitFor 120 gameEnded || fail "the game did not end after F1"

status=$(cat "$WORK/status")
[ "$status" = 0 ] || fail "the game under valgrind ended with status $status"
# The game and its sound player (memcheck follows the fork) each write a summary to the log.
grep -q "ERROR SUMMARY: 0 errors" "$WORK/valgrind.log" || fail "memcheck reported errors"
! grep -q "ERROR SUMMARY: [1-9]" "$WORK/valgrind.log" || fail "memcheck reported errors"
grep "ERROR SUMMARY" "$WORK/valgrind.log"
