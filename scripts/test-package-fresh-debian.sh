#!/usr/bin/env bash
# Installs a Debian package of Velmora’s Duvazuda into a fresh, minimal Debian 12 system (debootstrap,
# chroot) with apt and nothing else, so that the package's declared dependencies alone have to bring
# everything the application needs. Then checks `duvazuda --version`, the GStreamer elements the demos
# play with, and starts the application from its desktop entry, offscreen, for a few seconds.
# Usage: scripts/test-package-fresh-debian.sh <package.deb> [work folder]
# Needs root (or sudo) and the Debian mirror. When the mirror cannot be reached the check is skipped
# (exit 0 with a notice); a package that apt cannot install or an application that does not start fails.
set -euo pipefail

deb="$(realpath "$1")"
work="$(realpath -m "${2:-$(dirname "$deb")/fresh-debian}")"
app_id=velmora-apple.VelmoraProjectsApplication
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)

mirror="$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)"
[[ -n "$mirror" ]] || mirror="$(awk '$1 == "deb" && $2 ~ /^http.*\/debian\/?$/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)"
[[ -n "$mirror" ]] || mirror=http://deb.debian.org/debian

root="$work/root"
cleanup() {
  "${sudo[@]}" umount "$root/proc" 2>/dev/null || true
  "${sudo[@]}" rm -rf "$work"
}
trap cleanup EXIT
cleanup
mkdir -p "$work"

if ! "${sudo[@]}" debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work.debootstrap.log" 2>&1; then
  echo "skipped: debootstrap could not make a Debian 12 system from $mirror (see $work.debootstrap.log)"
  exit 0
fi
rm -f "$work.debootstrap.log"
in_root() { "${sudo[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
printf '127.0.0.1 localhost\n::1 localhost ip6-localhost\n' | "${sudo[@]}" tee "$root/etc/hosts" >/dev/null
"${sudo[@]}" mount -t proc proc "$root/proc" 2>/dev/null || true
if ! in_root true 2>/dev/null; then
  echo "skipped: cannot enter the fresh system with chroot here"
  exit 0
fi
"${sudo[@]}" cp "$deb" "$root/tmp/duvazuda.deb"

if ! in_root apt-get update -qq >"$work/apt.log" 2>&1; then
  echo "skipped: the fresh system cannot reach $mirror"
  exit 0
fi
if ! in_root apt-get install -y -qq --no-install-recommends /tmp/duvazuda.deb >>"$work/apt.log" 2>&1; then
  if grep -qE 'unmet dependencies|Unable to locate|has no installation candidate|Unable to correct problems' \
    "$work/apt.log"; then
    echo "FAIL: apt cannot install the package on a fresh Debian 12:" >&2
    cat "$work/apt.log" >&2
    exit 1
  fi
  echo "skipped: apt could not download the dependencies"
  tail -5 "$work/apt.log"
  exit 0
fi
echo "ok: apt installed the package on a fresh Debian 12 ($(in_root dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii') packages in all)"

failures=0
shown="$(in_root duvazuda --version 2>&1 || true)"
if [[ "$shown" == "Velmora’s Duvazuda "* ]]; then
  echo "ok: duvazuda --version: $shown"
else
  echo "FAIL: duvazuda --version printed: $shown" >&2
  failures=$((failures + 1))
fi

# What the demos play with: MP4 demultiplexing (good), H.264 decoding (libav), the playback bin (base).
multiarch="$(in_root dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || in_root gcc -print-multiarch 2>/dev/null ||
  echo "$(uname -m)-linux-gnu")"
for element in libgstisomp4.so libgstlibav.so libgstplayback.so libgstvideoconvertscale.so; do
  if [[ -e "$root/usr/lib/$multiarch/gstreamer-1.0/$element" ]]; then
    echo "ok: GStreamer $element is installed"
  elif [[ $element == libgstvideoconvertscale.so && -e "$root/usr/lib/$multiarch/gstreamer-1.0/libgstvideoconvert.so" ]]; then
    echo "ok: GStreamer libgstvideoconvert.so is installed"
  else
    echo "FAIL: GStreamer $element is missing on the fresh system" >&2
    failures=$((failures + 1))
  fi
done

exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop" | sed 's/ %[fFuUdDnNickvm]//g')"
read -r -a command <<<"$exec_line"
status=0
"${sudo[@]}" mkdir -p "$root/tmp/home"
in_root HOME=/tmp/home QT_QPA_PLATFORM=offscreen DUVAZUDA_API_ORIGIN=http://127.0.0.1:9 \
  DUVAZUDA_WEBSITE_ORIGIN=http://localhost:9 timeout 8 "${command[@]}" >"$work/run.log" 2>&1 || status=$?
# The module the executable opens on first use finds every library it links on the fresh system.
missing="$(in_root sh -c 'ldd /usr/lib/*/duvazuda/*.so /usr/lib/duvazuda/*.so 2>/dev/null' | grep 'not found' || true)"
if [[ -z "$missing" ]]; then
  echo "ok: the modules' libraries are installed"
else
  echo "FAIL: the modules miss libraries on the fresh system: $missing" >&2
  failures=$((failures + 1))
fi
if [[ $status -eq 124 ]]; then
  echo "ok: started from the desktop entry on the fresh system and kept running"
else
  echo "FAIL: started from the desktop entry on the fresh system, it exited with $status:" >&2
  cat "$work/run.log" >&2
  failures=$((failures + 1))
fi

((failures == 0)) || exit 1
