#!/usr/bin/env bash
# Builds Velmora’s Duvazuda and runs it against the development website (duvazuda-site with the sample
# content) on free loopback ports. Installs missing dependencies first; stops the site when the
# application quits.
#
# Usage: scripts/run.sh [--fresh] [--dark] [--no-install] [-- application arguments...]
#   --fresh       start like a first run: onboarding, no saved projects, no cached videos, no update
#                 snapshot (settings, data and caches go to a temporary folder that is removed afterwards)
#   --dark        use the dark colour scheme (where the desktop gives the application none)
#   --no-install  do not check or install the dependencies
# Environment: DUVAZUDA_RUN_BUILD_DIR (default: <repository>/build-run), DUVAZUDA_JOBS (default: all cores).
# Without a display (Linux): xvfb-run -a scripts/run.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUVAZUDA_RUN_BUILD_DIR:-$root/build-run}"
jobs="${DUVAZUDA_JOBS:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}"

fresh=0
install=1
app_args=()
while (($#)); do
  case "$1" in
    --fresh) fresh=1 ;;
    --dark) export DUVAZUDA_APPEARANCE=dark ;;
    --no-install) install=0 ;;
    -h | --help)
      awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
      exit 0
      ;;
    --)
      shift
      app_args+=("$@")
      break
      ;;
    *) app_args+=("$1") ;;
  esac
  shift
done

if [[ "$(uname -s)" != "Darwin" && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  cat >&2 <<'TEXT'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the application's window cannot open.
Run it inside a virtual X server instead:
    sudo apt-get install xvfb        # once
    xvfb-run -n 99 -s "-screen 0 1280x800x24" scripts/run.sh
and look at the window from another terminal with a screenshot (ImageMagick) or a VNC viewer (x11vnc):
    import -display :99 -window root shot.png
TEXT
  exit 1
fi

if ((install)); then
  "$root/scripts/install-deps.sh"
fi

echo "Building in $build …"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUVAZUDA_BUILD_UI=ON -DDUVAZUDA_BUILD_SITE=ON -DDUVAZUDA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target duvazuda duvazuda-site --parallel "$jobs"

site_exe="$build/site/duvazuda-site"
app_exe="$build/src/app/duvazuda"
if [[ "$(uname -s)" == "Darwin" ]]; then
  app_exe="$build/src/app/Duvazuda.app/Contents/MacOS/Duvazuda"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/duvazuda-run.XXXXXX")"
site_pid=""
app_pid=""
cleanup() {
  for pid in "$app_pid" "$site_pid"; do
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The site prints one JSON line when it listens: {"event":"listening","apiOrigin":...,"websiteOrigin":...}.
requests_log="$build/site-requests.log"
"$site_exe" --content "$root/site/content" --quiet --log "$requests_log" >"$work/site.out" 2>"$work/site.err" &
site_pid=$!
line=""
for _ in $(seq 1 100); do
  if [[ -s "$work/site.out" ]]; then
    line="$(head -n 1 "$work/site.out")"
    break
  fi
  if ! kill -0 "$site_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
api_origin="$(printf '%s' "$line" | sed -n 's/.*"apiOrigin":"\([^"]*\)".*/\1/p')"
website_origin="$(printf '%s' "$line" | sed -n 's/.*"websiteOrigin":"\([^"]*\)".*/\1/p')"
if [[ -z "$api_origin" || -z "$website_origin" ]]; then
  echo "duvazuda-site did not start:" >&2
  cat "$work/site.err" >&2
  exit 1
fi
echo "Development website: API $api_origin, website $website_origin (requests logged to $requests_log)"

if ((fresh)); then
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  echo "Fresh start: settings, data and caches in $work"
fi

echo "Starting Velmora’s Duvazuda …"
# In the background and waited for, so that Ctrl+C or a kill of this script ends it too.
DUVAZUDA_API_ORIGIN="$api_origin" DUVAZUDA_WEBSITE_ORIGIN="$website_origin" \
  "$app_exe" ${app_args[@]+"${app_args[@]}"} &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
echo "Velmora’s Duvazuda quit; stopping the development website."
exit "$status"
