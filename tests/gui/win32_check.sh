#!/usr/bin/env bash
# Runs the toolkit's Windows check program (win32_check.cpp) under Wine, in a throwaway prefix
# and a private Xvfb, and compares its bitmap lines with the Linux build's.
# Usage: win32_check.sh CHECK.exe LINUX_BITMAP_HASHES WORKDIR
set -euo pipefail
exe=$1 hashes=$2 work=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$exe" ] || fail "missing $exe"
command -v wine >/dev/null || fail "wine is not installed"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"

rm -rf "$work"
mkdir -p "$work"
cp "$exe" "$work/check.exe"

# A private X server on a free display (Xvfb picks it and writes the number to fd 3).
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
rc=0
(cd "$work" && wine check.exe > out.txt) || rc=$?
tr -d '\r' < "$work/out.txt" > "$work/win.txt"
cat "$work/win.txt"
[ "$rc" -eq 0 ] || fail "the Windows check failed (exit $rc)"

"$hashes" > "$work/linux.txt"
diff <(grep '^bitmap' "$work/linux.txt") <(grep '^bitmap' "$work/win.txt") \
  || fail "bitmaps from the Windows resources differ from the embedded ones"
echo "PASS"
