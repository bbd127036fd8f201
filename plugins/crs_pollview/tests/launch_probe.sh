#!/bin/sh
# A launched application of the vote view's tests: one line per run in the
# installation's launches.log, its name and then each argument after a tab.
{
  printf '%s' "$(basename "$0")"
  for word in "$@"; do printf '\t%s' "$word"; done
  printf '\n'
} >> "$YOREL_APPLICATION_DIR/launches.log"
