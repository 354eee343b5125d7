#!/usr/bin/env bash
# Builds the Debian package the way the README tells users to, checks it with
# lintian, installs it, runs the installed programs from the package's paths
# and removes the package again.
#
#   KOLVISTA_PACKAGE_BUILD_DIR   the package's own build folder (build-package)
#   KOLVISTA_PACKAGE_OPT         the compiler's optimisation (-O0; -O3 as released)
#   KOLVISTA_PACKAGE=0           skips all of it (tools/run-tests.sh)
#
# Installing needs root, or sudo that asks no password; without either the
# install and the checks of the installed programs are skipped, and the script
# says so.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${KOLVISTA_PACKAGE:-1}" = 0 ]; then
  echo "package test: skipped (KOLVISTA_PACKAGE=0)"
  exit 0
fi

build=${KOLVISTA_PACKAGE_BUILD_DIR:-build-package}
fail() {
  echo "package test: FAIL: $*" >&2
  exit 1
}

# Release, only the two programs (and the card maker for the viewer's card).
# The package made here is checked, installed and removed again, never
# shipped: it is compiled without optimisation (KOLVISTA_PACKAGE_OPT, -O0),
# which halves the build. The install rules and the package are the same.
opt=${KOLVISTA_PACKAGE_OPT:--O0}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="$opt -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="$opt -DNDEBUG" \
  -DKOLVISTA_TESTS=OFF -DKOLVISTA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kolvista kolvista-cli kolvista-mkcard man_pages

rm -f "$build"/kolvista_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || fail "cpack failed: $(cat "$build/cpack.log")"
debs=("$build"/kolvista_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "cpack made no single kolvista_*.deb"
fi
deb=$(realpath "${debs[0]}")
echo "package test: built $(basename "$deb")"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Recommends\): /  \1: /p'

# lintian: errors fail, everything else is shown.
lintian_out=$(lintian --no-tag-display-limit "$deb" 2>&1) || true
if [ -n "$lintian_out" ]; then
  while IFS= read -r line; do echo "  lintian: $line"; done <<<"$lintian_out"
fi
if echo "$lintian_out" | grep -q '^E: '; then
  fail "lintian reports errors"
fi
echo "package test: lintian reports no errors"

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "package test: not root and no password-less sudo: install, run and remove skipped"
  exit 0
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq kolvista >/dev/null ||
      echo "package test: removing kolvista failed" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install failed: $(cat "$work/apt.log")"
installed=1
echo "package test: installed $(dpkg-query -W -f='${Package} ${Version}' kolvista)"

version=$(sed -n 's/^project(Kolvista VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for program in kolvista-cli kolvista; do
  path=/usr/bin/$program
  [ -x "$path" ] || fail "$path is not installed"
  # Without a display: --version must not need one.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$path" --version) ||
    fail "$path --version failed"
  [ "$out" = "$program $version" ] || fail "$path --version printed '$out', not '$program $version'"
  echo "package test: $out"
done

for file in /usr/share/applications/kolvista.desktop \
  /usr/share/icons/hicolor/scalable/apps/kolvista.svg /usr/share/doc/kolvista/copyright; do
  [ -f "$file" ] || fail "$file is not installed"
done
for page in kolvista kolvista-cli; do
  file=/usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || fail "$file is not installed"
  if command -v man >/dev/null; then
    found=$(man -w "$page") || fail "man -w $page finds no page"
    [ "$found" = "$file" ] || fail "man -w $page gives $found, not $file"
  fi
done
echo "package test: manual pages kolvista(1) and kolvista-cli(1) installed"

# The installed viewer on a small card on a virtual screen: it must show the
# card's first picture, and then keep running until the time limit ends it
# (status 124 from timeout; a crash of its own gives another status).
"$build/tools/cardmaker/kolvista-mkcard" --out "$work/card" --tiny --count 2 >"$work/mkcard.log" 2>&1 ||
  fail "kolvista-mkcard failed: $(cat "$work/mkcard.log")"
mkdir -p "$work/home" "$work/config" "$work/cache"
viewer() { # seconds, arguments...
  local seconds=$1
  shift
  (cd "$work/home" && env -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" xvfb-run -a -s '-screen 0 1600x1000x24' \
    timeout "$seconds" /usr/bin/kolvista "$@")
}
status=0
viewer 120 --first-picture-exit "$work/card" >"$work/picture.log" 2>&1 || status=$?
if [ "$status" != 0 ] || ! grep -q '^first-picture ' "$work/picture.log"; then
  fail "the installed viewer showed no picture of the card (status $status): $(cat "$work/picture.log")"
fi
status=0
viewer 5 "$work/card" >"$work/run.log" 2>&1 || status=$?
[ "$status" = 124 ] ||
  fail "the installed viewer ended with status $status before its 5 s were up: $(cat "$work/run.log")"
echo "package test: the installed viewer showed the card and ran until stopped"

"${as_root[@]}" apt-get remove -y -qq kolvista >"$work/apt.log" 2>&1 ||
  fail "apt-get remove failed: $(cat "$work/apt.log")"
installed=0
[ ! -e /usr/bin/kolvista ] || fail "/usr/bin/kolvista is still there after the removal"
echo "package test: removed kolvista"
