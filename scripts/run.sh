#!/usr/bin/env bash
# Starts the application; without a display it runs under a virtual X server.
set -euo pipefail
app="$1"; shift || true
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
echo "No display found: starting quorvex under xvfb-run (a virtual X server; nothing appears on screen)." >&2
exec xvfb-run -a -s "-screen 0 1280x800x24" "$app" "$@"
