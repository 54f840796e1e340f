#!/usr/bin/env bash
# Manual check of the desktop integration on Linux: starts Velmora’s Duvazuda under a virtual X server on a
# private D-Bus session with the accessibility bus and a stand-in of the desktop portal, against the
# development website; switches the stand-in to dark and to reduced motion while the application runs;
# takes screenshots before and after; walks the accessibility tree (main window, demo overlay, settings
# window with both pages, help window) and reports headings, unnamed interactive elements and any text that
# names the Mac, macOS, Finder or a ⌘ key. Then starts it again natively on Wayland, under a headless
# Weston compositor, opens a demo there, and keeps screenshots and walks of that run too.
#
# Usage: scripts/check-desktop.sh [build directory, default build]   (Debian: xvfb, dbus, at-spi2-core,
#        python3-pyatspi, python3-dbus, imagemagick, xdotool, weston, qt6-wayland)
# Output: screenshots and the walks in $DUVAZUDA_CHECK_OUT (default /tmp/duvazuda-desktop-check).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${DUVAZUDA_CHECK_OUT:-/tmp/duvazuda-desktop-check}"
mkdir -p "$out"

if [[ -z "${DUVAZUDA_CHECK_INSIDE:-}" ]]; then
  export DUVAZUDA_CHECK_INSIDE=1 DUVAZUDA_CHECK_OUT="$out"
  exec dbus-run-session -- "$0" "$build"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/duvazuda-check.XXXXXX")"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

/usr/bin/python3 "$root/scripts/desktop/portal-standin.py" >"$out/portal.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do grep -q ready "$out/portal.log" 2>/dev/null && break; sleep 0.1; done

# The accessibility bus and its registry, up before the application asks for them.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null

set_portal() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.duvazuda.PortalStandIn.Set "$1" "$2" "$3" >/dev/null
}

"$build/site/duvazuda-site" --content "$root/site/content" --quiet --log "$out/site-requests.log" \
  >"$work/site.out" 2>"$work/site.err" &
pids+=($!)
for _ in $(seq 1 100); do [[ -s "$work/site.out" ]] && break; sleep 0.1; done
line="$(head -n 1 "$work/site.out")"
api_origin="$(printf '%s' "$line" | sed -n 's/.*"apiOrigin":"\([^"]*\)".*/\1/p')"
website_origin="$(printf '%s' "$line" | sed -n 's/.*"websiteOrigin":"\([^"]*\)".*/\1/p')"

# Onboarded already, with settings and caches of its own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME/velmora-apple"
printf '[General]\nhasOnboarded=true\n' >"$XDG_CONFIG_HOME/velmora-apple/VelmoraProjectsApplication.conf"

unset DUVAZUDA_REDUCE_MOTION DUVAZUDA_APPEARANCE
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 DUVAZUDA_API_ORIGIN="$api_origin" DUVAZUDA_WEBSITE_ORIGIN="$website_origin" \
  "$build/src/app/duvazuda" >"$out/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
sleep 4

shot() { import -display "$display" -window root "$out/$1.png"; echo "screenshot $out/$1.png"; }
# Texts of macOS that must not reach a Linux user.
forbidden='Mac,macOS,Finder,⌘'
walk() {
  /usr/bin/python3 "$root/scripts/desktop/atspi-walk.py" --forbid "$forbidden" VelmoraProjectsApplication |
    tee "$out/walk-$1.txt" || true
}

shot 1-light
echo "--- main window"; walk main
set_portal org.freedesktop.appearance color-scheme '<uint32 1>'
sleep 1
shot 2-dark
set_portal org.freedesktop.appearance reduced-motion '<uint32 1>'
sleep 1
shot 3-dark-reduced-motion

# A project with a demo, then its demo.
/usr/bin/python3 "$root/scripts/desktop/atspi-do.py" select "${DUVAZUDA_CHECK_PROJECT:-Tessera}" || true
sleep 1
/usr/bin/python3 "$root/scripts/desktop/atspi-do.py" press "Watch" || true
sleep 1
shot 4-demo-overlay
echo "--- demo overlay"; walk overlay
set_portal org.freedesktop.appearance color-scheme '<uint32 2>'
sleep 1
shot 5-demo-overlay-light
xdotool key Escape
sleep 1
xdotool key ctrl+comma
sleep 2
shot 6-settings
echo "--- settings window"; walk settings

# The settings window's second page, then the help window, opened from its menu item as an assistive
# technology would.
/usr/bin/python3 "$root/scripts/desktop/atspi-do.py" select "Project Data" || true
sleep 1
shot 7-settings-project-data
echo "--- settings window, Project Data"; walk settings-project-data
/usr/bin/python3 "$root/scripts/desktop/atspi-do.py" activate "Duvazuda Help" || true
sleep 2
shot 8-help
echo "--- help window"; walk help

# --- Wayland ---------------------------------------------------------------------------------------------
# The same application on Qt's Wayland platform plugin, under a headless Weston (pixman renderer; --debug
# lets weston-screenshooter take pictures, which Weston refuses otherwise). Differences from X11: the
# compositor places every window (the help and update windows are not centred by the application), no
# pointer or keys can be sent from outside (rows are selected through their accessible action, Escape is
# not pressed), and the screenshots show Weston's own desktop around the windows.
kill "$app_pid" 2>/dev/null || true
if ! command -v weston >/dev/null 2>&1; then
  echo "--- Wayland: weston is not installed; skipped"
else
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  socket="duvazuda-$$"
  weston --backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0 --width=1280 \
    --height=800 --debug >"$out/weston.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break; sleep 0.1; done
  mkdir -p "$work/shots"
  wshot() {
    rm -f "$work/shots"/*.png
    if (cd "$work/shots" && WAYLAND_DISPLAY="$socket" timeout 10 weston-screenshooter >/dev/null 2>&1) &&
      mv "$work/shots"/*.png "$out/$1.png" 2>/dev/null; then
      echo "screenshot $out/$1.png"
    else
      echo "no screenshot $1: the compositor did not allow one"
    fi
  }
  env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    DUVAZUDA_API_ORIGIN="$api_origin" DUVAZUDA_WEBSITE_ORIGIN="$website_origin" \
    "$build/src/app/duvazuda" >"$out/app-wayland.log" 2>&1 &
  wayland_pid=$!
  pids+=($wayland_pid)
  sleep 5
  if ! kill -0 "$wayland_pid" 2>/dev/null; then
    echo "--- Wayland: the application exited:"
    cat "$out/app-wayland.log"
  else
    if grep -q 'libqwayland' "/proc/$wayland_pid/maps" && ! grep -q 'libqxcb' "/proc/$wayland_pid/maps"; then
      echo "--- Wayland: running on Qt's Wayland platform plugin (no X11 plugin loaded)"
    else
      echo "--- Wayland: NOT running on the Wayland platform plugin"
    fi
    wshot w1-wayland-browser
    echo "--- Wayland main window"; walk wayland-main
    DISPLAY= WAYLAND_DISPLAY="$socket" /usr/bin/python3 "$root/scripts/desktop/atspi-do.py" select \
      "${DUVAZUDA_CHECK_PROJECT:-Tessera}" || true
    sleep 1
    /usr/bin/python3 "$root/scripts/desktop/atspi-do.py" press "Watch" || true
    sleep 2
    wshot w2-wayland-demo-overlay
    echo "--- Wayland demo overlay"; walk wayland-overlay
    /usr/bin/python3 "$root/scripts/desktop/atspi-do.py" activate "Duvazuda Help" || true
    sleep 2
    wshot w3-wayland-help
    echo "--- Wayland help window"; walk wayland-help
    grep -iE 'wayland|xdg|warning' "$out/app-wayland.log" | sort | uniq -c | head -20 || true
  fi
fi

if grep -q FORBIDDEN "$out"/walk-*.txt; then
  echo "--- macOS texts reached the accessibility tree:"
  grep -h FORBIDDEN "$out"/walk-*.txt
else
  echo "--- no name, description or text of any walk names ${forbidden//,/, }"
fi
