#!/usr/bin/env bash
# The Windows module's editor view under Wine, on an Xvfb of its own: the Windows test host opens
# the view and the VST 2 DLL's editor into two windows and compares them (vst3_host editor).
# Usage: wine_vst3_editor.sh HOST.exe BUNDLE CANTORIX64.dll WORKDIR
set -euo pipefail
host=$1 bundle=$2 dll=$3 work=$4
module=$bundle/Contents/x86_64-win/Cantorix.vst3

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in "$host" "$module" "$dll"; do
  [ -f "$f" ] || fail "missing $f"
done
command -v wine >/dev/null || fail "wine is not installed"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"

rm -rf "$work"
mkdir -p "$work/Cantorix.vst3/Contents/x86_64-win"
cp "$host" "$work/host.exe"
cp "$module" "$work/Cantorix.vst3/Contents/x86_64-win/Cantorix.vst3"
cp "$dll" "$work/Cantorix64.dll"

xvfb_pid=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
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
(cd "$work" && wine host.exe editor Cantorix.vst3 Cantorix64.dll) || fail "the Windows host failed"
echo "PASS"
