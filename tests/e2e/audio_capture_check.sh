#!/bin/bash
# audio_capture_check.sh - plays the intro tune of the real binary through a
# captured, real-time-paced ALSA device and checks every tone and silence.
#
#   tests/e2e/audio_capture_check.sh BINARY [AUDIO_CAPTURE_DIR]
#
# AUDIO_CAPTURE_DIR (argument or environment) is the folder holding
# alsa-capture.sh and audiosegs.py; by default ../shared/audio-capture beside
# the repository. The game runs in a detached tmux session of 80x25 with
# TERM=xterm-256color, from a scratch folder holding the repository's HMX.TXT
# (or $HMX_TXT). Once the level screen is up and the whole tune has been
# written to the device, F1 (with an answer to the level prompt) ends the
# game; the captured stream is then
# compared with the 20 notes of the intro tune (3 ms, 5 Hz: under 1 % of the lowest note).
# Exit status: 0 when the stream matches and the game ended with status 0.
# Needs: tmux, python3, pulseaudio, pulseaudio-utils, libasound2-plugins.
set -u

REPO=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BINARY [AUDIO_CAPTURE_DIR]" >&2; exit 2; }
BIN=$(realpath "$1") || exit 2
CAP=${2:-${AUDIO_CAPTURE_DIR:-$REPO/../shared/audio-capture}}
# Without the capture recipe (it lives beside the repository) the check is skipped.
CAP=$(cd "$CAP" 2>/dev/null && pwd) || { echo "SKIP: no audio-capture folder: $CAP" >&2; exit 77; }
TITLE=${HMX_TXT:-$REPO/HMX.TXT}
[ -x "$BIN" ] || { echo "not an executable: $BIN" >&2; exit 2; }
[ -f "$TITLE" ] || { echo "no title file: $TITLE" >&2; exit 2; }

# The intro tune "O3E4G4B4B4B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2": quarter
# notes are a 437.5 ms tone and 62.5 ms of silence, half notes 875 ms and 125 ms.
# The analyser ignores trailing silence, so the last note's silence is left out.
EXPECT=659:437.5,0:62.5,784:437.5,0:62.5,988:437.5,0:62.5,988:437.5,0:62.5,988:437.5,0:62.5
EXPECT=$EXPECT,880:437.5,0:62.5,1047:437.5,0:62.5,988:437.5,0:62.5,880:437.5,0:62.5,784:875,0:125
EXPECT=$EXPECT,880:437.5,0:62.5,988:437.5,0:62.5,784:437.5,0:62.5,659:437.5,0:62.5,784:437.5,0:62.5
EXPECT=$EXPECT,880:437.5,0:62.5,740:437.5,0:62.5,659:437.5,0:62.5,587:437.5,0:62.5,659:875

# The stream holds the last tone whole once 10.9 s of 48 kHz 16-bit mono follow its header.
TUNE_BYTES=$((44 + 2 * 48000 * 109 / 10))

WORK=$(mktemp -d /tmp/hv-audio.XXXXXX)
OUT=$WORK/capture
SERVER=hv-audio-$$
cp "$TITLE" "$WORK/HMX.TXT"

cleanup() {
    tmux -L "$SERVER" kill-server 2>/dev/null
}
trap cleanup EXIT

# Polls every 50 ms until the command succeeds or `tries` polls have passed.
waitFor() {
    local tries=$1
    shift
    local i
    for ((i = 0; i < tries; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

levelScreenShown() { tmux -L "$SERVER" capture-pane -p -t hv 2>/dev/null | grep -q "SELECT LEVEL"; }
tuneWritten() { [ -f "$OUT/stream.wav" ] && [ "$(stat -c %s "$OUT/stream.wav")" -ge "$TUNE_BYTES" ]; }
gameEnded() { [ -s "$WORK/status" ]; }

tmux -L "$SERVER" -f /dev/null new-session -d -s hv -x 80 -y 25 -c "$WORK" \
    "env TERM=xterm-256color bash '$CAP/alsa-capture.sh' -o '$OUT' -- '$BIN'; echo \$? >'$WORK/status'; sleep 600"

fail() {
    echo "FAIL: $1 (files kept in $WORK)" >&2
    tmux -L "$SERVER" capture-pane -p -t hv 2>/dev/null >&2
    exit 1
}

waitFor 1200 levelScreenShown || fail "the level screen did not appear within 60 s"
# The game goes on while the tune's last note sounds: let it reach the device before F1 cuts it off.
waitFor 200 tuneWritten || fail "the stream did not reach the end of the tune"
# F1 pressed during the level input takes effect once an accepted answer has been entered.
tmux -L "$SERVER" send-keys -t hv F1
tmux -L "$SERVER" send-keys -t hv 1 Enter
waitFor 400 gameEnded || fail "the game did not end after F1"
STATUS=$(cat "$WORK/status")
[ "$STATUS" = 0 ] || fail "the game ended with status $STATUS"

# What the program wrote, and what a speaker would have played, in wall-clock time.
python3 "$CAP/audiosegs.py" "$OUT/stream.wav" --expect "$EXPECT" --tol-ms 3 --tol-hz 5
RESULT=$?
if [ "$RESULT" = 0 ] && [ -f "$OUT/timeline.wav" ]; then
    python3 "$CAP/audiosegs.py" "$OUT/timeline.wav" --expect "$EXPECT" --tol-ms 3 --tol-hz 5 | tail -n 1
    RESULT=${PIPESTATUS[0]}
fi
if [ "$RESULT" = 0 ]; then
    rm -rf "$WORK"
else
    echo "FAIL: the stream does not match the intro tune (files kept in $WORK)" >&2
fi
exit "$RESULT"
