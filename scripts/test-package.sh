#!/usr/bin/env bash
# Builds the release packages (Debian package and tarball) and checks them: the files they hold, the Debian
# package's fields and dependencies, the desktop entry. Then installs the Debian package with apt, runs
# `duvazuda --version` and starts the application the way its desktop entry does, offscreen and without a
# network. A package that was not installed before is removed again afterwards.
# On a Debian 12 host it finally installs the package into a fresh, minimal Debian 12 made with
# debootstrap (scripts/test-package-fresh-debian.sh), where only the declared dependencies come along.
# Usage: scripts/test-package.sh [--no-install] [--no-fresh-debian]   (Debian only)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" appstream

install_package=1
fresh_debian=1
for argument in "$@"; do
  case "$argument" in
  --no-install) install_package=0 ;;
  --no-fresh-debian) fresh_debian=0 ;;
  *) echo "unknown option $argument" >&2; exit 2 ;;
  esac
done

build="${DUVAZUDA_PACKAGE_BUILD_DIR:-$root/build-package}"
jobs="$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)"
app_id=velmora-apple.VelmoraProjectsApplication
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUVAZUDA_BUILD_TESTS=OFF \
  -DDUVAZUDA_BUILD_SITE=OFF -DDUVAZUDA_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
rm -f "$build"/*.deb "$build"/*.tar.gz
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cache_value CMAKE_PROJECT_VERSION)"
build_number="$(cache_value DUVAZUDA_BUILD_NUMBER)"
arch="$(dpkg --print-architecture)"
deb="$build/duvazuda_${version}-${build_number}_${arch}.deb"
[[ -f "$deb" ]] || { echo "FAIL: no $deb" >&2; ls "$build" >&2; exit 1; }

# The files: the executable, the desktop entry, the icon in every size, nothing outside /usr.
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
expected=(./usr/bin/duvazuda "./usr/share/applications/$app_id.desktop"
  "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" ./usr/share/doc/duvazuda/README.md)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$contents" && pass "package holds $file" || fail "package lacks $file"
done
# The media plugin, loaded with the first demo from the library folder's duvazuda/ folder, the one
# place it looks.
for module in duvazuda_media; do
  grep -qE "^\./usr/lib/([^/]+/)?duvazuda/lib$module\.so\$" <<<"$contents" && pass "package holds the $module module" ||
    fail "package lacks the $module module"
done
# The media plugin is a Qt plugin of the interface the executable asks for.
media_iid="$(sed -n 's/^#define DUVAZUDA_MEDIA_BACKEND_FACTORY_IID "\(.*\)"$/\1/p' "$root/src/video/views/MediaBackend.h")"
if [[ -n "$media_iid" ]] && grep -qaF "$media_iid" "$build/src/app/libduvazuda_media.so"; then
  pass "the media plugin implements $media_iid"
else
  fail "the media plugin does not carry the interface id ${media_iid:-(none found)}"
fi
stray="$(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./' || true)"
[[ -z "$stray" ]] && pass "everything is under /usr" || fail "files outside /usr: $stray"
grep -qE 'duvazuda-site|tst_|duvazuda-render-icon' <<<"$contents" &&
  fail "the package holds development tools" || pass "no development tools in the package"

# The fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == duvazuda ]] && pass "Package" || fail "Package is $(field Package)"
[[ "$(field Version)" == "${version}-${build_number}" ]] && pass "Version ${version}-${build_number}" ||
  fail "Version is $(field Version)"
[[ "$(field Architecture)" == "$arch" ]] && pass "Architecture" || fail "Architecture is $(field Architecture)"

# The dependencies: every shared library the executable links and what Qt loads at run time.
depends="$(field Depends)"
depend_names="$(tr ',' '\n' <<<"$depends" | sed 's/([^)]*)//; s/|.*//; s/ //g')"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6multimedia6 libqt6svg6 \
  'libicu[0-9]+' gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav; do
  grep -qxE "$package" <<<"$depend_names" && pass "depends on $package" || fail "no dependency on $package"
done
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"
plugins="/usr/lib/$multiarch/qt6/plugins"
for plugin in platforms/libqxcb.so tls/libqopensslbackend.so multimedia/libgstreamermediaplugin.so \
  iconengines/libqsvgicon.so imageformats/libqsvg.so; do
  owner="$(dpkg -S "$plugins/$plugin" 2>/dev/null | head -1 | cut -d: -f1)"
  if [[ -z "$owner" ]]; then
    fail "no package on this machine holds $plugin"
  elif grep -qxF "$owner" <<<"$depend_names"; then
    pass "$plugin comes with $owner"
  else
    fail "$plugin comes with $owner, which the package does not depend on"
  fi
done
missing_libraries="$(ldd "$build/src/app/duvazuda" "$build"/src/app/libduvazuda_*.so | grep 'not found' || true)"
[[ -z "$missing_libraries" ]] && pass "every linked library resolves" || fail "$missing_libraries"
# Qt Multimedia comes with the media module, not with the executable.
if readelf -d "$build/src/app/duvazuda" | grep -qE 'NEEDED.*libQt6Multimedia'; then
  fail "the executable links Qt Multimedia itself"
else
  pass "the executable does not link Qt Multimedia"
fi

# The desktop entry.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$entry" && pass "the desktop entry validates" || fail "the desktop entry does not validate"
for line in "Name=Velmora’s Duvazuda" "Icon=$app_id" "Exec=duvazuda" "Type=Application"; do
  grep -qxF "$line" "$entry" && pass "desktop entry: $line" || fail "desktop entry lacks $line"
done
grep -qE '^Categories=.+;$' "$entry" && pass "desktop entry: categories" || fail "desktop entry lacks categories"

# The software centres' metadata (AppStream): valid without the network, for the desktop entry the
# package installs, with the project's version, a release date and the Wayland platform plugin among the
# dependencies.
metainfo="$work/root/usr/share/metainfo/$app_id.metainfo.xml"
if [[ -f "$metainfo" ]]; then
  pass "package holds /usr/share/metainfo/$app_id.metainfo.xml"
  # The identifier is the application's own (its settings, caches and desktop entry are named by it); that
  # its first part is not a domain is noted, not failed.
  appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo" >"$work/appstream.log" 2>&1 &&
    pass "the AppStream metadata validates" || { fail "the AppStream metadata does not validate:"; cat "$work/appstream.log" >&2; }
  meta_value() { sed -n "s:.*<$1[^>]*>\(.*\)</$1>.*:\1:p" "$metainfo" | head -1; }
  [[ "$(meta_value id)" == "$app_id" ]] && pass "metainfo: id $app_id" || fail "metainfo: id is $(meta_value id)"
  launchable="$(meta_value launchable)"
  [[ "$launchable" == "$app_id.desktop" && -f "$work/root/usr/share/applications/$launchable" ]] &&
    pass "metainfo: launches the installed $launchable" || fail "metainfo: launchable is $launchable"
  [[ "$(meta_value name)" == "$(sed -n 's/^Name=//p' "$entry")" ]] && pass "metainfo: name as the desktop entry" ||
    fail "metainfo: name $(meta_value name) differs from the desktop entry's"
  [[ "$(meta_value icon)" == "$(sed -n 's/^Icon=//p' "$entry")" ]] && pass "metainfo: icon as the desktop entry" ||
    fail "metainfo: icon $(meta_value icon) differs from the desktop entry's"
  for category in $(sed -n 's/^Categories=//p' "$entry" | tr ';' ' '); do
    grep -qF "<category>$category</category>" "$metainfo" && pass "metainfo: category $category" ||
      fail "metainfo lacks the desktop entry's category $category"
  done
  release="$(grep -o '<release [^>]*>' "$metainfo")"
  grep -qE "version=\"$version\"" <<<"$release" && grep -qE 'date="[0-9]{4}-[0-9]{2}-[0-9]{2}"' <<<"$release" &&
    pass "metainfo: release $version with its date" || fail "metainfo: release is $release"
  grep -q '<content_rating type="oars-1.1"' "$metainfo" && pass "metainfo: content rating" ||
    fail "metainfo lacks the content rating"
  grep -qE '<image[^>]*>https://[^<]+</image>' "$metainfo" && pass "metainfo: screenshot" || fail "metainfo lacks a screenshot"
else
  fail "package lacks /usr/share/metainfo/$app_id.metainfo.xml"
fi
grep -qxF qt6-wayland <<<"$depend_names" && pass "depends on qt6-wayland (the Wayland platform plugin)" ||
  fail "no dependency on qt6-wayland"

# The macOS bundle's information list (made on every platform) carries the identifier, version and build.
plist="$build/macos/Info.plist"
plist_value() { grep -A1 "<key>$1</key>" "$plist" | sed -n 's:.*<string>\(.*\)</string>.*:\1:p'; }
[[ "$(plist_value CFBundleIdentifier)" == "$app_id" ]] && pass "Info.plist: bundle identifier" ||
  fail "Info.plist: CFBundleIdentifier is $(plist_value CFBundleIdentifier)"
[[ "$(plist_value CFBundleShortVersionString)" == "$version" ]] && pass "Info.plist: version $version" ||
  fail "Info.plist: CFBundleShortVersionString is $(plist_value CFBundleShortVersionString)"
[[ "$(plist_value CFBundleVersion)" == "$build_number" ]] && pass "Info.plist: build $build_number" ||
  fail "Info.plist: CFBundleVersion is $(plist_value CFBundleVersion)"
grep -q '\${' "$plist" && fail "Info.plist has unreplaced variables" || pass "Info.plist is complete"

# The tarball holds the same tree.
tarball="$build/duvazuda-${version}-${build_number}-Linux-$(uname -m).tar.gz"
if [[ -f "$tarball" ]]; then
  tar_contents="$(tar -tzf "$tarball")"
  for file in bin/duvazuda "share/applications/$app_id.desktop" "share/icons/hicolor/256x256/apps/$app_id.png"; do
    grep -qE "^[^/]+/$file\$" <<<"$tar_contents" && pass "tarball holds $file" || fail "tarball lacks $file"
  done
else
  fail "no tarball $tarball"
fi

if ((install_package)); then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  was_installed=0
  dpkg-query -W -f='${Status}' duvazuda 2>/dev/null | grep -q "install ok installed" && was_installed=1
  apt_install() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
  }
  if ! apt_install; then
    "${sudo[@]}" apt-get update -qq
    apt_install
  fi
  if ((!was_installed)); then
    trap 'rm -rf "$work"; DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq duvazuda >/dev/null' EXIT
  fi

  [[ "$(command -v duvazuda)" == /usr/bin/duvazuda ]] && pass "duvazuda is on the path" ||
    fail "duvazuda is not /usr/bin/duvazuda"
  shown="$(duvazuda --version)"
  [[ "$shown" == "Velmora’s Duvazuda ${version} (build ${build_number})" ]] &&
    pass "duvazuda --version: $shown" || fail "duvazuda --version printed: $shown"
  duvazuda --help | grep -q DUVAZUDA_API_ORIGIN && pass "duvazuda --help names the origin variables" ||
    fail "duvazuda --help does not name DUVAZUDA_API_ORIGIN"

  # Started as the desktop entry says (field codes dropped), it comes up and keeps running; a fresh home,
  # and origins on a loopback port nobody listens on, so nothing leaves the machine.
  exec_line="$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop" | sed 's/ %[fFuUdDnNickvm]//g')"
  read -r -a command <<<"$exec_line"
  mkdir -p "$work/home"
  status=0
  env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    DUVAZUDA_API_ORIGIN=http://127.0.0.1:9 DUVAZUDA_WEBSITE_ORIGIN=http://localhost:9 \
    timeout 8 "${command[@]}" >"$work/run.log" 2>&1 || status=$?
  if [[ $status -eq 124 ]]; then
    pass "started from the desktop entry (${command[*]}) and kept running"
  else
    fail "started from the desktop entry, it exited with $status:"
    cat "$work/run.log" >&2
  fi
  missing_libraries="$(ldd /usr/lib/*/duvazuda/*.so /usr/lib/duvazuda/*.so 2>/dev/null | grep 'not found' || true)"
  [[ -z "$missing_libraries" ]] && pass "the installed modules' libraries resolve" || fail "$missing_libraries"
fi

if ((install_package && fresh_debian)) && [[ "$(cut -d. -f1 /etc/debian_version 2>/dev/null)" == 12 ]]; then
  "$root/scripts/test-package-fresh-debian.sh" "$deb" "$build/fresh-debian" || fail "the fresh Debian 12 check"
fi

if ((failures)); then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks passed: $deb"
