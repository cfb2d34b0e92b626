#!/usr/bin/env bash
# Runs a command on a private X server with a window manager:
#   xsession.sh COMMAND [ARG...]
# Each session has a display of its own, so several can run side by side;
# openbox frames the windows as a desktop would. The command
# runs with DISPLAY set and QT_QPA_PLATFORM=xcb; its exit status is returned.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: xsession.sh COMMAND [ARG...]" >&2; exit 2; }
for tool in Xvfb xauth xdpyinfo openbox xprop; do
  command -v "$tool" >/dev/null || { echo "xsession.sh: $tool is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of our own, with a cookie, so that a client can never
# reach another session's server by mistake (servers in other namespaces
# may hold a number without a lock file we can see): a number whose server
# does not start or does not accept our cookie is given up for another.
export XAUTHORITY="$work/Xauthority"
: >"$XAUTHORITY"
started=""
for _ in $(seq 20); do
  display=$((RANDOM % 900 + 100))
  [ -e "/tmp/.X$display-lock" ] && continue
  xauth -q -f "$XAUTHORITY" add ":$display" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  # -noreset: by default the server resets when its last client leaves, and
  # refuses connections meanwhile; the probes below are such clients.
  Xvfb ":$display" -auth "$XAUTHORITY" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if xdpyinfo -display ":$display" >/dev/null 2>&1; then started=yes; break; fi
    sleep 0.05
  done
  # Ours must still be running: a server that cannot listen on the number
  # exits, while another one there may have answered the probe.
  if [ -n "$started" ]; then
    sleep 0.2
    kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo -display ":$display" >/dev/null 2>&1 && break
    started=""
  fi
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
[ -n "$started" ] || { echo "xsession.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

# The window manager is ready once it has announced itself on the root window.
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
  || { echo "xsession.sh: openbox did not start on $DISPLAY" >&2; cat "$work/openbox.log" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
