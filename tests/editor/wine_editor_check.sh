#!/usr/bin/env bash
# The Windows DLL's editor under Wine: starts an Xvfb of its own, starts the wineserver with that
# display, runs the 32-bit Windows test host (it opens the editor into a window of its own and
# captures it), and checks the screenshot against the headless panel.
# Usage: wine_editor_check.sh HOST.exe PLUGIN.dll CHECK_TOOL HEADLESS.png WORKDIR [KEEP.png]
# The screenshot is kept as WORKDIR/wine_screenshot.png; with CANTORIX_BLESS_GOLDEN=1 it is also
# copied to KEEP.png (the reviewable copy in the source tree).
set -euo pipefail
host_exe=$1 dll=$2 check=$3 headless=$4 work=$5 keep=${6:-}

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in "$host_exe" "$dll" "$check" "$headless"; do
  [ -f "$f" ] || fail "missing $f"
done
command -v wine >/dev/null || fail "wine is not installed"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"

rm -rf "$work"
mkdir -p "$work"
cp "$host_exe" "$work/host.exe"
cp "$dll" "$work/plugin.dll"

xvfb_pid=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the descriptor we give it.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

mkdir -p "$WINEPREFIX"
wineserver -p  # started only now, with DISPLAY set
(cd "$work" && wine host.exe plugin.dll shot.ppm) || fail "the Windows host failed"
"$check" "$work/shot.ppm" "$headless" "$work/wine_screenshot.png"
if [ -n "$keep" ] && [ -n "${CANTORIX_BLESS_GOLDEN:-}" ] && [ "${CANTORIX_BLESS_GOLDEN}" != 0 ]; then
  cp "$work/wine_screenshot.png" "$keep"
  echo "kept $keep"
fi
echo "PASS"
