#!/usr/bin/env bash
# Plays the game: a window when a display is there, otherwise the scripted headless demo.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=build/release/zorvex
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BIN" "$@"
else
  echo "No display found: running the scripted headless demo."
  exec "$BIN" --headless --demo "$@"
fi
