#!/usr/bin/env bash
# Tries the README's commands on fresh Debian 12 machines, as a newcomer
# would: each in a fresh Debian 12 root of its own, made with mmdebstrap
# (the minbase variant: the essential packages and apt) from Debian's
# mirror, with the source tree copied into a user's home. There the command
# runs as that user, who is told the apt-get line to run as root; the line
# runs as root, exactly as printed; and the command runs again as the user,
# and must now need nothing more:
#
#   ./run play     builds and starts the game in a pseudo-terminal of 80x25:
#                  the title and the level prompt must show, and F1 (with
#                  the level) ends it with status 0
#   ./run package  makes the Debian package and checks it
#   ./run web      builds the browser edition and serves it: the page must
#                  be fetched from it
#   ./run test     every test (with --all only); run as root, as CI runs
#                  it (checkTest tells why), and it must install nothing more
#
#   tests/fresh_check.sh [--all] [--keep]      (./run fresh-check)
#
# The packages are downloaded once, for all the commands, by the fresh
# root's apt into a shared archive, which each root gets a linked copy of;
# the commands then run side by side, each in its own root.
# Nothing is kept from an earlier run. Runs as root (it makes roots and
# enters them with chroot), with or without a terminal. Each command's
# output goes to a log that is shown when the command fails; --keep keeps
# the work folder (under TMPDIR, /var/tmp by default) with the roots and the
# logs. HIDDENVERSE_DEBIAN_MIRROR and HIDDENVERSE_DEBIAN_SECURITY_MIRROR
# name other mirrors than Debian's own.
set -euo pipefail

source=$(cd "$(dirname "$0")/.." && pwd)
commands=(play package web)
keep=false
for argument in "$@"; do
  case $argument in
    --all) commands+=(test) ;;
    --keep) keep=true ;;
    *) echo "usage: $0 [--all] [--keep]" >&2; exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_check: run it as root: it makes Debian roots and enters them with chroot" >&2
  exit 2
fi
mirror=${HIDDENVERSE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${HIDDENVERSE_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
# The longest each command may take, in seconds, its build included.
declare -A limit=([play]=1200 [package]=1200 [web]=1200 [test]=5400)

work=$(mktemp -d "${TMPDIR:-/var/tmp}/hiddenverse-fresh.XXXXXX")
base=$work/base
archives=$work/archives
user=player
home=/home/$user
clone=$home/hidden-verse
finish() {
  if $keep; then
    echo "fresh_check: the roots and the logs are kept in $work"
  else
    rm -rf "$work"
  fi
}
trap finish EXIT

say() { echo "fresh_check: $*"; }

# inRoot ROOT USER COMMAND...: runs COMMAND in ROOT as USER (root or the
# player), with a clean environment, in a mount namespace of its own that
# mounts /dev, /proc and /sys and, where SHARED_ARCHIVE is set, the shared
# package archive over the root's own.
inRoot() {
  local dir=$1 who=$2
  shift 2
  local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    HOME=/root DEBIAN_FRONTEND=noninteractive) as=()
  if [ "$who" != root ]; then
    environment=(PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
      HOME="$home" USER="$who" LOGNAME="$who" SHELL=/bin/bash)
    as=(--userspec="$who:$who")
  fi
  if [ -n "$extraAuthorities" ]; then
    environment+=(NODE_EXTRA_CA_CERTS="$extraAuthorities")
  fi
  unshare --mount --propagation private -- /bin/sh -c '
    set -e
    dir=$1 archives=$2
    shift 2
    mount --rbind /dev "$dir/dev"
    mount -t proc proc "$dir/proc"
    mount --rbind /sys "$dir/sys"
    if [ -n "$archives" ]; then mount --bind "$archives" "$dir/var/cache/apt/archives"; fi
    exec chroot "$@"' sh "$dir" "${SHARED_ARCHIVE:-}" "${as[@]}" "$dir" /usr/bin/env -i "${environment[@]}" "$@"
}

# The line a command asks root to run, from the command's output (nothing
# when it asks for none).
askedLine() {
  { grep -A 1 -F "As root, run:" <<<"$1" || true; } | sed -n '2s/^ *//p'
}

# A port nothing on this machine listens on.
freePort() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    if ! awk -v p="$(printf '%04X' "$port")" '$4 == "0A" && $2 ~ ":" p "$" { found = 1 } END { exit !found }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

# The answer of the server on 127.0.0.1:PORT to a GET of its first page.
fetchPage() {
  local fd
  exec {fd}<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&"$fd"
  timeout 30 cat <&"$fd" || true
  exec {fd}<&-
}

# waitFor FILE TEXT SECONDS PID: waits until FILE holds TEXT; fails when the
# time is up or the process PID has ended first.
waitFor() {
  local file=$1 text=$2 deadline=$((SECONDS + $3)) pid=$4
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -q -F -- "$text" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { grep -q -F -- "$text" "$file" 2>/dev/null; return; }
    sleep 1
  done
  return 1
}

# The checks, each run as the player once the command's packages are in,
# with its output in LOG.
checkPlay() {  # checkPlay ROOT LOG
  local dir=$1 log=$2 keys=$work/play.keys pid status=0
  mkfifo "$keys"
  # The fifo stays open for writing, so the terminal's input never ends.
  exec {writer}<>"$keys"
  inRoot "$dir" "$user" /bin/bash -c 'cd "$1" && exec script -qfec \
      "stty rows 25 cols 80 && TERM=xterm-256color exec ./run play" "$2"' \
    _ "$clone" "$home/play.typescript" <"$keys" >/dev/null 2>&1 &
  pid=$!
  local typescript=$dir$home/play.typescript
  if waitFor "$typescript" "a verse-guessing game for the terminal" "${limit[play]}" "$pid" &&
      waitFor "$typescript" "SELECT LEVEL (1, 2 OR 3):" 120 "$pid"; then
    printf '\033OP1\r' >&"$writer"
    local i
    for ((i = 0; i < 60; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 1
    done
  else
    status=1
  fi
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    status=1
  fi
  wait "$pid" || status=$?
  exec {writer}>&-
  # The screen's text, without the terminal's control sequences.
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[()][0-9A-Z]//g; s/\x1b[=>]//g' "$typescript" >"$log" 2>/dev/null || true
  [ "$status" -eq 0 ] || { echo "the game did not show its title and level prompt, or F1 did not end it with status 0" >>"$log"; return 1; }
  echo "built, showed the title and the level prompt in a pseudo-terminal, and F1 ended it with status 0"
}

checkPackage() {  # checkPackage ROOT LOG
  inRoot "$1" "$user" /bin/bash -c 'cd "$1" && ./run package' _ "$clone" </dev/null >"$2" 2>&1 || return 1
  echo "built the package, and lintian, hardening-check and the unpacked game's puzzle passed"
}

checkWeb() {  # checkWeb ROOT LOG
  local dir=$1 log=$2 port pid answer="" status=0
  port=$(freePort)
  setsid bash -c 'source "$1"; shift; inRoot "$@"' _ "$work/functions" \
    "$dir" "$user" /bin/bash -c 'cd "$1" && exec ./run web "$2"' _ "$clone" "$port" </dev/null >"$log" 2>&1 &
  pid=$!
  if waitFor "$log" "is served at http://127.0.0.1:$port/" "${limit[web]}" "$pid"; then
    answer=$(fetchPage "$port" || true)
  fi
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! head -n 1 <<<"$answer" | grep -q "^HTTP/1\.[01] 200 " || ! grep -q "<title>Hidden Verse</title>" <<<"$answer"; then
    { echo "== the answer to GET / on port $port"; echo "$answer"; } >>"$log"
    return 1
  fi
  echo "built the browser edition, served it, and its page was fetched ($(wc -c <<<"$answer") bytes)"
}

# ./run test runs as root, as CI runs it: no process in a chroot may make a
# user namespace, which Chromium's sandbox needs for any other user. Root
# would install what is missing by itself, so the check is that it installs
# nothing.
checkTest() {  # checkTest ROOT LOG
  local before after
  before=$(inRoot "$1" root dpkg-query -W -f='${Package}\n')
  inRoot "$1" root /bin/bash -c 'cd "$1" && ./run test' _ "$clone" </dev/null >"$2" 2>&1 || return 1
  after=$(inRoot "$1" root dpkg-query -W -f='${Package}\n')
  if [ "$before" != "$after" ]; then
    echo "./run test installed more than its line: $(comm -13 <(sort <<<"$before") <(sort <<<"$after") | tr '\n' ' ')" >>"$2"
    return 1
  fi
  echo "every test passed, as root, with nothing more installed"
}

# runCommand NAME: the whole try of one command in a root of its own; its
# report goes to $work/NAME.report, its outputs to $work/NAME.*.log.
runCommand() {
  local name=$1 dir=$work/root-$1 start=$SECONDS line result status=0
  cp -a "$base" "$dir"
  cp -al "$archives"/*.deb "$dir/var/cache/apt/archives/" 2>/dev/null || true
  line=${asked[$name]}
  if [ -n "$line" ]; then
    if ! inRoot "$dir" root /bin/sh -c "$line" </dev/null >"$work/$name.install.log" 2>&1; then
      echo "failed: root's \"$line\" failed (log: $work/$name.install.log)" >"$work/$name.report"
      return
    fi
  fi
  local installed=$((SECONDS - start))
  start=$SECONDS
  if result=$(timeout "${limit[$name]}" bash -c 'source "$1"; "$2" "$3" "$4"' _ "$work/functions" \
      "check${name^}" "$dir" "$work/$name.log"); then
    echo "ok: installed in ${installed} s; $result in $((SECONDS - start)) s" >"$work/$name.report"
  else
    status=$?
    # The command must not ask again once its own line has run.
    line=$(askedLine "$(cat "$work/$name.log" 2>/dev/null)")
    if [ -n "$line" ]; then
      echo "failed: after its own line it asks for more: $line" >"$work/$name.report"
    else
      echo "failed (status $status) after $((SECONDS - start)) s (log: $work/$name.log)" >"$work/$name.report"
    fi
  fi
}

started=$SECONDS
say "making a fresh Debian 12 root (mmdebstrap, minbase) from $mirror"
mkdir -p "$archives/partial"
if ! mmdebstrap --quiet --variant=minbase --mode=root --format=directory --skip=cleanup/apt/lists \
    bookworm "$base" "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
    "deb $security bookworm-security main" </dev/null >"$work/mmdebstrap.log" 2>&1; then
  cat "$work/mmdebstrap.log" >&2
  exit 1
fi
cp /etc/resolv.conf "$base/etc/resolv.conf"
# Where this machine reaches the network through a proxy with a certificate
# authority of its own, Node.js is told of it in NODE_EXTRA_CA_CERTS; the
# roots get the same, so that npm reaches its registry from them as from here.
extraAuthorities=
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r "$NODE_EXTRA_CA_CERTS" ]; then
  extraAuthorities=/etc/ssl/extra-certificate-authorities.crt
  mkdir -p "$base/etc/ssl"
  cp "$NODE_EXTRA_CA_CERTS" "$base$extraAuthorities"
fi
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$base/etc/hosts"
# No service starts inside a root.
printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
chmod 755 "$base/usr/sbin/policy-rc.d"
chroot "$base" useradd --create-home --shell /bin/bash "$user"
"$source/packaging/copy-source" "$base$clone"
chroot "$base" chown -R "$user:$user" "$clone"
say "root made in $((SECONDS - started)) s"

# What each command asks for, as the player in the fresh root.
declare -A asked
union=()
for name in "${commands[@]}"; do
  output=$(inRoot "$base" "$user" /bin/bash -c 'cd "$1" && ./run "$2"' _ "$clone" "$name" </dev/null 2>&1) || true
  line=$(askedLine "$output")
  case $line in
    "apt-get install -y --no-install-recommends "*) ;;
    *)
      echo "fresh_check: ./run $name did not print the line for root; it printed:" >&2
      echo "$output" >&2
      exit 1
      ;;
  esac
  asked[$name]=$line
  say "./run $name asks: $line"
  read -r -a words <<<"${line#apt-get install -y --no-install-recommends }"
  union+=("${words[@]}")
done

start=$SECONDS
if ! SHARED_ARCHIVE=$archives inRoot "$base" root apt-get install --download-only -y --no-install-recommends "${union[@]}" \
    </dev/null >"$work/download.log" 2>&1; then
  cat "$work/download.log" >&2
  exit 1
fi
say "downloaded $(find "$archives" -name '*.deb' | wc -l) packages ($(du -sh "$archives" | cut -f1)) in $((SECONDS - start)) s"

# The functions, for the commands' subshells (timeout and setsid start bash afresh).
{
  declare -p source work base archives user home clone limit extraAuthorities
  declare -f inRoot askedLine freePort fetchPage waitFor checkPlay checkPackage checkWeb checkTest
} >"$work/functions"

for name in "${commands[@]}"; do
  runCommand "$name" &
done
wait

failed=0
for name in "${commands[@]}"; do
  report=$(cat "$work/$name.report" 2>/dev/null || echo "failed: no report")
  say "./run $name: $report"
  if [[ $report != ok:* ]]; then
    failed=1
    if [ -f "$work/$name.log" ]; then
      echo "== the end of ./run $name's output" >&2
      tail -n 60 "$work/$name.log" >&2
    fi
  fi
done
say "$([ "$failed" -eq 0 ] && echo "every command passed" || echo "some command failed") in $((SECONDS - started)) s"
exit "$failed"
