#!/bin/sh
# with-xvfb.sh CMD ARGS...: runs CMD with an X server of its own (screen
# YOREL_XVFB_SCREEN, 1024x768x24 by default). Xvfb picks a
# free display itself, so parallel runs never race for one. Without -noreset
# the server resets whenever its last client leaves and drops every
# connection still being set up, so a program starting while a test's
# xdotool call ends would find no display. Listing the tests of a GoogleTest
# program needs no display.
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac
tmp=$(mktemp -d)
# shellcheck disable=SC2086 # YOREL_XVFB_ARGS: extra words, such as "-extension MIT-SHM"
Xvfb -displayfd 3 -screen 0 "${YOREL_XVFB_SCREEN:-1024x768x24}" ${YOREL_XVFB_ARGS:-} -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xpid=$!
# The shell reaps the server whenever it waits for any command once the
# server has ended, and its pid may then be another process's (pids wrap
# quickly while the suite runs): it is signalled only while its pid still
# names the process started here (same start time, not a zombie), looked at
# with builtins alone, so that no wait comes between the look and the signal.

# Reads the pid's state and start time into xstate and xtime.
look_at_server() {
  read -r xstat 2>/dev/null < /proc/$xpid/stat || return 1
  # shellcheck disable=SC2086 # the line's fields
  set -- $xstat
  xstate=$3 xtime=${22}
}
xstart=
look_at_server && xstart=$xtime
server_runs() {
  look_at_server && [ "$xstate" != Z ] && [ -n "$xstart" ] && [ "$xtime" = "$xstart" ]
}
i=0
while [ ! -s "$tmp/display" ]; do
  i=$((i+1))
  if [ $i -gt 400 ] || ! server_runs; then
    cat "$tmp/xvfb.log" >&2; server_runs && kill $xpid 2>/dev/null; rm -rf "$tmp"; exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(head -n1 "$tmp/display"); export DISPLAY
"$@"; rc=$?
# A TERM that lands between the server's last look at its flags and its wait
# for clients goes unheard until its next timer, minutes later: it is sent
# again until the server has ended, and KILL follows after 10 s.
i=0
while server_runs; do
  if [ $i -ge 100 ]; then kill -KILL $xpid 2>/dev/null; else kill $xpid 2>/dev/null; fi
  sleep 0.1
  i=$((i+1))
done
wait $xpid 2>/dev/null; rm -rf "$tmp"; exit $rc
