#!/usr/bin/env bash
# The built programs started as a user starts them from a terminal.
#
#   programs_test.sh MODE VIEWER CLI VERSION MAN_SOURCES MAN_BUILT
#
#   options      --help, -h and --version of both programs, also without any
#                display; every option of kolvista --help is in kolvista(1)
#   no-display   the viewer without a graphical session: one line naming it
#                and status 1, never Qt's abort; a platform without a display
#                server still starts
#   man-pages    both pages render without a warning, and the installed
#                (gzip'd) pages carry the version (exit 77 without man)
set -euo pipefail

mode=$1
viewer=$2
cli=$3
version=$4
man_sources=$5
man_built=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# No display of any kind, as in a console or over ssh without forwarding.
# A command line, not a function: timeout (in run) runs programs only.
bare=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM)

# runs: name, expected status, command...; output in $work/out and $work/err
run() {
  local name=$1 expected=$2 status=0
  shift 2
  (cd "$work" && timeout 120 "$@") >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" != "$expected" ]; then
    fail "$name: status $status, not $expected; stderr: $(head -c 2000 "$work/err")"
    return 1
  fi
}

case $mode in
options)
  for program in "$viewer" "$cli"; do
    name=$(basename "$program")
    if run "$name --version" 0 "${bare[@]}" "$program" --version; then
      [ "$(cat "$work/out")" = "$name $version" ] ||
        fail "$name --version printed '$(cat "$work/out")', not '$name $version'"
      [ ! -s "$work/err" ] || fail "$name --version wrote to stderr: $(cat "$work/err")"
    fi
    for help in --help -h; do
      if run "$name $help" 0 "${bare[@]}" "$program" "$help"; then
        head -n 1 "$work/out" | grep -q "^usage: $name " ||
          fail "$name $help does not start with its usage: $(head -n 3 "$work/out")"
        grep -q -- '--version' "$work/out" || fail "$name $help does not name --version"
        grep -q "$name(1)" "$work/out" || fail "$name $help does not name the page $name(1)"
        [ ! -s "$work/err" ] || fail "$name $help wrote to stderr: $(cat "$work/err")"
      fi
    done
  done
  # Every option the viewer's help names is described in kolvista(1).
  "${bare[@]}" "$viewer" --help >"$work/help"
  page=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$man_sources/kolvista.1")
  options=$(grep -oE '(^|[ ,])--?[a-z][a-z-]*' "$work/help" | tr -d ' ,' | sort -u)
  [ -n "$options" ] || fail "no option found in kolvista --help"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$page" ||
      fail "kolvista(1) does not describe $option of kolvista --help"
  done
  ;;
no-display)
  # A display number with no server behind it.
  stale=254
  while [ -e "/tmp/.X11-unix/X$stale" ]; do stale=$((stale - 1)); done
  # name | environment (VAR=value ...) | arguments
  refused=(
    "nothing set||"
    "xcb named|QT_QPA_PLATFORM=xcb|"
    "wayland named|QT_QPA_PLATFORM=wayland|"
    "offscreen overruled by -platform xcb|QT_QPA_PLATFORM=offscreen|-platform xcb"
    "a card given, no display||$work"
    "an X11 display nobody serves|DISPLAY=:$stale QT_QPA_PLATFORM=xcb|"
  )
  for case in "${refused[@]}"; do
    IFS='|' read -r name environment arguments <<<"$case"
    # shellcheck disable=SC2086 # the fields are lists of words
    run "$name" 1 "${bare[@]}" $environment "$viewer" $arguments || continue
    [ ! -s "$work/out" ] || fail "$name: wrote to stdout: $(cat "$work/out")"
    last=$(tail -n 1 "$work/err")
    [[ $last == "kolvista: "* ]] || fail "$name: the last line is not the viewer's: $last"
    [[ $last == *"DISPLAY"* && $last == *"xvfb-run"* ]] ||
      fail "$name: the line names neither the display nor how to start: $last"
    ! grep -q 'Reinstalling' "$work/err" || fail "$name: Qt's abort text: $(cat "$work/err")"
    if [ "$name" != "an X11 display nobody serves" ]; then
      [ "$(wc -l <"$work/err")" = 1 ] || fail "$name: more than one line: $(cat "$work/err")"
    fi
  done
  # Platforms without a display server start: the window paints and closes.
  for arguments in "-platform offscreen" "--platform offscreen"; do
    # shellcheck disable=SC2086
    if run "$arguments" 0 "${bare[@]}" env XDG_CONFIG_HOME="$work/config" "$viewer" $arguments \
      --first-paint-exit; then
      grep -q '^first-paint ' "$work/out" || fail "$arguments: never painted: $(cat "$work/err")"
    fi
  done
  if run "QT_QPA_PLATFORM=offscreen" 0 "${bare[@]}" env QT_QPA_PLATFORM=offscreen \
    XDG_CONFIG_HOME="$work/config" "$viewer" --first-paint-exit; then
    grep -q '^first-paint ' "$work/out" || fail "offscreen: never painted: $(cat "$work/err")"
  fi
  ;;
man-pages)
  if ! command -v man >/dev/null; then
    echo "man is missing (Debian man-db): skipped"
    exit 77
  fi
  for page in kolvista kolvista-cli; do
    # As lintian checks a page: groff's warnings are errors.
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_sources/$page.1" \
      >/dev/null 2>"$work/warnings" || fail "man cannot render $page.1"
    [ ! -s "$work/warnings" ] || fail "$page.1: $(cat "$work/warnings")"
    built=$man_built/$page.1.gz
    [ -f "$built" ] || {
      fail "$built was not built"
      continue
    }
    gzip -t "$built" || fail "$built is no gzip file"
    # gzip -n: no file name and no time stamp in the header.
    [ "$(head -c 8 "$built" | tail -c 4 | od -An -tx1 | tr -d ' ')" = 00000000 ] ||
      fail "$built carries a time stamp"
    footer=$(MANWIDTH=80 man -l "$built" 2>/dev/null | tail -n 1)
    [[ $footer == *"Kolvista $version"* ]] || fail "$page: the footer has no version: $footer"
  done
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "$mode: checked"
