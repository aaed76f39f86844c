#!/bin/bash
# Plays one whole puzzle with an installed copy of the game, started in an
# empty folder, so that it must find the title file it ships; with a verse
# file, the puzzle is one of its verses (hiddenverse --verses VERSE_FILE):
# the lost puzzle's screen must show one of the file's references.
#
#   tests/play_from_empty_folder.sh PROGRAM SHIPPED_TITLE_FILE [VERSE_FILE]
#
# The game runs in a detached tmux session of 80x25 with TERM=xterm-256color.
# The script waits for each screen it expects by reading the pane every
# 100 ms, with generous time limits, and plays: the title screen must show
# the first line of SHIPPED_TITLE_FILE that is not blank; then level 3
# (three demerits), three wrong guesses, the lost puzzle, and "N" to the
# play-again prompt.
# Exit status: 0 when all of it appeared and the game ended with status 0;
# 77 (skipped) without tmux; 1 otherwise.
set -u

[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 PROGRAM SHIPPED_TITLE_FILE [VERSE_FILE]" >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
PROGRAM=$(realpath "$1") || exit 2
[ -x "$PROGRAM" ] || { echo "not an executable: $PROGRAM" >&2; exit 2; }
TITLE_LINE=$(tr -d '\r' <"$2" | grep -m 1 '[^ ]' | sed 's/^ *//; s/ *$//') || true
[ -n "$TITLE_LINE" ] || { echo "no line to look for in $2" >&2; exit 2; }
VERSES=
if [ $# -eq 3 ]; then
    VERSES=$(realpath "$3") || exit 2
    VERSES=" --verses '$VERSES'"
fi

# The verse file's references as extended regular expressions of bytes, in
# which a run of bytes outside ASCII (an accented letter, shown in UTF-8 or
# as a stand-in, as the locale has it) stands for any one to six bytes.
references() {
    LC_ALL=C sed -n '/^[[:space:]]*#/d; /|/{s/[[:space:]]*|.*//; s/^[[:space:]]*//; s/[^ -~]\{1,\}/.{1,6}/g; p;}' "$1"
}

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/hv-play.XXXXXX")
mkdir "$SCRATCH/empty"
SERVER=hv-play-$$

cleanup() {
    tmux -L "$SERVER" kill-server 2>/dev/null
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

screen() { tmux -L "$SERVER" capture-pane -p -t hv 2>/dev/null; }
ended() { [ -s "$SCRATCH/status" ]; }
fail() {
    echo "FAIL: $1" >&2
    screen >&2
    exit 1
}

# Polls every 100 ms for up to 60 s until the screen shows the first text
# (or one of its lines) and not the second, when given; fails otherwise.
expect() {
    local i text
    for ((i = 0; i < 600; i++)); do
        text=$(screen)
        if grep -q -F -- "$1" <<<"$text" && { [ -z "${2:-}" ] || ! grep -q -F -- "$2" <<<"$text"; }; then
            return 0
        fi
        ended && break
        sleep 0.1
    done
    fail "\"$1\" did not appear"
}

keys() { tmux -L "$SERVER" send-keys -t hv "$@"; }
typeLine() { keys -l "$1"; keys Enter; }

tmux -L "$SERVER" -f /dev/null new-session -d -s hv -x 80 -y 25 -c "$SCRATCH/empty" \
    "env TERM=xterm-256color '$PROGRAM'$VERSES; echo \$? >'$SCRATCH/status'; sleep 600"
tmux -L "$SERVER" set-option -s escape-time 25 >/dev/null

expect "$TITLE_LINE"
expect "SELECT LEVEL (1, 2 OR 3):"
typeLine 3
for wrong in 1 2 3; do
    expect "SELECT ACTION:" "SORRY, WRONG ANSWER"
    typeLine B
    expect $'ENTER GUESS:\nLINE 1:'
    if screen | grep -q -F "LINE 1:"; then
        typeLine "NOT THIS LINE"
        expect "LINE 2:"
    fi
    typeLine "NOT THIS VERSE"
    if [ "$wrong" -lt 3 ]; then
        expect "SORRY, WRONG ANSWER."
        expect "PRESS SPACE BAR TO CONTINUE"
        keys Space
    fi
done
expect "THAT WAS YOUR LAST CHANCE. BETTER LUCK NEXT TIME."
if [ $# -eq 3 ]; then
    screen | LC_ALL=C grep -q -E -f <(references "$3") || fail "the verse shown is none of $3"
fi
expect "PRESS SPACE BAR TO CONTINUE"
keys Space
expect "WOULD YOU LIKE TO PLAY AGAIN?"
typeLine N
for ((i = 0; i < 600; i++)); do
    ended && break
    sleep 0.1
done
ended || fail "the game did not end after the answer N"
status=$(cat "$SCRATCH/status")
[ "$status" = 0 ] || fail "the game ended with status $status"
echo "played a lost puzzle from an empty folder with the shipped title file${VERSES:+ and$VERSES}"
