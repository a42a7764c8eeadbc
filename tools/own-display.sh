#!/usr/bin/env bash
# Runs a command on an X display of its own. Tests that need window activation
# or keyboard focus use it: on the display shared by the parallel test run any
# other test's window may take the focus at any moment.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp 4>"$fifo" 2>/dev/null &
xvfb_pid=$!
read -r number < "$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
  echo "own-display: Xvfb did not start" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
"$@"
rc=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $rc
