#!/usr/bin/env bash
# Plays the game: a window when a display is there, otherwise the scripted headless demo
# (which prints every move and saves a screenshot, build/demo.png unless --screenshot says).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=build/release/zorvex
# The sandbox address book that the invitation for undos reads (a phone would offer its own).
set -- --contacts assets/contacts/sample_contacts.json "$@"
NO_WINDOW=4  # the game's exit status when no window could open
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  status=0
  "$BIN" "$@" || status=$?
  if [ "$status" -eq "$NO_WINDOW" ]; then
    echo "The window could not open: running the scripted headless demo instead."
    exec "$BIN" --headless --demo "$@"
  fi
  exit "$status"
else
  echo "No display found: running the scripted headless demo."
  exec "$BIN" --headless --demo "$@"
fi
