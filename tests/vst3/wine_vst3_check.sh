#!/usr/bin/env bash
# The Windows module of Cantorix.vst3 under 64-bit Wine: its exports are the VST 3 entry points
# alone and it needs no compiler runtime DLL; then the Windows build of the test host runs every
# check of the Linux one on it, with Cantorix64.dll (the VST 2 binary) as the reference.
# Usage: wine_vst3_check.sh HOST.exe BUNDLE CANTORIX64.dll WORKDIR
set -euo pipefail
host=$1 bundle=$2 dll=$3 work=$4
module=$bundle/Contents/x86_64-win/Cantorix.vst3

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in "$host" "$module" "$dll"; do
  [ -f "$f" ] || fail "missing $f"
done
command -v wine >/dev/null || fail "wine is not installed"

rm -rf "$work"
mkdir -p "$work/Cantorix.vst3/Contents/x86_64-win"

x86_64-w64-mingw32-objdump -p "$module" > "$work/objdump.txt"
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF; next} on {on=0}' \
  "$work/objdump.txt" | sort | tr '\n' ' ')
echo "exports: $exports"
[ "$exports" = "ExitDll GetPluginFactory InitDll " ] || fail "unexpected exports: $exports"
if awk '/DLL Name:/ {print tolower($3)}' "$work/objdump.txt" | grep -Eq 'libgcc|libstdc|libwinpthread'; then
  fail "the module needs a compiler runtime DLL"
fi

cp "$host" "$work/host.exe"
cp "$module" "$work/Cantorix.vst3/Contents/x86_64-win/Cantorix.vst3"
cp "$dll" "$work/Cantorix64.dll"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"; }
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
(cd "$work" && wine host.exe check Cantorix.vst3 Cantorix64.dll) || fail "the Windows host failed (exit $?)"
echo "PASS"
